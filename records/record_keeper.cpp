#include "records/record_keeper.h"

namespace records {
namespace {

// How many records go to the server in one transaction.
constexpr int kSendBatch = 200;

}  // namespace

RecordKeeper::RecordKeeper(ServiceOptions options, RecordsService::Report failure)
    : options_(std::move(options)), failure_(std::move(failure)) {
  FileReady();
  if (options_.target.server) ServerReady();  // an address that does not answer is reported at start
  Send();
}

void RecordKeeper::Report(Problem problem, const std::string& text) {
  if (reported_[problem]) return;
  reported_[problem] = true;
  if (failure_) failure_(text);
}

bool RecordKeeper::FileReady() {
  if (file_) return true;
  std::string error;
  file_ = SqlStore::OpenFile(options_.target.localFile, &error);
  if (file_) return true;
  lastFileFailure_ = Clock::now();
  Report(kFile, "Records: " + error + "; records are kept and tried again");
  return false;
}

bool RecordKeeper::ServerReady() {
  if (server_) return true;
  if (!options_.target.server || Clock::now() < nextServerTry_) return false;
  std::string error;
  server_ = SqlStore::OpenServer(*options_.target.server, options_.connectTimeoutSeconds, &error);
  if (server_) {
    reported_[kServer] = false;
    return true;
  }
  nextServerTry_ = Clock::now() + options_.retryInterval;
  Report(kServer, "Records: " + error + "; records are kept in " + options_.target.localFile +
                      " and sent when the server answers");
  return false;
}

template <typename Op>
bool RecordKeeper::OnServer(Op op) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    const bool fresh = !server_;
    if (!ServerReady()) return false;
    std::string error;
    if (op(*server_, &error)) return true;
    server_.reset();
    if (fresh) {
      nextServerTry_ = Clock::now() + options_.retryInterval;
      Report(kServer, "Records: the records server " + options_.target.server->Describe() + " failed: " + error +
                          "; records are kept in " + options_.target.localFile + " and sent when it answers");
      return false;
    }
  }
  return false;
}

void RecordKeeper::Store(std::vector<UnitRecord> records) {
  unwritten_.insert(unwritten_.end(), std::make_move_iterator(records.begin()), std::make_move_iterator(records.end()));
  if (unwritten_.empty()) return Send();
  const bool queue = options_.target.server.has_value();
  std::string error;
  if (FileReady() && file_->Write(unwritten_, queue, &error)) {
    unwritten_.clear();
    reported_[kFile] = false;
    return Send();
  }
  // The file failed; a server that answers takes the records instead.
  const bool onServer =
      queue && OnServer([&](SqlStore& s, std::string* e) { return s.Write(unwritten_, false, e); });
  if (file_) {
    file_.reset();  // opened again at the next try
    lastFileFailure_ = Clock::now();
    Report(kFile, "Records: cannot store records in " + options_.target.localFile + ": " + error +
                      (onServer ? "; the server took them" : "; they are kept and tried again"));
  }
  if (onServer) unwritten_.clear();
}

void RecordKeeper::Send() {
  if (!options_.target.server || !FileReady()) return;
  if (!server_ && Clock::now() < nextServerTry_) return;  // a server that failed waits for its retry
  for (;;) {
    std::vector<UnitRecord> records;
    std::vector<OutboxEntry> entries;
    std::string error;
    if (!file_->Outbox(kSendBatch, &records, &entries, &error)) {
      Report(kFile, "Records: " + error);
      return;
    }
    if (entries.empty()) return;
    if (!OnServer([&](SqlStore& s, std::string* e) { return s.Write(records, false, e); })) return;
    if (!file_->Taken(entries, &error)) {
      Report(kFile, "Records: " + error);
      return;
    }
  }
}

QueryAnswer RecordKeeper::Query(const RecordFilter& filter) {
  QueryAnswer answer;
  if (options_.target.server &&
      OnServer([&](SqlStore& s, std::string* e) { return s.Query(filter, &answer.records, e); })) {
    return answer;
  }
  answer.stationOnly = options_.target.server.has_value();
  if (!FileReady() || !file_->Query(filter, &answer.records, &answer.error)) {
    if (answer.error.empty()) answer.error = "cannot open " + options_.target.localFile;
  }
  return answer;
}

std::optional<PassRecord> RecordKeeper::LastPass(const std::string& imei, const std::string& excludeId) {
  std::optional<PassRecord> pass;
  if (options_.target.server &&
      OnServer([&](SqlStore& s, std::string* e) { return s.LastPass(imei, excludeId, &pass, e); })) {
    return pass;
  }
  std::string error;
  if (FileReady() && file_->LastPass(imei, excludeId, &pass, &error)) return pass;
  return std::nullopt;
}

int RecordKeeper::Waiting() {
  int count = 0;
  std::string error;
  if (options_.target.server && FileReady()) file_->OutboxSize(&count, &error);
  return count;
}

ServiceStatus RecordKeeper::Status() { return {static_cast<int>(unwritten_.size()), Waiting(), server_ != nullptr}; }

std::optional<RecordKeeper::Clock::time_point> RecordKeeper::RetryDue() {
  if (!unwritten_.empty()) return lastFileFailure_ + options_.retryInterval;
  if (options_.target.server && !server_ && Waiting() > 0) return nextServerTry_;
  return std::nullopt;
}

void RecordKeeper::Finish() {
  Store({});
  if (!unwritten_.empty() && failure_) {
    failure_("Records: " + std::to_string(unwritten_.size()) + " records could not be stored in " +
             options_.target.localFile + " and are lost");
  }
}

}  // namespace records
