// The line station on its simulated trackers, as an operator runs a batch
// from "Simulated devices" and a script from the control FIFO.
#include <gtest/gtest.h>

#include <QPushButton>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "station/simulation_window.h"
#include "station/station_records.h"
#include "tests/station/control_fifo.h"
#include "tests/station/station_slots.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_folder.h"

namespace {

// The IMEIs of the trackers on sockets 1 and 2. The first 14 digits go up by one, from ...56 to
// ...57, and the last is the Luhn check digit over them, hence 7 and then 5.
constexpr char kImei1[] = "354043051234567";
constexpr char kImei2[] = "354043051234575";

// A batch as an operator runs it: trackers plugged in, their labels scanned
// in that order, one with a fault, one pulled out before its verdict.
class SimulatedLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_ / "r.ini", std::ios::binary) << "[label]\nwait = 30\n";
    std::string error;
    const std::optional<unit::Recipe> recipe = unit::ReadRecipe(folder_ / "r.ini", &error);
    ASSERT_TRUE(recipe) << error;
    // Four sockets, as the test plugs in number 4 last. The line is started before the station is
    // given its lister.
    ASSERT_TRUE(line_.Start(4, &error)) << error;
    station::StationOptions options;
    options.recipeFile = folder_ / "r.ini";
    options.recipe = *recipe;
    options.program = QZ_BUILD_DIR "/qz380test";
    options.cables = line_.Cables();
    // Keeps a copy, so the tests can still look at a unit after the station has let go of its
    // slot.
    options.recordUnit = [this](const station::Slot& slot) { recorded_.push_back(slot); };
    window_ = std::make_unique<station::StationWindow>(std::move(options));
    window_->show();
    line_.ShowBeside(*window_);
    // The panel may not be there yet when ShowBeside returns; Button() searches it, so no test may
    // begin before it is visible.
    ASSERT_TRUE(WaitUntil([&] { return Panel() != nullptr && Panel()->isVisible(); }, 3000));
  }
  station::SimulationWindow* Panel() { return line_.Window(); }
  // The button of the socket's row that now reads `text`.
  QPushButton* Button(int number, const QString& text) {
    // Each row holds one button that reads "Unplug" or "Plug in", so meeting one means a new row.
    // For number 2 and "Scan label" the count reaches 2 at the second such button, and the next
    // button with that text is the one. This needs the plug button to come first in its row. Null
    // when the row's button reads otherwise now, such as "Plug in" on a socket already plugged.
    int row = 0;
    for (QPushButton* button : Panel()->findChildren<QPushButton*>()) {
      if (button->text() == "Unplug" || button->text() == "Plug in") ++row;
      if (row == number && button->text() == text) return button;
    }
    return nullptr;
  }
  bool Waiting(const std::string& location) { return WaitsForLabel(window_->Logic(), location); }
  std::string Describe(const std::string& location) { return DescribeSlot(window_->Logic(), location); }
  const station::Slot* Recorded(const std::string& location) {
    // The pointer leads into recorded_ and holds only until the next unit is recorded, which may
    // move the elements. Null until the location has a record, so wait for the count first.
    for (const station::Slot& slot : recorded_)
      if (slot.location == location) return &slot;
    return nullptr;
  }

  TempFolder folder_;
  station::SimulatedLine line_;  // outlives the window, whose units use its trackers
  std::unique_ptr<station::StationWindow> window_;
  std::vector<station::Slot> recorded_;
};

TEST_F(SimulatedLineTest, PluggedScannedFaultyAndPulledOut) {
  const std::string control = line_.Simulation().ControlPath();
  WriteControl(control, "fault 3 silent\n");
  // The line is read from the FIFO some time after the write. Without this wait socket 3 could be
  // plugged in before its fault is set. Sockets() counts from 0, so [2] is socket 3.
  ASSERT_TRUE(
      WaitUntil([&] { return line_.Simulation().Sockets()[2].fault == station::SimulatedFault::Silent; }, 3000));
  for (int number = 1; number <= 3; ++number) {
    QPushButton* plug = Button(number, "Plug in");
    ASSERT_NE(plug, nullptr);
    plug->click();
  }
  ASSERT_EQ(window_->Logic().Slots().size(), 3u) << "the station saw each plug-in at once";
  // Socket 3 is left out: its tracker is silent, so its unit fails at the check and does not get
  // as far as asking for a label.
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.1") && Waiting("1-1.2"); }, 15000))
      << Describe("1-1.1") << "; " << Describe("1-1.2");
  SaveScreenshot(Panel(), "station_simulated_devices");
  // Scanned in the order of plugging, whatever order the units asked in.
  for (int number = 1; number <= 2; ++number) Button(number, "Scan label")->click();
  // The three may finish in any order, so the checks look them up by location and not by position.
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 3; }, 15000));
  EXPECT_EQ(Recorded("1-1.1")->verdict, station::Slot::Verdict::Pass) << Recorded("1-1.1")->reason;
  EXPECT_EQ(Recorded("1-1.1")->imei, kImei1);
  EXPECT_EQ(Recorded("1-1.2")->verdict, station::Slot::Verdict::Pass) << Recorded("1-1.2")->reason;
  EXPECT_EQ(Recorded("1-1.2")->imei, kImei2);
  const station::Slot& faulty = *Recorded("1-1.3");
  EXPECT_EQ(faulty.verdict, station::Slot::Verdict::Fail);
  // The reason opens with the step that failed, here the check, followed by the message for it.
  EXPECT_EQ(faulty.reason, "check: Device does not found!!");
  EXPECT_EQ(faulty.exitCode, 1);
  EXPECT_EQ(station::RecordOfUnit(faulty, {}).endReason, "stop")
      << "its program gave no record, but it ended its run itself";

  WriteControl(control, "plug 4\n");
  // A unit that waits for its label is still running and has no verdict, which is the state the
  // pull has to meet. No label is scanned for it, so only the pull ends it here.
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.4"); }, 15000));
  SaveScreenshot(window_.get(), "station_simulated_batch");
  Button(4, "Unplug")->click();
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 4; }, 10000));
  EXPECT_EQ(Recorded("1-1.4")->reason, "unplugged");
  EXPECT_EQ(Recorded("1-1.4")->verdict, station::Slot::Verdict::Fail);
}

}  // namespace
