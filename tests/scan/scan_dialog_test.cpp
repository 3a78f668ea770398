#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QTemporaryDir>
#include <fcntl.h>
#include <memory>

#include "app/main_dlg.h"
#include "platform/port_names.h"
#include "platform/tick.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "scan/scan_ports_thread.h"
#include "sim/sim_tracker.h"
#include "tests/scan/scan_fixture.h"
#include "tests/support/qt_test_env.h"

namespace {

// COMn names are aliased by the tests to pseudo-terminals with a tracker.
class ScanTest : public ScanFixture {
 protected:
  // A pseudo-terminal with a tracker behind it, opened as NAME.
  void Tracker(const std::string& name) {
    trackers_.push_back(std::make_unique<sim::SimTracker>());
    ASSERT_TRUE(trackers_.back()->Start());
    platform::SetPortAlias(name, trackers_.back()->DevicePath());
  }

  std::vector<std::unique_ptr<sim::SimTracker>> trackers_;
};

TEST_F(ScanTest, LastOpenPortWinsButNeverCom1) {
  Tracker("COM5");
  Tracker("COM10");
  Tracker("COM1");
  Ports({"COM5:", "COM10:", "COM1:"}, 2);
  QStringList lines;
  QPoint placement, mainCorner = dialog_->frameGeometry().topLeft();
  Scan([&](QDialog* scan) {
    placement = scan->pos();
    ASSERT_TRUE(Completes(scan));
    lines = Lines(scan);
    SaveScreenshot(scan, "scan_dialog");
  });
  EXPECT_EQ(lines, (QStringList{"COM5   -------->[Open Success]", "COM10   -------->[Open Success]",
                                "COM1   -------->[Check failed]"}));
  EXPECT_EQ(PortList()->currentIndex(), 1) << "COM10 is the last port that opened; COM10 is not COM1";
  EXPECT_EQ(placement, mainCorner + QPoint(0, 20));
}

// OK, or Esc, which does the same.
TEST_F(ScanTest, OkOrEscStopsTheScanAfterThePortUnderWay) {
  for (const bool escape : {false, true}) {
    SCOPED_TRACE(escape ? "Esc" : "OK");
    Tracker("COM5");
    Tracker("COM6");
    // The third port is a plain file: its opening would show in inotify.
    // In a private folder: programs that list /tmp, such as another test's file dialog, open what they find.
    QTemporaryDir folder;
    const QByteArray watched = folder.filePath("com7").toLocal8Bit();
    close(open(watched.constData(), O_CREAT | O_WRONLY, 0600));
    platform::SetPortAlias("COM7", watched.toStdString());
    int inotify = inotify_init1(IN_NONBLOCK);
    ASSERT_GE(inotify_add_watch(inotify, watched.constData(), IN_OPEN), 0);

    Ports({"COM5:", "COM6:", "COM7:"});
    QStringList lines;
    QString status;
    WhenModalOpens([&](QWidget* modal) {
      auto* scan = qobject_cast<QDialog*>(modal);
      ASSERT_TRUE(WaitUntil([&] { return Lines(scan)[0].contains("Open Success"); }, 10000));
      if (escape) {  // during the pause after COM5, or during COM6
        QKeyEvent esc(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QApplication::sendEvent(scan, &esc);
      } else {
        res::Control<QPushButton>(scan, res::IDOK)->click();
      }
      lines = Lines(scan);
      status = Status(scan);
    });
    res::Control<QPushButton>(dialog_.get(), res::IDC_BTN_SCAN)->click();
    EXPECT_EQ(lines, (QStringList{"COM5   -------->[Open Success]", "COM6", "COM7"}));
    EXPECT_EQ(status, "Break scan.");
    EXPECT_EQ(PortList()->currentIndex(), 0) << "COM5 was found before OK";
    platform::Sleep(400);
    alignas(inotify_event) char event[256];
    const ssize_t n = read(inotify, event, sizeof event);
    EXPECT_LT(n, 0) << "COM7 was never opened; event mask " << std::hex
                    << (n > 0 ? reinterpret_cast<inotify_event*>(event)->mask : 0u);
    close(inotify);
  }
}

TEST(ScanLines, LongNamesAreCutToFitTheLine) {
  const std::string name(50, 'p');
  const std::string line = scan::AnnotatedPortLine(name, "   -------->[Check failed]");
  EXPECT_EQ(line.size(), 63u);
  EXPECT_EQ(line, std::string(37, 'p') + "   -------->[Check failed]");
  EXPECT_EQ(scan::AnnotatedPortLine("COM3", "   -------->[Open failed]"), "COM3   -------->[Open failed]");
}

}  // namespace
