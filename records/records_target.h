#pragma once
#include <optional>
#include <string>

namespace records {

// A PostgreSQL server as a libpq connection URI names it. No password: libpq
// takes it from PGPASSWORD or ~/.pgpass.
struct ServerAddress {
  std::string host;  // a name, an address, or a Unix socket folder ("/..."); empty: libpq's default
  int port = 0;      // 0: libpq's default
  std::string user;  // empty: libpq's default, the login name
  std::string database;
  std::string sslMode;  // empty: libpq's default

  // "USER@HOST:PORT/DB" for messages, with the parts that are given.
  std::string Describe() const;
};

// Where unit records go: a SQLite file, or a server with that file as the
// station's outbox for the records the server has not taken yet.
struct RecordsTarget {
  std::string localFile;
  std::optional<ServerAddress> server;
};

// The SQLite file when --records names none: records.sqlite in the folder
// "qz380test" of the user's data folder (~/.local/share/qz380test on Linux).
std::string DefaultLocalFile();

// The value of --records: empty for the default file, a libpq URI
// ("postgresql://USER@HOST[:PORT]/DB", "postgres://" too, "?host=/socket/folder"
// and the other parameters named below; the scheme in any case) for a server,
// anything else a file. False, with the reason, for a URI that is malformed,
// carries a password, or uses what the tool does not support (several hosts,
// other parameters); no part of a password is ever in the reason.
bool ParseRecordsTarget(const std::string& address, RecordsTarget* out, std::string* error);

}  // namespace records
