#pragma once
#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "records/records_service.h"
#include "records/sql_store.h"

namespace records {

// Records on their way to the server.
struct SendBatch {
  std::vector<UnitRecord> records;
  std::vector<OutboxEntry> entries;  // their outbox entries; none for records the station's file has not taken
};

// What the records' worker thread holds of the station's file: the file,
// the records it has not taken yet, the ids given anew, and which failures
// have been reported. The server is the link's (server_link.h): the keeper
// only hands it batches and hears what it took. Used on the worker thread only.
class RecordKeeper {
 public:
  using Clock = std::chrono::steady_clock;

  RecordKeeper(ServiceOptions options, RecordsService::Report report);

  // Stores the records (after any kept from before) in the station's file.
  void Store(std::vector<UnitRecord> records);
  QueryAnswer Query(const RecordFilter& filter);
  std::optional<PassRecord> LastPass(const std::string& imei, const std::string& excludeId);
  // The id a record is stored under: its own, or the one it was given anew.
  std::string IdOf(const std::string& id) const;
  // Records in no store yet, and records in the outbox.
  int Unwritten() const { return static_cast<int>(unwritten_.size()); }
  int Waiting();

  // The next records for the server: those the file could not take, else the
  // oldest in the outbox; none when nothing waits.
  SendBatch NextBatch();
  // The server has taken the batch, except the records whose ids another
  // station's records hold there: those get ids of their own and wait again.
  void Sent(SendBatch batch, const std::vector<std::string>& heldElsewhere);

  // When the file is to be tried again for the records it has not taken.
  std::optional<Clock::time_point> RetryDue() const;
  // At the end: says what is left, the records in no store (lost) and those
  // waiting for the server, and returns how many are in no store.
  int Finish();

 private:
  bool FileReady();
  // The file is no database or a damaged one: renamed beside itself and a new one begun.
  void SetAside(const std::string& reason);
  // Gives the record a new id; later versions of it follow.
  std::string NewIdFor(const std::string& id, const char* where);
  void ReportFile(const std::string& text);
  void Report(Notice::Kind kind, const std::string& text);

  const ServiceOptions options_;
  const RecordsService::Report report_;
  std::unique_ptr<SqlStore> file_;
  std::vector<UnitRecord> unwritten_;
  int unwrittenWithServer_ = 0;  // how many of the first unwritten records the server has been handed
  std::map<std::string, std::string> newIds_;
  Clock::time_point lastFileFailure_;
  bool fileReported_ = false;
};

}  // namespace records
