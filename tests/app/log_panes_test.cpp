#include <gtest/gtest.h>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include "app/log_panes.h"
#include "app/main_dlg.h"
#include "platform/thread.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "tests/support/pane_text.h"
#include "tests/support/qt_test_env.h"

namespace {

res::RichEditControl* LogPane(const app::CMainDlg& dialog) { return res::Control<res::RichEditControl>(&dialog, res::IDC_RICH_LOG); }

TEST(LogPanes, TwoAppendsInTwoColoursFollowEachOther) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.AppendLog("Device found!!\r", 15, platform::Rgb(0, 0, 0));
  dialog.AppendLog("Open COM1 port fail!!\r", 22, platform::Rgb(255, 0, 0));
  EXPECT_EQ(LogPane(dialog)->toPlainText(), "Device found!!\nOpen COM1 port fail!!\n");
  EXPECT_EQ(ColouredRuns(LogPane(dialog)), (QStringList{"Device found!!|#000000", "Open COM1 port fail!!|#ff0000"}));
}

// The service view shows the log: a user selecting a line to copy it must not
// make the next lines land there, nor lose the selection.
TEST(LogPanes, AUsersSelectionNeitherMovesNorTakesTheNextLines) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.AppendLog("first line\r", 11, platform::kGreen);
  dialog.AppendLog("second line\r", 12, platform::kGreen);
  QTextCursor selected(LogPane(dialog)->document());
  selected.movePosition(QTextCursor::NextWord, QTextCursor::KeepAnchor);
  LogPane(dialog)->setTextCursor(selected);
  dialog.AppendLog("third line\r", 11, platform::kRed);
  EXPECT_EQ(LogPane(dialog)->toPlainText(), "first line\nsecond line\nthird line\n");
  EXPECT_EQ(LogPane(dialog)->textCursor().selectedText(), "first ");
  EXPECT_EQ(ColouredRuns(LogPane(dialog)), (QStringList{"first line|#007d00", "second line|#007d00", "third line|#ff0000"}));
}

TEST(LogPanes, LongTextArrivesWholeInOrderInSeveralChunks) {
  app::CMainDlg dialog(TestUiCalls(), {});
  std::string text;
  for (int i = 0; text.size() < 3 * res::RichEditControl::kStreamChunk + 100; ++i) text += std::to_string(i) + ",";
  platform::Event done;
  app::LOGSTREAM stream{static_cast<std::int32_t>(text.size()), text.data(), &done};
  res::EDITSTREAM es{reinterpret_cast<std::uintptr_t>(&stream), 0, &app::StreamInCallback};
  EXPECT_EQ(LogPane(dialog)->StreamIn(res::SF_TEXT | res::SFF_SELECTION, es), static_cast<long>(text.size()));
  EXPECT_EQ(done.Wait(0), platform::kEventSignalled) << "the callback signalled the end";
  EXPECT_EQ(LogPane(dialog)->toPlainText().toStdString(), text);

  dialog.AppendStatus(text.data(), static_cast<int>(text.size()), platform::Rgb(0, 125, 0));
  EXPECT_EQ(res::Control<res::RichEditControl>(&dialog, res::IDC_RICH_STATUS)->toPlainText().toStdString(), text);
}

TEST(LogPanes, PaneKeepsItsLatestLines) {
  app::CMainDlg dialog(TestUiCalls(), {});
  const int lines = res::RichEditControl::kMaxLines + 3 * res::RichEditControl::kTrimLines + 100;  // trimmed three times
  for (int i = 0; i < lines; ++i) {
    const std::string line = "$GPGSV,3,1,12,line " + std::to_string(i) + "\r\n";
    dialog.AppendLog(line.c_str(), static_cast<int>(line.size()), platform::Rgb(0, 0, 255));
  }
  const QTextDocument* log = LogPane(dialog)->document();
  const int kept = log->blockCount() - 1;  // the empty line after the last line end does not count
  EXPECT_EQ(kept, res::RichEditControl::kMaxLines + 100);
  EXPECT_EQ(log->firstBlock().text().toStdString(), "$GPGSV,3,1,12,line " + std::to_string(lines - kept));
  EXPECT_EQ(log->lastBlock().previous().text().toStdString(), "$GPGSV,3,1,12,line " + std::to_string(lines - 1));
  const char next[] = "Key INT\r";
  dialog.AppendLog(next, sizeof next - 1, platform::Rgb(0, 125, 0));
  EXPECT_EQ(log->lastBlock().previous().text(), "Key INT") << "appends still go behind the last line";
  EXPECT_EQ(ColouredRuns(LogPane(dialog)).back(), "Key INT|#007d00");
}

TEST(LogPanes, CallbackNeverDeliversMoreThanOffered) {
  platform::Event done;
  const char text[] = "abcdefghij";
  app::LOGSTREAM stream{10, text, &done};
  std::uint8_t buffer[4];
  std::int32_t got = 0;
  std::string delivered;
  for (int i = 0; i < 10; ++i) {
    app::StreamInCallback(reinterpret_cast<std::uintptr_t>(&stream), buffer, 4, &got);
    if (got == 0) break;
    EXPECT_LE(got, 4);
    delivered.append(reinterpret_cast<char*>(buffer), got);
  }
  EXPECT_EQ(delivered, "abcdefghij");
  EXPECT_EQ(done.Wait(0), platform::kEventSignalled);
}

TEST(LogPanes, NullTextAppendsNothingAndLineEndsOfEveryKindBreakLines) {
  app::CMainDlg dialog(TestUiCalls(), {});
  dialog.AppendLog(nullptr, 10, platform::Rgb(255, 0, 0));
  EXPECT_EQ(LogPane(dialog)->toPlainText(), "");
  const char bytes[] = "a\rb\nc\r\nd\xe9";
  dialog.AppendLog(bytes, sizeof bytes - 1, platform::Rgb(0, 0, 255));
  EXPECT_EQ(LogPane(dialog)->toPlainText(), QString("a\nb\nc\nd") + QChar(0xE9)) << "one character per byte";
}

TEST(LogPanes, WorkerAppendsWhileTheUiThreadWaitsForIt) {
  app::CMainDlg dialog(TestUiCalls(), {});
  auto worker = platform::WorkerThread::Start([&] {
    for (int i = 0; i < 20; ++i) {
      std::string line = "line " + std::to_string(i) + "\r";
      dialog.AppendLog(line.data(), static_cast<int>(line.size()), platform::Rgb(0, 125, 0));
    }
    return 1u;
  });
  ASSERT_TRUE(TestUiCalls().WaitServing(*worker, 10000));
  QStringList lines = LogPane(dialog)->toPlainText().split('\n', Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 20);
  EXPECT_EQ(lines.first(), "line 0");
  EXPECT_EQ(lines.last(), "line 19");
}

}  // namespace
