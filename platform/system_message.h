#pragma once
#include <string>

namespace platform {

// Windows only: the system's text for the error code (GetLastError), in
// UTF-8 in the system's language, without its closing period; empty when the
// system has none.
std::string SystemMessage(unsigned long error);

}  // namespace platform
