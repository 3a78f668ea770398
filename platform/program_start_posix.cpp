#include "platform/program_start.h"

namespace platform {

std::vector<std::string> StartProgram(int argc, char** argv) { return std::vector<std::string>(argv + 1, argv + argc); }

int EndProgram(int code) { return code; }

}  // namespace platform
