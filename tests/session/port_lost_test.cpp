// A cable pulled in each state of the session.
#include <thread>

#include "platform/tick.h"
#include "res/resource_ids.h"
#include "serial/com_port.h"
#include "tests/session/session_fixture.h"
#include "tests/support/qt_test_env.h"

namespace {

// Lets the event loop run, so that anything still to come could come.
void Settle(int milliseconds) {
  WaitUntil([] { return false; }, milliseconds);
}

TEST_F(SessionTest, LostPortEndsTheSessionAsStopWouldAndStartWorksOnceItIsBack) {
  Open();
  StartSession();
  tracker_->Unplug();
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_BTN_START) == "Start"; }, 3000)) << Log().toStdString();
  Settle(700);
  EXPECT_EQ(Log().count("Port lost"), 1) << Log().toStdString();
  EXPECT_EQ(ColouredLog().back(), "Port lost|#ff0000");
  ExpectIdle();
  EXPECT_TRUE(serial::OpenComPort(scanner_->DevicePath().c_str(), 9600)) << "the scanner's port was closed too";

  ASSERT_TRUE(tracker_->PlugIn());
  StartSession();
  EXPECT_EQ(Log().count("Device found!!"), 2);
  EXPECT_EQ(Text(res::IDC_BTN_START), "Stop");
}

TEST_F(SessionTest, LostScannerIsLoggedOnceAndTheSessionGoesOn) {
  Open();
  StartSession();
  ASSERT_TRUE(WaitUntil([&] { return scanner_->ToolLineSpeed() == 9600; }, 2000)) << "COM1 opened";
  scanner_->Stop();
  ASSERT_TRUE(LogHas("COM1 port lost"));
  Settle(500);
  EXPECT_EQ(Log().count("COM1 port lost"), 1);
  EXPECT_EQ(ColouredLog().back(), "COM1 port lost|#ff0000");
  EXPECT_TRUE(dialog_->Session().m_bRunning);
  tracker_->SendKeyReport();
  EXPECT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_KEY_COUNT) == "1"; }, 3000)) << "the tracker is still read";
}

TEST_F(SessionTest, PortLostDuringTheDeviceCheckEndsInTheCheckFailure) {
  sim::TrackerOptions options;
  options.answerMode = sim::AnswerMode::Silent;  // the check takes about two seconds
  Open(options);
  std::thread puller([&] {
    platform::Sleep(300);
    tracker_->Unplug();
  });
  Click(res::IDC_BTN_START);  // returns once the check has ended
  puller.join();
  EXPECT_EQ(ColouredLog(), (std::vector<std::string>{"Device does not found!!|#ff0000", "Port lost|#ff0000"}));
  ExpectIdle();
}

}  // namespace
