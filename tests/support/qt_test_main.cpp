// Test entry for tests with windows: one QApplication for the process, with
// the worker-to-dialog calls served by its event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <system_error>

#include "platform/program_start.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/temp_folder.h"

namespace {

QApplication* g_app = nullptr;
platform::UiCalls* g_ui = nullptr;

// The tests with the application and the calls in place, all gone again when it returns.
int RunTests(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps settings such as the file dialog's last folder in the user's
  // configuration; tests running side by side must not share them.
  const TempFolder home("qz-test-home-");
  if (!home.Path().empty()) {
    // The runtime folder is the user's alone, or Qt warns about it at every start.
    std::error_code ignored;
    std::filesystem::permissions(home.Path(), std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, ignored);
    qputenv("XDG_CONFIG_HOME", home.Path().c_str());
    qputenv("XDG_RUNTIME_DIR", home.Path().c_str());
  }
  QApplication app(argc, argv);
  g_app = &app;
  platform::UiCalls ui([] { QMetaObject::invokeMethod(g_app, [] { g_ui->ServePending(); }, Qt::QueuedConnection); });
  g_ui = &ui;
  return RUN_ALL_TESTS();
}

}  // namespace

platform::UiCalls& TestUiCalls() { return *g_ui; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  // As the program ends (platform::EndProgram): on Windows without the DLLs' exit code.
  return platform::EndProgram(RunTests(argc, argv));
}
