#include <winsock2.h>
#include <windows.h>

#include "records/server_socket.h"

namespace records {

// libpq.dll is there once Qt's driver has connected; nothing is loaded for it.
LibpqSocketOf LoadedLibpqSocketOf() {
  static const LibpqSocketOf socketOf = [] {
    HMODULE libpq = GetModuleHandleW(L"libpq.dll");
    return libpq != nullptr
               ? reinterpret_cast<LibpqSocketOf>(reinterpret_cast<void*>(GetProcAddress(libpq, "PQsocket")))
               : nullptr;
  }();
  return socketOf;
}

// libpq hands the SOCKET out as an int.
void BreakSocket(int socket) {
  if (socket >= 0) ::shutdown(static_cast<SOCKET>(socket), SD_BOTH);
}

}  // namespace records
