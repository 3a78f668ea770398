#include "platform/port_diagnosis.h"

namespace platform {

// A port opened here is opened unshared: no other program can have it open.
std::string AlsoOpenIn(const std::string&) { return ""; }

}  // namespace platform
