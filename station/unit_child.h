#pragma once
#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QProcess>
#include <QStringList>
#include <QTimer>
#include <functional>
#include <string>

namespace station {

// One unit's program (qz380test --unit ... --json) as a child process: its
// JSON lines as they come, a label written to its standard input, its end.
// A unit that hangs or crashes is a child of its own and touches no other.
// Lives on the user-interface thread, whose event loop carries its signals.
class UnitChild : public QObject {
 public:
  using Event = std::function<void(const QJsonObject& event)>;
  // The exit code, or -1 for a child that did not exit by itself (a crash, a kill).
  using Ended = std::function<void(int exitCode)>;

  UnitChild(Event event, Ended ended);
  // A child still running is killed and waited for.
  ~UnitChild() override;

  void Start(const QString& program, const QStringList& arguments);
  // One line on the child's standard input.
  void SendLabel(const std::string& label);
  // Asks the child to end (SIGTERM, which it answers as a stop request); one
  // that has not ended after `graceMs` is killed. Asked again, it keeps the
  // first time limit.
  void End(int graceMs);
  bool Running() const { return process_.state() != QProcess::NotRunning; }
  // The last line the child wrote on its standard error (at most 300 bytes):
  // why it ended, when it ended without a verdict.
  const std::string& LastError() const { return lastError_; }

 private:
  void ReadLines();
  void ReadErrors();

  const Event event_;
  const Ended ended_;
  QProcess process_;
  QByteArray pending_;  // an unfinished line of its output
  QByteArray errors_;   // the unfinished last line of its standard error, bounded
  std::string lastError_;
  QTimer kill_;
};

}  // namespace station
