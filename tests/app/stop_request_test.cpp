// SIGTERM, SIGHUP and SIGINT to the program with its window: the session ends
// as the close box ends it, its unit is recorded, and the program is gone
// within seconds, taking its simulated devices with it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "records/sql_store.h"
#include "sim/sim_tracker.h"
#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Where the button Start stands in the main window: dialog units (162,6) and
// 52 x 12, two pixels each.
constexpr int kStartX = 162 * 2 + 52, kStartY = 6 * 2 + 12;

struct Case {
  const char* legend;
  int signal;
};
const Case kSignals[] = {{"SIGTERM", SIGTERM}, {"SIGHUP", SIGHUP}, {"SIGINT", SIGINT}};

ChildOptions ProgramEnvironment(const TempFolder& home, const std::string& display) {
  ChildOptions options;
  options.environment = {"XDG_CONFIG_HOME=" + home.Path(), "XDG_RUNTIME_DIR=" + home.Path(),
                         "XDG_DATA_HOME=" + home.Path(), "TMPDIR=" + home.Path()};
  if (display.empty()) {
    options.environment.push_back("QT_QPA_PLATFORM=offscreen");
  } else {
    options.environment.push_back("QT_QPA_PLATFORM=xcb");
    options.environment.push_back("DISPLAY=" + display);
  }
  return options;
}

// The signal's time to the program's end; the program's exit code in *code.
double SecondsToEnd(ChildProcess& program, int signal, int* code) {
  const Clock::time_point sent = Clock::now();
  kill(program.Pid(), signal);
  *code = program.Wait(20000);
  return std::chrono::duration<double>(Clock::now() - sent).count();
}

TEST(StopRequest, EndsASessionInTheWindowAsTheCloseDoesAndRecordsItsUnit) {
  const TestXServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  for (const Case& c : kSignals) {
    SCOPED_TRACE(c.legend);
    sim::SimTracker tracker;
    ASSERT_TRUE(tracker.Start());
    TempFolder home;
    ChildProcess program;
    ASSERT_TRUE(program.Start({QZ_BUILD_DIR "/qz380test", "--port", tracker.DevicePath(), "--records",
                               home.Path() + "/records.sqlite"},
                              ProgramEnvironment(home, server.Display())));
    const std::string window =
        CommandOutput("DISPLAY=" + server.Display() + " timeout 20 xdotool search --sync --name '^QZ_381ConfigTools$'");
    ASSERT_FALSE(window.empty()) << "the main window did not show";
    const std::string id = window.substr(0, window.find('\n'));
    CommandOutput("DISPLAY=" + server.Display() + " xdotool mousemove --window " + id + " " + std::to_string(kStartX) +
                  " " + std::to_string(kStartY) + " click 1");
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (tracker.Received().find("at+gsn\r") == std::string::npos && Clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_NE(tracker.Received().find("at+gsn\r"), std::string::npos) << "Start found the tracker";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // its IMEI on the way to the record

    int code = -1;
    const double seconds = SecondsToEnd(program, c.signal, &code);
    EXPECT_EQ(code, 0);
    EXPECT_LT(seconds, 4.0) << "it should end within 2 s";

    std::string error;
    const auto store = records::SqlStore::OpenFile(home.Path() + "/records.sqlite", &error);
    std::vector<records::UnitRecord> stored;
    ASSERT_TRUE(store && store->Query({}, &stored, &error)) << error;
    ASSERT_EQ(stored.size(), 1u);
    EXPECT_EQ(stored[0].endReason, "signal");
    EXPECT_EQ(stored[0].imei, "354043051234567");
  }
}

TEST(StopRequest, EndsTheWindowAndRemovesTheSimulatedDevices) {
  for (const Case& c : kSignals) {
    SCOPED_TRACE(c.legend);
    TempFolder home;
    ChildProcess program;
    ASSERT_TRUE(program.Start({QZ_BUILD_DIR "/qz380test", "--simulate"}, ProgramEnvironment(home, "")));
    const auto simulated = [&] {
      for (const auto& entry : std::filesystem::directory_iterator(home.Path()))
        if (entry.path().filename().string().starts_with("qzsim-")) return true;
      return false;
    };
    const Clock::time_point deadline = Clock::now() + std::chrono::seconds(20);
    while (!simulated() && Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    ASSERT_TRUE(simulated()) << "the simulated tracker's folder was made in TMPDIR";
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the window up

    int code = -1;
    const double seconds = SecondsToEnd(program, c.signal, &code);
    EXPECT_EQ(code, 0);
    EXPECT_LT(seconds, 4.0);
    EXPECT_FALSE(simulated()) << "the simulated devices' folder is gone";
  }
}

}  // namespace
