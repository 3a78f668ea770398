#include "records/server_socket.h"

namespace records {

// A build for Windows keeps no records on a server (its Qt has no PostgreSQL driver): no socket to break.
int PostgresSocket(const QVariant&) { return -1; }
void BreakSocket(int) {}

}  // namespace records
