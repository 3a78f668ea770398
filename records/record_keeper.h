#pragma once
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/records_service.h"
#include "records/sql_store.h"

namespace records {

// What the records' worker thread holds: the station's file, the server
// connection, the records no store has taken yet, and which failures have
// been reported. Used on the worker thread only.
class RecordKeeper {
 public:
  using Clock = std::chrono::steady_clock;

  RecordKeeper(ServiceOptions options, RecordsService::Report failure);

  // Stores the records (after any kept from before) and sends what waits for the server.
  void Store(std::vector<UnitRecord> records);
  // Sends the outbox to the server if it answers; a server that failed is
  // tried again only once the retry interval has passed.
  void Send();
  QueryAnswer Query(const RecordFilter& filter);
  std::optional<PassRecord> LastPass(const std::string& imei, const std::string& excludeId);
  ServiceStatus Status();
  // The last round before the worker ends: reports the records it could not store.
  void Finish();

  // When the worker should wake to try again without being asked; nothing
  // when no record is waiting on a failed store.
  std::optional<Clock::time_point> RetryDue();

 private:
  enum Problem { kFile, kServer, kProblems };

  bool FileReady();
  bool ServerReady();
  // Runs op on the server connection; an old connection that fails (the
  // server restarted since) is replaced once at once before the server counts as down.
  template <typename Op>
  bool OnServer(Op op);
  void Report(Problem problem, const std::string& text);
  int Waiting();

  const ServiceOptions options_;
  const RecordsService::Report failure_;
  std::unique_ptr<SqlStore> file_;
  std::unique_ptr<SqlStore> server_;
  std::vector<UnitRecord> unwritten_;
  Clock::time_point nextServerTry_ = Clock::now();
  Clock::time_point lastFileFailure_;
  bool reported_[kProblems] = {};
};

}  // namespace records
