// qz380test --check PORT [--label TEXT] [--json]: the device session without a
// window, as a line script runs it.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QString>
#include <QStringList>

#include "res/resource_ids.h"
#include "sim/sim_tracker.h"
#include "tests/session/recorded_session.h"
#include "tests/support/child_process.h"
#include "tests/support/qt_test_env.h"

namespace {

constexpr char kImei[] = "354043051234567";

struct CheckRun {
  int exitCode;
  std::string out;
};

// Standard output alone: what a script reads.
CheckRun Check(const TempFolder& folder, std::vector<std::string> args) {
  args.insert(args.begin(), {QZ_BUILD_DIR "/qz380test", "--records", folder / "records.sqlite", "--station", "bench-1",
                             "--operator", "Ann"});
  std::string script = "exec \"$0\" \"$@\" 2>/dev/null";
  args.insert(args.begin(), {"/bin/sh", "-c", script});
  ChildOptions options;
  options.outputFile = folder / "out.txt";
  const int code = RunChild(args, options, 60000);
  return {code, ReadWholeFile(folder / "out.txt")};
}

TEST(CheckCommand, ExitCodeAndLinesTellWhatTheCheckFound) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  sim::TrackerOptions silentOptions;
  silentOptions.answerMode = sim::AnswerMode::Silent;
  sim::SimTracker silent(silentOptions);
  ASSERT_TRUE(silent.Start());
  const struct {
    const char* legend;
    std::vector<std::string> args;
    int exitCode;
    std::vector<std::string> lines;  // in this order among the output's lines
  } cases[] = {
      {"the label matches",
       {"--check", tracker.DevicePath(), "--label", kImei},
       0,
       {"Device found!!", kImei, std::string("Get IMEI : ") + kImei, "CORRECT !!!"}},
      {"a wrong label", {"--check", tracker.DevicePath(), "--label", "354043051234560"}, 1,
       {"Device found!!", "ERROR !!!", "label check digit wrong: misread?"}},
      {"no label: the IMEI read is enough", {"--check", tracker.DevicePath()}, 0, {"Device found!!", kImei}},
      {"a tracker that does not answer", {"--check", silent.DevicePath(), "--label", kImei}, 1,
       {"Device does not found!!"}},
      {"no such port", {"--check", "/dev/no-such-tracker"}, 1,
       {"Open COM port fail!!", "/dev/no-such-tracker: no such device (unplugged?)"}},
      {"--label without --check", {"--label", kImei}, 2, {}},
      {"--check without its port", {"--check"}, 2, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    TempFolder folder;
    const CheckRun run = Check(folder, c.args);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.out;
    const QStringList printed = QString::fromStdString(run.out).split('\n');
    qsizetype at = 0;
    for (const std::string& line : c.lines) {
      at = printed.indexOf(QString::fromStdString(line), at);
      ASSERT_GE(at, 0) << "'" << line << "' in its place in\n" << run.out;
    }
  }
}

TEST(CheckCommand, JsonLinesNameEachStepInOrder) {
  sim::SimTracker tracker;
  ASSERT_TRUE(tracker.Start());
  TempFolder folder;
  const CheckRun run = Check(folder, {"--check", tracker.DevicePath(), "--label", kImei, "--json"});
  EXPECT_EQ(run.exitCode, 0) << run.out;
  std::vector<QJsonObject> events;
  for (const QString& line : QString::fromStdString(run.out).split('\n', Qt::SkipEmptyParts)) {
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(line.toUtf8(), &error);
    ASSERT_TRUE(document.isObject()) << line.toStdString() << ": " << error.errorString().toStdString();
    events.push_back(document.object());
  }
  QStringList names;
  for (const QJsonObject& e : events) names << e["event"].toString();
  EXPECT_EQ(names, (QStringList{"session_started", "device_found", "imei", "label", "verdict", "session_ended"}));
  ASSERT_EQ(events.size(), 6u);
  EXPECT_EQ(events[0]["port"].toString().toStdString(), tracker.DevicePath());
  EXPECT_EQ(events[1]["module"].toString(), "SIEMENS\r\nMC55i\r\nREVISION 03.02");
  EXPECT_EQ(events[2]["imei"].toString(), kImei);
  EXPECT_EQ(events[3]["result"].toString(), "CORRECT");
  EXPECT_EQ(events[4]["verdict"].toString(), "pass");
  EXPECT_FALSE(events[4]["reason"].toString().isEmpty());
  EXPECT_EQ(events[5]["reason"].toString(), "stop");
}

// The same unit checked in the window and from the command line leaves the
// same record, but for its id and times.
TEST_F(RecordedSessionTest, CheckLeavesTheRecordAWindowSessionLeaves) {
  OpenRecorded();
  StartSession();
  scanner_->Scan(kImei);
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  Click(res::IDC_BTN_START);
  const records::UnitRecord window = Only();

  const CheckRun run = Check(folder_, {"--check", tracker_->DevicePath(), "--label", kImei});
  ASSERT_EQ(run.exitCode, 0) << run.out;
  const std::vector<records::UnitRecord> all = Stored();
  ASSERT_EQ(all.size(), 2u);
  records::UnitRecord checked = all[0].id == window.id ? all[1] : all[0];
  checked.id = window.id;
  checked.startedAt = window.startedAt;
  checked.endedAt = window.endedAt;
  ASSERT_EQ(checked.labels.size(), window.labels.size());
  for (std::size_t i = 0; i < checked.labels.size(); ++i) checked.labels[i].at = window.labels[i].at;
  EXPECT_EQ(checked, window);
}

}  // namespace
