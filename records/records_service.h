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
  // After a failure, how long until the store is tried again.
  std::chrono::milliseconds retryInterval{5000};
  int connectTimeoutSeconds = 3;
  // How long a query or look-up waits for the server before the station's file answers.
  std::chrono::milliseconds serverAnswerWait{1000};
  // How long the end waits for the server to take what the outbox holds.
  std::chrono::milliseconds endWait{5000};
};

// What the records tell their owner, from the worker's threads.
struct Notice {
  enum class Kind {
    Problem,   // a red line: a store that fails (once until it is overcome), a record given a new id, the end's account
    SetAside,  // a damaged station file renamed and a new one begun: said on standard error too
    FileFails,   // the station's file takes no records (a red line); it stays in the caption until FileStores
    FileStores,  // the station's file takes records again; no text
  };
  Kind kind = Kind::Problem;
  std::string text;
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

// The records' worker: a thread that owns the station's SQLite file and does
// every operation on it, so that a caller only queues its request and goes
// on; with a server, a second thread of its own (server_link.h) sends the
// outbox and runs the server's reads, so a server that stalls never holds up
// the file. Every record goes to the file first; a record the file cannot take
// stays in memory and is tried again (and handed to a server that answers).
// Each kind of failure is reported once until it has been overcome; the
// reports and the answers come on the worker's threads.
class RecordsService {
 public:
  using Report = std::function<void(const Notice& notice)>;

  RecordsService(ServiceOptions options, Report report);
  // Stops the worker if that has not been done, waiting a bounded time.
  ~RecordsService();
  RecordsService(const RecordsService&) = delete;
  RecordsService& operator=(const RecordsService&) = delete;

  // Queues the record (a new one, or a later version of one by its id); takes
  // the time of a lock and a move.
  void Write(UnitRecord record);
  // Records matching the filter: from the server when there is one and it
  // answers within `serverWait` (the options' serverAnswerWait when not
  // given), else from the station's file, said in the answer.
  void Query(RecordFilter filter, std::function<void(QueryAnswer)> done,
             std::optional<std::chrono::milliseconds> serverWait = std::nullopt);
  // The latest pass record of the IMEI other than the record `excludeId`;
  // nothing when none or unknown. From the server as a query is.
  void LastPass(std::string imei, std::string excludeId, std::function<void(std::optional<PassRecord>)> done);
  // Answered once everything queued before it has been dealt with.
  void Status(std::function<void(ServiceStatus)> done);

  // Ends the worker once it has stored what is queued and, with a server, the
  // server has taken the outbox or the options' endWait has passed; what still
  // waits goes at the next run, and the end says so. Stop waits for that at
  // most `milliseconds`; a user-interface thread requests the stop and waits on
  // Worker() serving its calls.
  void RequestStop();
  const platform::ThreadHandle& Worker() const { return worker_; }
  bool Stop(std::uint32_t milliseconds);
  // Once the worker has ended: how many records it could store nowhere.
  int Unstored() const;

 private:
  struct Queue;
  const std::shared_ptr<Queue> queue_;
  platform::ThreadHandle worker_;
};

}  // namespace records
