#pragma once
#include <QSqlDatabase>
#include <QSqlError>
#include <string>

namespace records {

// The version of the record tables this program writes. Each version's
// changes are a step of the migrations; a database is brought forward one
// step after the other and never back.
inline constexpr int kSchemaVersion = 3;

// Where the tables live: the station's SQLite file also holds the outbox of
// records the server has not taken yet.
enum class Dialect { Sqlite, Postgres };

// Creates the tables when missing and brings them forward to `version`, all in
// one transaction that other stations' migrations wait for. False, changing
// nothing, when a step fails (its failure in *failure when given) or the
// database is newer than `version`.
bool Migrate(QSqlDatabase& db, Dialect dialect, int version, std::string* error, QSqlError* failure = nullptr);

// The schema version recorded in the database; 0 when it has none yet, -1
// when it cannot be read (why in *failure when given).
int SchemaVersion(QSqlDatabase& db, QSqlError* failure = nullptr);

}  // namespace records
