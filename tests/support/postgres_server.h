#pragma once
#include <sys/types.h>

#include <string>
#include <vector>

#include "records/records_target.h"

// A PostgreSQL server of the test's own: a cluster in a temporary folder made
// with Debian's initdb, started and stopped with pg_ctl, listening on a Unix
// socket in that folder only. initdb refuses to run as root, so under root
// the cluster belongs to, and the server runs as, the user "postgres" that
// Debian's package makes. Logins need the password kPassword (SCRAM), which
// the test hands over the way users do: PGPASSWORD or a .pgpass file.
class TestPostgres {
 public:
  static constexpr char kUser[] = "tester";
  static constexpr char kPassword[] = "pw-for-tests";
  static constexpr int kPort = 5433;

  // Makes the cluster; Ready() tells whether that worked, Error() why not.
  TestPostgres();
  // Stops the server and removes the folder.
  ~TestPostgres();
  TestPostgres(const TestPostgres&) = delete;
  TestPostgres& operator=(const TestPostgres&) = delete;

  bool Ready() const { return error_.empty(); }
  const std::string& Error() const { return error_; }

  // Each waits at most 30 s for the server to be up or down.
  bool Start();
  bool Stop();
  // Stops every process of the server (SIGSTOP) and lets them go on
  // (SIGCONT): a server that takes connections and statements and answers
  // none of them, as one that hangs does.
  bool Pause();
  bool Resume();

  const std::string& Folder() const { return folder_; }
  // postgresql://tester@/postgres?host=FOLDER&port=PORT
  std::string Uri() const;
  records::ServerAddress Address() const;
  // The server's log, for a failure message.
  std::string Log() const;

 private:
  bool PgCtl(const std::vector<std::string>& arguments);
  // A process that stops the server should this test end without doing so
  // (killed at its time-out, say), so no server outlives its test.
  void StartWatchdog();

  bool SignalServer(int signal);

  std::string folder_;
  bool paused_ = false;
  int watchdogPipe_ = -1;
  pid_t watchdog_ = -1;
  std::string error_;
  bool running_ = false;
};

// Another session that holds a table locked (LOCK TABLE ... IN ACCESS
// EXCLUSIVE MODE in a transaction left open) until it goes: every statement
// on the table waits for it.
class TableLock {
 public:
  TableLock(const TestPostgres& server, const std::string& table);
  ~TableLock();
  TableLock(const TableLock&) = delete;
  TableLock& operator=(const TableLock&) = delete;

  bool Held() const { return held_; }
  const std::string& Error() const { return error_; }

 private:
  const std::string connection_;
  bool held_ = false;
  std::string error_;
};
