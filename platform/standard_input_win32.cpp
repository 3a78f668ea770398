#include <windows.h>

#include "platform/standard_input.h"

namespace platform {

bool InputLines::ReadArrived(std::string* into) {
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (input == nullptr || input == INVALID_HANDLE_VALUE || GetFileType(input) != FILE_TYPE_PIPE) return true;
  for (;;) {
    DWORD waiting = 0;
    if (!PeekNamedPipe(input, nullptr, 0, nullptr, &waiting, nullptr)) return false;  // the writer has gone
    if (waiting == 0) return true;
    char buffer[256];
    DWORD got = 0;
    if (!ReadFile(input, buffer, waiting < sizeof buffer ? waiting : sizeof buffer, &got, nullptr)) return false;
    into->append(buffer, got);
  }
}

}  // namespace platform
