#pragma once
#include <QVariant>

namespace records {

// The socket of a PostgreSQL connection held by Qt's driver (whose handle is
// libpq's connection), asked of the libpq the driver has loaded; -1 where it
// is not known.
int PostgresSocket(const QVariant& driverHandle);

// libpq's PQsocket, from the libpq already loaded; null when none is.
using LibpqSocketOf = int (*)(const void* connection);
LibpqSocketOf LoadedLibpqSocketOf();

// Ends every wait on the socket at once, whatever its peer does: both
// directions are shut down, and the call waiting on it fails as on a cut
// connection. The descriptor stays open for its owner to close.
void BreakSocket(int socket);

}  // namespace records
