#include "records/server_socket.h"

#include <cstring>

namespace records {

int PostgresSocket(const QVariant& driverHandle) {
  // Qt names the handle's type as the compiler does: libpq's PGconn is its struct pg_conn.
  const char* type = driverHandle.typeName() != nullptr ? driverHandle.typeName() : "";
  if (std::strcmp(type, "PGconn*") != 0 && std::strcmp(type, "pg_conn*") != 0) return -1;
  const void* connection = *static_cast<void* const*>(driverHandle.constData());
  const LibpqSocketOf socketOf = LoadedLibpqSocketOf();
  return connection != nullptr && socketOf != nullptr ? socketOf(connection) : -1;
}

}  // namespace records
