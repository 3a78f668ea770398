#pragma once
#include <cstdint>
#include <cstdio>

namespace platform {

// Paths are UTF-8; on Windows they reach the system as UTF-16, so a name in
// any script opens whatever the system's code page.

// Opens PATH for reading as raw bytes, a file of any kind (a pipe too); null,
// with errno saying why, when it does not open.
std::FILE* OpenFileForReading(const char* path);

// Opens PATH for reading as raw bytes when it is a regular file; null
// otherwise, with errno saying why where the system told (0 for a file of
// another kind). Opening never waits: on Linux a named pipe without a writer
// would block a plain open for ever.
std::FILE* OpenRegularFile(const char* path);

// The length of an open file, read with 64-bit offsets; -1 when it cannot be taken.
std::int64_t FileLength(std::FILE* file);

}  // namespace platform
