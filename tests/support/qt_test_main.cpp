// Test entry for tests with windows: one QApplication for the process, with
// the worker-to-dialog calls served by its event loop.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdlib>
#include <filesystem>

#include "tests/support/qt_test_env.h"

namespace {
QApplication* g_app = nullptr;
platform::UiCalls* g_ui = nullptr;
}  // namespace

platform::UiCalls& TestUiCalls() { return *g_ui; }

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Qt keeps settings such as the file dialog's last folder in the user's
  // configuration; tests running side by side must not share them.
  char home[] = "/tmp/qz-test-home-XXXXXX";
  if (mkdtemp(home) != nullptr) {
    qputenv("XDG_CONFIG_HOME", home);
    qputenv("XDG_RUNTIME_DIR", home);
  }
  QApplication app(argc, argv);
  g_app = &app;
  platform::UiCalls ui([] { QMetaObject::invokeMethod(g_app, [] { g_ui->ServePending(); }, Qt::QueuedConnection); });
  g_ui = &ui;
  const int result = RUN_ALL_TESTS();
  std::filesystem::remove_all(home);
  return result;
}
