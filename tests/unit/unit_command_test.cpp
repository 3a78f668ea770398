// qz380test --unit PORT --recipe FILE: one tracker through a line station's
// recipe, from a shell or a station, against the simulated tracker.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "records/file_digest.h"
#include "records/sql_store.h"
#include "sim/sim_tracker.h"
#include "unit/recipe.h"
#include "tests/settings/sample_profile.h"
#include "tests/support/temp_folder.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr char kImei[] = "354043051234567";

// The program with a pipe to its standard input and one from its standard output.
class UnitProcess {
 public:
  ~UnitProcess() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Start(const std::vector<std::string>& args, const std::string& home) {
    int in[2], out[2];
    ASSERT_EQ(pipe(in), 0);
    ASSERT_EQ(pipe(out), 0);
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      setenv("XDG_DATA_HOME", home.c_str(), 1);
      std::vector<char*> argv{const_cast<char*>(QZ_BUILD_DIR "/qz380test")};
      for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  void Write(const std::string& text) { ASSERT_EQ(write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size())); }
  void Signal(int number) { kill(pid_, number); }
  // Reads until the output holds the text or the time is up.
  bool ReadUntil(const std::string& text, int milliseconds) {
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (out_.find(text) == std::string::npos && Clock::now() < deadline) {
      pollfd p{output_, POLLIN, 0};
      if (poll(&p, 1, 50) <= 0) continue;
      char buffer[4096];
      const ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) break;
      out_.append(buffer, static_cast<std::size_t>(n));
    }
    return out_.find(text) != std::string::npos;
  }
  // The exit code once the program has ended, reading the rest of its output.
  int Wait(int milliseconds) {
    ReadUntil("\x01never", milliseconds);
    close(input_);
    int status = 0;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (waitpid(pid_, &status, WNOHANG) == 0) {
      if (Clock::now() > deadline) return -1;
      usleep(10000);
    }
    pid_ = -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Output() const { return out_; }

  // The events of the JSON lines, "name" or "name:step:result" for results.
  QStringList Events() const {
    QStringList events;
    for (const QString& line : QString::fromStdString(out_).split('\n', Qt::SkipEmptyParts)) {
      const QJsonObject e = QJsonDocument::fromJson(line.toUtf8()).object();
      QString name = e["event"].toString();
      if (name == "step_result") name += ":" + e["step"].toString() + ":" + e["result"].toString();
      if (name == "verdict") name += ":" + e["verdict"].toString() + ":" + e["reason"].toString();
      if (name != "progress") events << name;
    }
    return events;
  }

 private:
  pid_t pid_ = -1;
  int input_ = -1, output_ = -1;
  std::string out_;
};

class UnitCommandTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(tracker_.Start());
    std::ofstream(folder_ / "fw.bin", std::ios::binary) << std::string(30000, 'f');
  }
  std::string Recipe(const std::string& text) {
    std::ofstream(folder_ / "r.ini", std::ios::binary) << text;
    return folder_ / "r.ini";
  }
  void Run(UnitProcess& unit, const std::string& recipe, std::vector<std::string> more = {}) {
    std::vector<std::string> args{"--unit", tracker_.DevicePath(), "--recipe", recipe, "--json",
                                  "--records", folder_ / "records.sqlite"};
    args.insert(args.end(), more.begin(), more.end());
    unit.Start(args, folder_.Path());
  }
  std::vector<records::UnitRecord> Stored() {
    std::string error;
    const auto store = records::SqlStore::OpenFile(folder_ / "records.sqlite", &error);
    std::vector<records::UnitRecord> all;
    EXPECT_TRUE(store && store->Query({}, &all, &error)) << error;
    return all;
  }

  sim::SimTracker tracker_;
  TempFolder folder_;
};

TEST_F(UnitCommandTest, EveryStepPassesWithTheLabelOnStandardInput) {
  UnitProcess unit;
  Run(unit, Recipe("[label]\nwait = 20\n[gps]\nfix = 3D\nsatellites = 3\nwithin = 60\n[firmware]\nimage = fw.bin\n"));
  ASSERT_TRUE(unit.ReadUntil("\"label_wanted\"", 10000)) << unit.Output();
  unit.Write(std::string(kImei) + "\n");
  EXPECT_EQ(unit.Wait(90000), 0) << unit.Output();
  EXPECT_EQ(unit.Events(),
            (QStringList{"step_started", "session_started", "device_found", "imei", "step_result:check:pass",
                         "step_started", "label_wanted", "label", "step_result:label:pass", "step_started",
                         "step_result:gps:pass", "step_started", "session_ended", "step_result:firmware:pass",
                         "verdict:pass:every step passed"}));
  EXPECT_NE(unit.Output().find("\"event\":\"progress\",\"step\":\"firmware\",\"sent\":30000,\"total\":30000"),
            std::string::npos)
      << "the transfer's bytes";
  ASSERT_TRUE(tracker_.WaitForLoadedImage(2000));
  EXPECT_EQ(tracker_.LoaderImage().data, std::string(30000, 'f'));
  EXPECT_FALSE(tracker_.State().gpsOn) << "off before the transfer: its sentences hold letters the sender would take for the loader's opening";

  const std::vector<records::UnitRecord> stored = Stored();
  ASSERT_EQ(stored.size(), 1u) << "the update belongs to the unit's record";
  EXPECT_EQ(stored[0].imei, kImei);
  ASSERT_EQ(stored[0].labels.size(), 1u);
  EXPECT_TRUE(stored[0].labels[0].matched);
  ASSERT_EQ(stored[0].updates.size(), 1u);
  EXPECT_EQ(stored[0].updates[0].resultCode, 0);
  EXPECT_EQ(stored[0].updates[0].size, 30000);
  EXPECT_EQ(stored[0].updates[0].sha256, records::DigestFile(folder_ / "fw.bin")->sha256) << "the image sent, named by its digest";
  std::string recipeError;
  const std::optional<unit::Recipe> recipe = unit::ReadRecipe(folder_ / "r.ini", &recipeError);
  ASSERT_TRUE(recipe);
  EXPECT_EQ(stored[0].recipeName, recipe->name);
  EXPECT_EQ(stored[0].recipeSha256, recipe->sha256);
  std::vector<std::string> steps;
  for (const records::RecipeStep& step : stored[0].steps) steps.push_back(step.step + ":" + step.result);
  EXPECT_EQ(steps, (std::vector<std::string>{"check:pass", "label:pass", "gps:pass", "firmware:pass"}));
  EXPECT_EQ(stored[0].exitCode, 0);
  EXPECT_EQ(stored[0].verdict, records::kPass);
}

TEST_F(UnitCommandTest, TheFirstFailingStepEndsTheRunWithItsReason) {
  const struct {
    const char* legend;
    std::string recipe;
    std::vector<std::string> more;
    int exitCode;
    QString last;  // the verdict's event
  } cases[] = {
      {"a wrong label", "[label]\n[firmware]\nimage = fw.bin\n", {"--label", "354043051234560"}, 1,
       "verdict:fail:label: label 354043051234560 is not the IMEI 354043051234567"},
      {"no label in time", "[label]\nwait = 1\n", {}, 1, "verdict:fail:label: no label within 1 s"},
      {"a label not required", "[label]\nrequired = no\nwait = 1\n", {}, 0, "verdict:pass:every step passed"},
      {"the firmware already there", "[firmware]\nimage = fw.bin\nunless-version = FW:QZ381 V2.05 261001\n", {}, 0,
       "verdict:pass:every step passed"},
      {"no fix as good as asked, the label matching", "[label]\n[gps]\nsatellites = 12\nwithin = 3\n",
       {"--label", "354043051234567"}, 1,
       "verdict:fail:gps: no 3D fix with 12 satellites within 3 s"},
      {"the unit's time runs out", "[recipe]\nunit-time = 2\n[label]\nwait = 30\n", {}, 1,
       "verdict:fail:label: timed out after 2 s"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    tracker_.ClearReceived();
    std::filesystem::remove(folder_ / "records.sqlite");
    UnitProcess unit;
    Run(unit, Recipe(c.recipe), c.more);
    EXPECT_EQ(unit.Wait(60000), c.exitCode) << unit.Output();
    ASSERT_FALSE(unit.Events().isEmpty());
    EXPECT_TRUE(unit.Events().back().startsWith(c.last)) << unit.Events().join(' ').toStdString();
    // The record's verdict is the run's, whatever the label: a matching one
    // with a failed step is a fail, a pass without one (not required) a pass.
    const std::vector<records::UnitRecord> stored = Stored();
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].verdict, c.exitCode == 0 ? records::kPass : records::kFail);
    EXPECT_EQ(stored[0].exitCode, c.exitCode);
    ASSERT_FALSE(stored[0].steps.empty());
    EXPECT_EQ(stored[0].steps.back().result == "fail", c.exitCode != 0) << stored[0].steps.back().step;
  }
  for (const auto& write : tracker_.ToolWrites()) EXPECT_NE(write.bytes, "1") << "no loader asked for after a failed step";
}

TEST_F(UnitCommandTest, AnImageChangedSinceTheRecipeWasReadIsNotSent) {
  const std::string digest = records::DigestFile(folder_ / "fw.bin")->sha256;
  UnitProcess unit;
  Run(unit, Recipe("[label]\nwait = 20\n[firmware]\nimage = fw.bin\nsha256 = " + digest + "\n"));
  ASSERT_TRUE(unit.ReadUntil("\"label_wanted\"", 10000)) << unit.Output();
  std::ofstream(folder_ / "fw.bin", std::ios::binary) << std::string(30000, 'g');
  unit.Write(std::string(kImei) + "\n");
  EXPECT_EQ(unit.Wait(60000), 1) << unit.Output();
  ASSERT_FALSE(unit.Events().isEmpty());
  EXPECT_TRUE(unit.Events().back().startsWith(
      QString::fromStdString("verdict:fail:firmware: " + std::string(folder_ / "fw.bin") + " has changed since the recipe was read")))
      << unit.Events().join(' ').toStdString();
  for (const auto& write : tracker_.ToolWrites()) EXPECT_NE(write.bytes, "1") << "no loader asked for";
  const std::vector<records::UnitRecord> stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored[0].updates.size(), 1u);
  EXPECT_LT(stored[0].updates[0].resultCode, 0);
  EXPECT_TRUE(stored[0].updates[0].sha256.empty()) << "no image sent";
}

TEST_F(UnitCommandTest, SettingsAreSetLoadedBackAndComparedFieldByField) {
  std::ofstream(folder_ / "line.ini", std::ios::binary) << SampleProfileText();
  UnitProcess unit;
  Run(unit, Recipe("[settings]\nprofile = line.ini\n"));
  EXPECT_EQ(unit.Wait(90000), 0) << unit.Output();
  EXPECT_EQ(unit.Events().filter("step_result"), (QStringList{"step_result:check:pass", "step_result:settings:pass"}));
  EXPECT_EQ(StoredTexts(tracker_), SampleProfileMessages());
  const std::vector<records::UnitRecord> stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  ASSERT_EQ(stored[0].settings.size(), 2u) << "the Set and the Load";
  EXPECT_EQ(stored[0].settings[0].kind, records::kSettingsSet);
  EXPECT_EQ(stored[0].settings[1].kind, records::kSettingsLoad);
  EXPECT_EQ(stored[0].settings[1].messages[2].find(kSamplePassword), std::string::npos) << "masked";

  tracker_.SetStoreFault(sim::StoreFault::Error);
  UnitProcess refused;
  Run(refused, Recipe("[settings]\nprofile = line.ini\n"));
  EXPECT_EQ(refused.Wait(90000), 1) << refused.Output();
  EXPECT_TRUE(refused.Events().back().startsWith("verdict:fail:settings: Set: ")) << refused.Output();
}

TEST_F(UnitCommandTest, AStopRequestEndsTheRunAsAFailure) {
  UnitProcess unit;
  Run(unit, Recipe("[label]\nwait = 60\n"));
  ASSERT_TRUE(unit.ReadUntil("\"label_wanted\"", 10000)) << unit.Output();
  const Clock::time_point sent = Clock::now();
  unit.Signal(SIGTERM);
  EXPECT_EQ(unit.Wait(10000), 1);
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - sent).count(), 3.0);
  EXPECT_TRUE(unit.Events().back().startsWith("verdict:fail:label: stopped by SIGTERM")) << unit.Output();
  const std::vector<records::UnitRecord> stored = Stored();
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].endReason, "signal");
}

TEST_F(UnitCommandTest, ARecipeRefusedIsExitCodeTwoWithItsLine) {
  UnitProcess unit;
  Run(unit, Recipe("[gps]\nfix = 5D\n"));
  EXPECT_EQ(unit.Wait(10000), 2);
  EXPECT_EQ(unit.Output(), "") << "nothing was run";
  EXPECT_EQ(tracker_.Received(), "");
}

}  // namespace
