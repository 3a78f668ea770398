#include "records/record_keeper.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <algorithm>

#include "records/recorder.h"

namespace records {
namespace {

// How many records go to the server in one transaction.
constexpr int kSendBatch = 200;

std::string Count(std::size_t n) { return std::to_string(n) + (n == 1 ? " record" : " records"); }

bool Holds(const std::vector<std::string>& ids, const std::string& id) {
  return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Renames the file, with SQLite's files beside it, to a free name with the
// date and time in it ("records.damaged-20261201-100233.sqlite"); its new
// name, or nothing when it could not be renamed.
std::optional<std::string> RenameAside(const std::string& file) {
  const QFileInfo info(QString::fromStdString(file));
  const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
  QString aside;
  for (int n = 1;; ++n) {
    aside = info.dir().filePath(info.completeBaseName() + QStringLiteral(".damaged-") + stamp +
                                (n > 1 ? QStringLiteral("-%1").arg(n) : QString()) + suffix);
    if (!QFileInfo::exists(aside) && !QFileInfo::exists(aside + QStringLiteral("-wal"))) break;
  }
  if (!QFile::rename(info.filePath(), aside)) return std::nullopt;
  for (const char* companion : {"-wal", "-shm"}) {
    const QString name = info.filePath() + QLatin1String(companion);
    if (QFileInfo::exists(name)) QFile::rename(name, aside + QLatin1String(companion));
  }
  return aside.toStdString();
}

}  // namespace

RecordKeeper::RecordKeeper(ServiceOptions options, RecordsService::Report report)
    : options_(std::move(options)), report_(std::move(report)) {
  FileReady();
}

void RecordKeeper::Report(Notice::Kind kind, const std::string& text) {
  if (report_) report_({kind, text});
}

void RecordKeeper::ReportFile(const std::string& text) {
  if (fileReported_) return;
  fileReported_ = true;
  Report(Notice::Kind::FileFails, text);
}

bool RecordKeeper::FileReady() {
  if (file_) return true;
  std::string error;
  StoreFault fault;
  file_ = SqlStore::OpenFile(options_.target.localFile, &error, &fault);
  if (!file_ && fault == StoreFault::Damaged) {
    SetAside(error);
    file_ = SqlStore::OpenFile(options_.target.localFile, &error, &fault);
  }
  if (file_) return true;
  lastFileFailure_ = Clock::now();
  ReportFile("Records: " + error + "; records are kept and tried again");
  return false;
}

void RecordKeeper::SetAside(const std::string& reason) {
  file_.reset();
  const std::string& file = options_.target.localFile;
  if (const std::optional<std::string> aside = RenameAside(file)) {
    Report(Notice::Kind::SetAside,
           "Records: " + file + " is damaged (" + reason + "); it is set aside as " + *aside + " and a new one begun");
  } else {
    ReportFile("Records: " + file + " is damaged (" + reason + ") and cannot be set aside; records are kept");
  }
}

std::string RecordKeeper::NewIdFor(const std::string& id, const char* where) {
  if (const auto known = newIds_.find(id); known != newIds_.end()) return known->second;
  const std::string fresh = NewRecordId();
  newIds_[id] = fresh;
  Report(Notice::Kind::Problem, "Records: the record id " + id + " is another station's " + where +
                                    "; this unit's record is stored as " + fresh);
  return fresh;
}

void RecordKeeper::Store(std::vector<UnitRecord> records) {
  for (UnitRecord& record : records) {
    record.id = IdOf(record.id);
    unwritten_.push_back(std::move(record));
  }
  // Records another station's records hold the ids of go once more under new ids.
  for (int round = 0; round < 3 && !unwritten_.empty(); ++round) {
    if (!FileReady()) return;
    std::string error;
    std::vector<std::string> held;
    if (file_->Write(unwritten_, options_.target.server.has_value(), &error, &held)) {
      std::vector<UnitRecord> again;
      for (UnitRecord& record : unwritten_) {
        if (!Holds(held, record.id)) continue;
        record.id = NewIdFor(record.id, "in the station's file");
        again.push_back(std::move(record));
      }
      unwritten_ = std::move(again);
      unwrittenWithServer_ = 0;
      if (fileReported_) {
        fileReported_ = false;
        Report(Notice::Kind::FileStores, "");
      }
      continue;
    }
    const bool damaged = file_->LastFault() == StoreFault::Damaged;
    file_.reset();  // opened again at the next try
    lastFileFailure_ = Clock::now();
    if (damaged) {
      SetAside(error);
      continue;  // into a new file at once
    }
    ReportFile("Records: cannot store records in " + options_.target.localFile + ": " + error +
               "; they are kept and tried again");
    return;
  }
}

SendBatch RecordKeeper::NextBatch() {
  SendBatch batch;
  if (!unwritten_.empty()) {
    batch.records = unwritten_;
    unwrittenWithServer_ = static_cast<int>(unwritten_.size());
    return batch;
  }
  if (!options_.target.server || !file_) return batch;
  std::string error;
  if (!file_->Outbox(kSendBatch, &batch.records, &batch.entries, &error)) {
    ReportFile("Records: " + error);
    return {};
  }
  return batch;
}

void RecordKeeper::Sent(SendBatch batch, const std::vector<std::string>& heldElsewhere) {
  if (batch.entries.empty()) {
    // Records the file had not taken: those still first in memory are on the server now.
    const auto handed = unwritten_.begin() + std::min(unwrittenWithServer_, Unwritten());
    std::vector<UnitRecord> again;
    for (auto it = unwritten_.begin(); it != handed; ++it) {
      if (!Holds(heldElsewhere, it->id)) continue;
      it->id = NewIdFor(it->id, "on the records server");
      again.push_back(std::move(*it));
    }
    unwritten_.erase(unwritten_.begin(), handed);
    unwritten_.insert(unwritten_.begin(), std::make_move_iterator(again.begin()), std::make_move_iterator(again.end()));
    unwrittenWithServer_ = 0;
    return;
  }
  if (!FileReady()) return;  // the entries stay, and the records go again
  std::vector<OutboxEntry> taken;
  for (const OutboxEntry& entry : batch.entries) {
    if (!Holds(heldElsewhere, entry.id)) taken.push_back(entry);
  }
  std::string error;
  if (!file_->Taken(taken, &error)) ReportFile("Records: " + error);
  for (const std::string& id : heldElsewhere) {
    if (!file_->Rename(id, NewIdFor(id, "on the records server"), &error)) ReportFile("Records: " + error);
  }
}

QueryAnswer RecordKeeper::Query(const RecordFilter& filter) {
  QueryAnswer answer;
  if (!FileReady() || !file_->Query(filter, &answer.records, &answer.error)) {
    if (answer.error.empty()) answer.error = "cannot open " + options_.target.localFile;
  }
  return answer;
}

std::string RecordKeeper::IdOf(const std::string& id) const {
  const auto renamed = newIds_.find(id);
  return renamed != newIds_.end() ? renamed->second : id;
}

std::optional<PassRecord> RecordKeeper::LastPass(const std::string& imei, const std::string& excludeId) {
  std::optional<PassRecord> pass;
  std::string error;
  if (FileReady() && file_->LastPass(imei, IdOf(excludeId), &pass, &error)) return pass;
  return std::nullopt;
}

int RecordKeeper::Waiting() {
  int count = 0;
  std::string error;
  if (options_.target.server && file_) file_->OutboxSize(&count, &error);
  return count;
}

std::optional<RecordKeeper::Clock::time_point> RecordKeeper::RetryDue() const {
  if (!unwritten_.empty()) return lastFileFailure_ + options_.retryInterval;
  return std::nullopt;
}

int RecordKeeper::Finish() {
  Store({});
  const std::string& file = options_.target.localFile;
  const std::size_t lost = unwritten_.size();
  if (lost > 0) {
    Report(Notice::Kind::Problem, "Records: " + Count(lost) + " could not be stored in " + file + " and " +
                                      (lost == 1 ? "is" : "are") + " lost");
  }
  if (const int waiting = Waiting(); waiting > 0) {
    Report(Notice::Kind::Problem, "Records: " + Count(static_cast<std::size_t>(waiting)) +
                                      (waiting == 1 ? " waits" : " wait") + " in " + file + " for the records server " +
                                      options_.target.server->Describe() + "; " +
                                      (waiting == 1 ? "it goes" : "they go") + " there at the next run");
  }
  return static_cast<int>(lost);
}

}  // namespace records
