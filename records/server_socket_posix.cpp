#include <dlfcn.h>
#include <sys/socket.h>

#include <cstring>

#include "records/server_socket.h"

namespace records {
namespace {

using SocketOf = int (*)(const void* connection);

// libpq is there once Qt's driver has connected; nothing is loaded for it.
SocketOf LibpqSocketOf() {
  static const SocketOf socketOf = [] {
    void* libpq = dlopen("libpq.so.5", RTLD_LAZY | RTLD_NOLOAD);
    return libpq != nullptr ? reinterpret_cast<SocketOf>(dlsym(libpq, "PQsocket")) : nullptr;
  }();
  return socketOf;
}

}  // namespace

int PostgresSocket(const QVariant& driverHandle) {
  // Qt names the handle's type as the compiler does: libpq's PGconn is its struct pg_conn.
  const char* type = driverHandle.typeName() != nullptr ? driverHandle.typeName() : "";
  if (std::strcmp(type, "PGconn*") != 0 && std::strcmp(type, "pg_conn*") != 0) return -1;
  const void* connection = *static_cast<void* const*>(driverHandle.constData());
  const SocketOf socketOf = LibpqSocketOf();
  return connection != nullptr && socketOf != nullptr ? socketOf(connection) : -1;
}

void BreakSocket(int socket) {
  if (socket >= 0) ::shutdown(socket, SHUT_RDWR);
}

}  // namespace records
