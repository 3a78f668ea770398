#include "station/unit_child.h"

#include <QJsonDocument>

namespace station {

namespace {

constexpr int kKilledWaitMs = 5000;

}  // namespace

UnitChild::UnitChild(Event event, Ended ended) : event_(std::move(event)), ended_(std::move(ended)) {
  process_.setProcessChannelMode(QProcess::SeparateChannels);
  process_.setStandardErrorFile(QProcess::nullDevice());
  connect(&process_, &QProcess::readyReadStandardOutput, this, &UnitChild::ReadLines);
  connect(&process_, &QProcess::finished, this, [this](int code, QProcess::ExitStatus status) {
    kill_.stop();
    ReadLines();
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
  if (!Running()) return;
  process_.terminate();
  kill_.start(graceMs);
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
