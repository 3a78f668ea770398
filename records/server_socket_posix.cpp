#include <dlfcn.h>
#include <sys/socket.h>

#include "records/server_socket.h"

namespace records {

// libpq is there once Qt's driver has connected; nothing is loaded for it.
LibpqSocketOf LoadedLibpqSocketOf() {
  static const LibpqSocketOf socketOf = [] {
    void* libpq = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
    return libpq != nullptr ? reinterpret_cast<LibpqSocketOf>(dlsym(libpq, "PQsocket")) : nullptr;
  }();
  return socketOf;
}

void BreakSocket(int socket) {
  if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

}  // namespace records
