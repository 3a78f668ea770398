#pragma once
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "records/records_target.h"
#include "records/sql_store.h"
#include "records/unit_record.h"

namespace records {

struct ServiceOptions {
  RecordsTarget target;
  // After a failure, how long until the stores are tried again.
  std::chrono::milliseconds retryInterval{5000};
  int connectTimeoutSeconds = 3;
};

struct QueryAnswer {
  std::vector<UnitRecord> records;
  std::string error;         // set when no store could be read
  bool stationOnly = false;  // the server did not answer: the station's own records only
};

struct ServiceStatus {
  int unwritten = 0;  // records in no store yet, kept in memory
  int waiting = 0;    // records in the station's outbox, not yet taken by the server
  bool serverReachable = false;
};

// The records' worker: one thread that owns the stores and does every
// database operation, so that a caller only queues its request and goes on.
// Records go to the station's SQLite file and, with a server, from its outbox
// to the server as soon as it answers; a record the file cannot take stays in
// memory and is tried again. Each kind of failure (the file, the server) is
// reported once until it has been overcome; the report and the answers run on
// the worker thread.
class RecordsService {
 public:
  using Report = std::function<void(const std::string& text)>;

  RecordsService(ServiceOptions options, Report failure);
  // Stops the worker if that has not been done, waiting a bounded time.
  ~RecordsService();
  RecordsService(const RecordsService&) = delete;
  RecordsService& operator=(const RecordsService&) = delete;

  // Queues the record (a new one, or a later version of one by its id); takes
  // the time of a lock and a move.
  void Write(UnitRecord record);
  // Records matching the filter: from the server when there is one and it
  // answers, else from the station's file.
  void Query(RecordFilter filter, std::function<void(QueryAnswer)> done);
  // The latest pass record of the IMEI other than the record `excludeId`; nothing when none or unknown.
  void LastPass(std::string imei, std::string excludeId, std::function<void(std::optional<PassRecord>)> done);
  // Answered once everything queued before it has been dealt with.
  void Status(std::function<void(ServiceStatus)> done);

  // Ends the worker once it has stored what is queued and, with a server that
  // answers, sent the outbox. Stop waits for that at most `milliseconds`; a
  // user-interface thread requests the stop and waits on Worker() serving its calls.
  void RequestStop();
  const platform::ThreadHandle& Worker() const { return worker_; }
  bool Stop(std::uint32_t milliseconds);

 private:
  struct Queue;
  const std::shared_ptr<Queue> queue_;
  platform::ThreadHandle worker_;
};

}  // namespace records
