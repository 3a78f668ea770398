#pragma once
#include <string>

namespace platform {

// Writes TEXT to PATH so that only the user may read it, replacing the file
// whole: a temporary file beside it, flushed to the disk, then renamed over
// it, so a reader never sees half a file. On Linux the file gets mode 0600
// (a umask cannot loosen or tighten it); on Windows a new file in the user's
// folders is the user's alone by the folder's rights. False, with the
// system's reason in *why, when it could not be written.
bool WritePrivateFile(const std::string& path, const std::string& text, std::string* why);

}  // namespace platform
