// The names the desktop shows for the program's windows, read from a private
// X server (Xvfb) with xwininfo: each caption arrives as the program sets it,
// with nothing appended.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "tests/support/temp_folder.h"
#include "tests/support/x_server.h"

namespace {

TEST(WindowNames, AreTheCaptionsWithNothingAppended) {
  const TestXServer server;
  ASSERT_FALSE(server.Display().empty()) << "Xvfb did not start";
  const std::string display = server.Display();

  TempFolder home;
  ChildProcess program;
  ChildOptions options;
  options.environment = {"DISPLAY=" + display, "QT_QPA_PLATFORM=xcb", "XDG_CONFIG_HOME=" + home.Path(),
                         "XDG_RUNTIME_DIR=" + home.Path(), "XDG_DATA_HOME=" + home.Path()};
  ASSERT_TRUE(program.Start({QZ_BUILD_DIR "/qz380test", "--simulate"}, options));
  std::string tree;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (std::chrono::steady_clock::now() < deadline) {
    tree = CommandOutput("xwininfo -display " + display + " -root -tree");
    if (tree.find("\"QZ_381ConfigTools\"") != std::string::npos && tree.find("\"Simulated devices\"") != std::string::npos)
      break;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  kill(program.Pid(), SIGTERM);
  program.Wait(10000);
  // A name in quotes is the whole name: "QZ_381ConfigTools — ..." does not match.
  EXPECT_NE(tree.find("\"QZ_381ConfigTools\":"), std::string::npos) << tree;
  EXPECT_NE(tree.find("\"Simulated devices\":"), std::string::npos) << tree;
}

}  // namespace
