// The line station's simulated trackers: plugged in and pulled out from
// "Simulated devices" or by lines written to the control FIFO, each one a unit
// the station tests as it would a tracker on a cable.
#include "station/station_simulation.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QPushButton>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "serial/com_port.h"
#include "station/simulation_window.h"
#include "station/station_records.h"
#include "tests/support/port_reading.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_folder.h"

namespace {

constexpr char kImei1[] = "354043051234567";
constexpr char kImei2[] = "354043051234575";

// Writes the text to the FIFO as a script's echo does: open, write, close.
void WriteControl(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(fd, 0) << path;
  ASSERT_EQ(::write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
  ::close(fd);
}

TEST(StationSimulation, ControlLinesPlugPullSetFaultsAndTypeLabels) {
  int changes = 0;
  station::StationSimulation simulation(3, [&] { ++changes; });
  std::string error;
  ASSERT_TRUE(simulation.Start(&error)) << error;
  std::vector<std::string> typed;
  simulation.SetTyping([&](const std::string& label) { typed.push_back(label); });
  const struct {
    const char* line;
    const char* wrong;  // what the answer begins with; empty when done
  } cases[] = {
      {"plug 2", ""},
      {"  plug   3 ", ""},
      {"fault 1 silent", ""},
      {"label 35404305123456X", ""},
      {"scan 2", ""},
      {"unplug 3", ""},
      {"plug 1", ""},
      {"plug 4", "plug needs a tracker's number, 1 to 3"},
      {"unplug x", "unplug needs a tracker's number, 1 to 3"},
      {"plug 1 2", "plug N takes nothing more"},
      {"fault 2 wobbly", "fault N takes none, silent, alters-store"},
      {"label   ", "label needs the label's text"},
      {"reboot 1", "not a control line"},
  };
  for (const auto& c : cases) EXPECT_EQ(simulation.Command(c.line).substr(0, std::strlen(c.wrong)), c.wrong) << c.line;
  EXPECT_EQ(changes, 5) << "each plug, pull and fault";
  EXPECT_EQ(typed, (std::vector<std::string>{"35404305123456X", kImei2}));

  const std::vector<platform::UsbSerialDevice> cables = simulation.Cables()();
  ASSERT_EQ(cables.size(), 2u);
  EXPECT_EQ(cables[0].tty, "ttyUSB0");
  EXPECT_EQ(cables[0].location, "1-1.2");
  EXPECT_EQ(cables[1].tty, "ttyUSB1") << "the lowest number free again, as the kernel gives them";
  EXPECT_EQ(cables[1].location, "1-1.1");
  EXPECT_EQ(cables[1].vendor + ":" + cables[1].product, "067b:2303");
  EXPECT_TRUE(cables[1].byPathName.ends_with("-usb-0:1.1:1.0-port0")) << cables[1].byPathName;

  // Each socket's own IMEI, and the fault chosen before its plug-in.
  const std::string port2 = std::filesystem::canonical(cables[0].byPathName);
  EXPECT_TRUE(port2.starts_with("/dev/pts/")) << port2;
  PortHandle answering = OpenComPort(port2.c_str(), 115200);
  ASSERT_TRUE(answering);
  answering->Write("at+gsn\r");
  EXPECT_NE(ReadUntil(*answering, "OK\r\n", 3000).find(kImei2), std::string::npos);
  PortHandle silent = OpenComPort(std::filesystem::canonical(cables[1].byPathName).c_str(), 115200);
  ASSERT_TRUE(silent);
  silent->Write("at+gsn\r");
  EXPECT_EQ(ReadUntil(*silent, "OK\r\n", 1000), "");

  // The same through the FIFO, a line in two writes.
  WriteControl(simulation.ControlPath(), "unplu");
  WriteControl(simulation.ControlPath(), "g 2\nplug 3\n");
  ASSERT_TRUE(WaitUntil([&] { return simulation.Sockets()[2].tracker != nullptr; }, 3000));
  EXPECT_EQ(simulation.Sockets()[1].tracker, nullptr);
}

// A batch as an operator runs it: trackers plugged in, their labels scanned
// in that order, one with a fault, one pulled out before its verdict.
class SimulatedLineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_ / "r.ini", std::ios::binary) << "[label]\nwait = 30\n";
    std::string error;
    const std::optional<unit::Recipe> recipe = unit::ReadRecipe(folder_ / "r.ini", &error);
    ASSERT_TRUE(recipe) << error;
    ASSERT_TRUE(line_.Start(4, &error)) << error;
    station::StationOptions options;
    options.recipeFile = folder_ / "r.ini";
    options.recipe = *recipe;
    options.program = QZ_BUILD_DIR "/qz380test";
    options.cables = line_.Cables();
    options.recordUnit = [this](const station::Slot& slot, bool) { recorded_.push_back(slot); };
    window_ = std::make_unique<station::StationWindow>(std::move(options));
    window_->show();
    line_.ShowBeside(*window_);
    ASSERT_TRUE(WaitUntil([&] { return Panel() != nullptr && Panel()->isVisible(); }, 3000));
  }
  station::SimulationWindow* Panel() { return line_.Window(); }
  // The button of the socket's row that now reads `text`.
  QPushButton* Button(int number, const QString& text) {
    int row = 0;
    for (QPushButton* button : Panel()->findChildren<QPushButton*>()) {
      if (button->text() == "Unplug" || button->text() == "Plug in") ++row;
      if (row == number && button->text() == text) return button;
    }
    return nullptr;
  }
  const station::Slot* SlotAt(const std::string& location) {
    for (const auto& slot : window_->Logic().Slots())
      if (slot->location == location) return slot.get();
    return nullptr;
  }
  bool Waiting(const std::string& location) {
    const station::Slot* slot = SlotAt(location);
    return slot != nullptr && slot->labelWantedSince.has_value();
  }
  const station::Slot* Recorded(const std::string& location) {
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
  ASSERT_TRUE(
      WaitUntil([&] { return line_.Simulation().Sockets()[2].fault == station::SimulatedFault::Silent; }, 3000));
  for (int number = 1; number <= 3; ++number) {
    QPushButton* plug = Button(number, "Plug in");
    ASSERT_NE(plug, nullptr);
    plug->click();
  }
  ASSERT_EQ(window_->Logic().Slots().size(), 3u) << "the station saw each plug-in at once";
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.1") && Waiting("1-1.2"); }, 15000));
  SaveScreenshot(Panel(), "station_simulated_devices");
  // Scanned in the order of plugging, whatever order the units asked in.
  for (int number = 1; number <= 2; ++number) Button(number, "Scan label")->click();
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 3; }, 15000));
  EXPECT_EQ(Recorded("1-1.1")->verdict, station::Slot::Verdict::Pass) << Recorded("1-1.1")->reason;
  EXPECT_EQ(Recorded("1-1.1")->imei, kImei1);
  EXPECT_EQ(Recorded("1-1.2")->verdict, station::Slot::Verdict::Pass) << Recorded("1-1.2")->reason;
  EXPECT_EQ(Recorded("1-1.2")->imei, kImei2);
  const station::Slot& faulty = *Recorded("1-1.3");
  EXPECT_EQ(faulty.verdict, station::Slot::Verdict::Fail);
  EXPECT_EQ(faulty.reason, "check: Device does not found!!");
  EXPECT_EQ(faulty.exitCode, 1);
  EXPECT_EQ(station::RecordOfUnit(faulty, window_->Logic().Recipe(), false, {}).endReason, "stop")
      << "its program gave no record, but it ended its run itself";

  WriteControl(control, "plug 4\n");
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.4"); }, 15000));
  SaveScreenshot(window_.get(), "station_simulated_batch");
  Button(4, "Unplug")->click();
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 4; }, 10000));
  EXPECT_EQ(Recorded("1-1.4")->reason, "unplugged");
  EXPECT_EQ(Recorded("1-1.4")->verdict, station::Slot::Verdict::Fail);
}

}  // namespace
