#include "station/unit_child.h"

#include <QJsonDocument>
#include <algorithm>

namespace station {

namespace {

constexpr int kKilledWaitMs = 5000;
constexpr qsizetype kErrorLineBytes = 300;

}  // namespace

UnitChild::UnitChild(Event event, Ended ended) : event_(std::move(event)), ended_(std::move(ended)) {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  connect(&process_, &QProcess::readyReadStandardOutput, this, &UnitChild::ReadLines);
  connect(&process_, &QProcess::readyReadStandardError, this, &UnitChild::ReadErrors);
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    kill_.stop();
    ReadLines();
    ReadErrors();
    ended_(status == QProcess::NormalExit ? code : -1);
  });
  connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
    if (error == QProcess::FailedToStart) ended_(-1);
  });
  kill_.setSingleShot(true);
  connect(&kill_, &QTimer::timeout, &process_, &QProcess::kill);
}

UnitChild::~UnitChild() {
  if (!Running()) return;
  disconnect(&process_, nullptr, this, nullptr);
  process_.kill();
  process_.waitForFinished(kKilledWaitMs);
}

void UnitChild::Start(const QString& program, const QStringList& arguments) {
  process_.start(program, arguments);
}

void UnitChild::SendLabel(const std::string& label) {
  process_.write(QByteArray::fromStdString(label + "\n"));
}

void UnitChild::End(int graceMs) {
  if (!Running() || kill_.isActive()) return;
  process_.terminate();
  kill_.start(graceMs);
}

// Only the last line is kept: a transfer's progress lines come this way too.
// An unfinished line is kept to its first bytes, all a reason shows.
void UnitChild::ReadErrors() {
  errors_ += process_.readAllStandardError();
  for (qsizetype end; (end = errors_.indexOf('\n')) >= 0;) {
    const QByteArray line = errors_.left(std::min(end, kErrorLineBytes)).trimmed();
    errors_.remove(0, end + 1);
    if (!line.isEmpty()) lastError_ = line.toStdString();
  }
  if (errors_.size() > kErrorLineBytes) errors_.truncate(kErrorLineBytes);
}

void UnitChild::ReadLines() {
  pending_ += process_.readAllStandardOutput();
  for (qsizetype end; (end = pending_.indexOf('\n')) >= 0;) {
    const QByteArray line = pending_.left(end);
    pending_.remove(0, end + 1);
    const QJsonDocument document = QJsonDocument::fromJson(line);
    if (document.isObject()) event_(document.object());
  }
}

}  // namespace station
