#include "tests/session/session_fixture.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextDocument>

#include "platform/port_names.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/support/pane_text.h"
#include "tests/support/qt_test_env.h"

void SessionTest::TearDown() {
  dialog_.reset();  // stops a running session
  platform::ClearPortAliases();
}

void SessionTest::Open(sim::TrackerOptions options, bool withScanner) {
  tracker_ = std::make_unique<sim::SimTracker>(options);
  ASSERT_TRUE(tracker_->Start());
  if (withScanner) {
    scanner_ = std::make_unique<sim::SimLabelScanner>();
    ASSERT_TRUE(scanner_->Start());
    platform::SetPortAlias("COM1", scanner_->DevicePath());
  } else {
    platform::SetPortAlias("COM1", "/dev/no-such-com1");  // the machine's own COM1 stays out of it
  }
  dialog_ = std::make_unique<app::CMainDlg>(TestUiCalls(), app::ExtraPorts{{tracker_->DevicePath()}});
  dialog_->show();
}

void SessionTest::StartSession() {
  Click(res::IDC_BTN_START);
  ASSERT_TRUE(WaitUntil([&] { return !Text(res::IDC_EDIT_IMEI).isEmpty(); }, 5000)) << Log().toStdString();
}

void SessionTest::Click(int controlId) { res::Control<QPushButton>(dialog_.get(), controlId)->click(); }

QComboBox* SessionTest::PortList() const { return res::Control<QComboBox>(dialog_.get(), res::IDC_COMBO_PORT); }

res::RichEditControl* SessionTest::LogPane() const { return res::Control<res::RichEditControl>(dialog_.get(), res::IDC_RICH_LOG); }

QString SessionTest::Log() const { return LogPane()->toPlainText(); }

std::vector<std::string> SessionTest::ColouredLog() const {
  std::vector<std::string> lines;
  for (const QString& run : ColouredRuns(LogPane())) lines.push_back(run.toStdString());
  return lines;
}

QString SessionTest::Text(int controlId) const {
  QWidget* w = res::FindControl(dialog_.get(), controlId);
  if (auto* edit = qobject_cast<QLineEdit*>(w)) return edit->text();
  if (auto* multi = qobject_cast<QPlainTextEdit*>(w)) return multi->toPlainText();
  if (auto* button = qobject_cast<QPushButton*>(w)) return button->text();
  return {};
}

bool SessionTest::Enabled(int controlId) const { return res::FindControl(dialog_.get(), controlId)->isEnabled(); }

void SessionTest::ExpectIdle() const {
  EXPECT_EQ(Text(res::IDC_BTN_START), "Start");
  EXPECT_TRUE(Enabled(res::IDC_BTN_START));
  for (int id : kSessionControls) EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_TRUE(Enabled(res::IDC_BTN_SCAN));
  EXPECT_TRUE(Enabled(res::IDC_BTN_UPDATE));
  EXPECT_FALSE(dialog_->Session().m_bRunning);
}

bool SessionTest::LogHas(const QString& text, int milliseconds) const {
  return WaitUntil([&] { return Log().contains(text); }, milliseconds);
}

std::string SessionTest::ToolWrites() const {
  std::string all;
  for (const auto& w : tracker_->ToolWrites()) all += w.bytes;
  return all;
}
