// The exchange with the simulated tracker's message store, without a window:
// the opening, Load and Set run against fake controls over a real
// pseudo-terminal, the dialog's thread waiting as a headless caller does.
#include <gtest/gtest.h>

#include <memory>

#include "platform/tick.h"
#include "res/resource_ids.h"
#include "serial/com_port.h"
#include "settings/message_format.h"
#include "settings/settings_threads.h"
#include "sim/sample_settings.h"
#include "sim/sim_tracker.h"
#include "tests/settings/fake_config.h"
#include "tests/settings/quick_timing.h"

namespace {

std::uint32_t PlainWait(platform::Event* const* events, std::size_t count, std::uint32_t milliseconds) {
  return platform::WaitForAnyEvent(events, count, milliseconds);
}

class ExchangeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (exchange_) exchange_->m_bListening = false;
    if (listener_) {
      EXPECT_TRUE(listener_->Wait(5000));
    }
  }

  // A tracker holding the sample settings, and the dialog opened on it.
  void Open(sim::TrackerOptions options = {}, SettingsTiming timing = QuickTiming(), bool gpsOn = false) {
    tracker_ = std::make_unique<sim::SimTracker>(options);
    ASSERT_TRUE(tracker_->PutMessages(sim::SampleSettingsMessages()));
    ASSERT_TRUE(tracker_->Start());
    PortHandle port = OpenComPort(tracker_->DevicePath().c_str(), 115200);
    ASSERT_TRUE(port);
    if (gpsOn) port->Write("qz+gpson\r");
    exchange_ = std::make_shared<SettingsExchange>(link_, timing);
    exchange_->m_hPort = port;
    listener_ = OpeningSequence(exchange_, PlainWait);
    tracker_->ClearReceived();
  }

  // Runs a Set or a Load to its end.
  void Run(std::uint32_t (*routine)(std::shared_ptr<SettingsExchange>)) {
    link_->saveDone.Reset();
    auto worker = platform::WorkerThread::Start([&] { return routine(exchange_); });
    ASSERT_TRUE(worker->Wait(120000));
    EXPECT_EQ(link_->saveDone.Wait(0), platform::kEventSignalled) << "the dialog was told";
  }
  void Load() {
    link_->WithControls([](IConfigControls& fields) { ApplyLoadDefaults(fields); });
    Run(LoadSettingsThread);
  }
  std::string Composed(int k) {
    char text[kMessageCapacity];
    link_->WithControls([&](IConfigControls& fields) { ComposeMessage(fields, k, text, sizeof text); });
    return text;
  }
  std::string StoredText(int index) {
    for (const sim::StoredMessage& m : tracker_->StoredMessages()) {
      if (m.index == index) return m.text;
    }
    return "<empty>";
  }

  std::shared_ptr<FakeLink> link_ = std::make_shared<FakeLink>();
  std::unique_ptr<sim::SimTracker> tracker_;
  std::shared_ptr<SettingsExchange> exchange_;
  platform::ThreadHandle listener_;
};

TEST_F(ExchangeTest, OpeningShowsTheTrackersIdentityAndChoosesTextMode) {
  struct Case {
    const char* legend;
    sim::StoreFault fault;
    bool gpsOn;
    const char* firmware;
    const char* imei;
    const char* state;
  } cases[] = {
      {"a prompt tracker", sim::StoreFault::None, false, "FW:QZ381 V2.05 261001", "354043051234567", "OK"},
      {"NMEA passing meanwhile", sim::StoreFault::None, true, "FW:QZ381 V2.05 261001", "354043051234567", "OK"},
      {"unmarked answers: texts caught, no result", sim::StoreFault::NoMarker, false, "FW:QZ381 V2.05 261001",
       "354043051234567", "Time Out !! Restart Setting."},
      {"a silent module", sim::StoreFault::Silent, false, "", "", "Time Out !! Restart Setting."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::TrackerOptions options;
    options.store.fault = c.fault;
    options.gps.period = std::chrono::milliseconds(100);
    Open(options, QuickTiming(), c.gpsOn);
    EXPECT_EQ(link_->Text(IDC_EDIT_FIRMWARE), c.firmware);
    EXPECT_EQ(link_->Text(IDC_EDIT_DEVICE_IMEI), c.imei);
    EXPECT_EQ(link_->Text(IDC_EDIT_STATE), c.state);
    TearDown();
  }
}

TEST_F(ExchangeTest, LoadFillsTheFieldsFromTheStore) {
  struct Case {
    const char* legend;
    sim::AnswerMode mode;
    bool throttle;
  } cases[] = {
      {"answers in one read", sim::AnswerMode::Prompt, false},
      {"the listing's OK in a read of its own", sim::AnswerMode::Split, false},
      {"at the line's byte rate, across several reads", sim::AnswerMode::Prompt, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::TrackerOptions options;
    options.answerMode = c.mode;
    options.throttle = c.throttle;
    Open(options);
    Load();
    EXPECT_EQ(link_->Text(IDC_EDIT_STATE), "OK");
    for (int k = 1; k <= kMessageCount; ++k) EXPECT_EQ(Composed(k), StoredText(k)) << k;
    EXPECT_EQ(link_->Text(IDC_EDIT_USER_NAME), "Bench QZ381");
    EXPECT_EQ(link_->Read([](FakeControls& f) { return f.Row(IDC_COMBO_REPORT_MODE); }), 7) << "mode 22";
    TearDown();
  }
}

TEST_F(ExchangeTest, LoadNamesAMessageMissingFromTheStore) {
  Open();
  tracker_->PutMessages({{.index = 3, .address = "+9", .text = "other,\r"}});  // place 3 holds no settings
  link_->WithControls([](IConfigControls& f) { f.SetText(IDC_EDIT_GPRS_APN, "typed"); });
  Load();
  EXPECT_EQ(link_->Text(IDC_EDIT_STATE), "Message 3 not found");
  EXPECT_EQ(link_->Text(IDC_EDIT_GPRS_PORT), "5000") << "message 3 keeps the Load defaults";
  EXPECT_EQ(link_->Text(IDC_EDIT_GPRS_APN), "typed") << "Load's clearing is the dialog's; nothing here wrote it";
  EXPECT_EQ(link_->Text(IDC_EDIT_SERVER_ADDRESS), "203.0.113.10") << "message 4 was loaded";
}

TEST_F(ExchangeTest, SetStoresTheComposedTextsEachPlaceDeletedJustBeforeItsWrite) {
  Open();
  Load();
  link_->WithControls([](IConfigControls& f) { f.SetText(IDC_EDIT_GPRS_APN, "changed.apn"); });
  Run(SaveSettingsThread);
  EXPECT_EQ(link_->Text(IDC_EDIT_STATE), "OK");
  EXPECT_EQ(link_->Text(IDC_EDIT_PROCESS), "read message 4");
  for (int k = 1; k <= kMessageCount; ++k) EXPECT_EQ(StoredText(k), Composed(k)) << k;
  EXPECT_EQ(StoredText(3), "6000,changed.apn,tracker,samplepw,8.8.8.8,8.8.4.4,\r");
  const std::string received = tracker_->Received();
  EXPECT_LT(received.find("at+cmgr=1\r"), received.find("at+cmgd=2\r")) << "message 1 is done before place 2 is emptied";
  EXPECT_NE(received.find("at+cmgw=+1\r" + Composed(1) + "\x1A\r"), std::string::npos) << received;
}

TEST_F(ExchangeTest, AlteringModuleEndsTheSetAfterElevenMismatchesWithTheLaterMessagesIntact) {
  sim::TrackerOptions options;
  Open(options);
  Load();
  tracker_->SetStoreFault(sim::StoreFault::AltersText);
  Run(SaveSettingsThread);
  EXPECT_EQ(link_->Text(IDC_EDIT_STATE), "Write fail");
  const std::string received = tracker_->Received();
  int writes = 0;
  for (std::size_t at = received.find("at+cmgw=+1\r"); at != std::string::npos; at = received.find("at+cmgw=+1\r", at + 1)) ++writes;
  EXPECT_EQ(writes, 11);
  EXPECT_EQ(received.find("at+cmgw=+2"), std::string::npos);
  EXPECT_EQ(StoredText(1), "<empty>") << "the place of the message that failed was emptied";
  for (int k = 2; k <= kMessageCount; ++k) EXPECT_EQ(StoredText(k), sim::SampleSettingsMessages()[k - 1].text) << k;
}

// Message 2's write and read-back go unanswered; the rest are confirmed.
TEST_F(ExchangeTest, SetEndsOnOkOnlyWhenEveryMessageWasConfirmed) {
  SettingsTiming timing = QuickTiming();
  timing.beforeText = timing.beforeEnd = 300;  // room for the switches below on a loaded machine
  Open({}, timing);
  Load();
  auto set = platform::WorkerThread::Start([&] { return SaveSettingsThread(exchange_); });
  ASSERT_TRUE(tracker_->WaitForReceived("at+cmgw=+2\r", 20000));
  tracker_->SetStoreFault(sim::StoreFault::Silent);
  ASSERT_TRUE(tracker_->WaitForReceived("at+cmgd=3\r", 20000));
  tracker_->SetStoreFault(sim::StoreFault::None);
  ASSERT_TRUE(set->Wait(60000));
  EXPECT_EQ(link_->Text(IDC_EDIT_STATE), "Message 2 not confirmed") << "the last read-back was OK";
  EXPECT_EQ(StoredText(4), Composed(4));
}

// An OK that came while nobody waited must not answer the next command: a
// read-back that does not match is still found out.
TEST_F(ExchangeTest, ALateOkDoesNotSkipTheNextCheck) {
  sim::TrackerOptions options;
  options.store.fault = sim::StoreFault::LateOk;
  options.store.lateOkDelay = std::chrono::milliseconds(1500);
  SettingsTiming timing = QuickTiming();
  timing.answerWait = 300;
  Open(options, timing);
  link_->WithControls([](IConfigControls& f) { f.SetText(IDC_EDIT_SERVER_ADDRESS, "10.0.0.1"); });
  exchange_->Send("at+cmgd=2\r");
  EXPECT_EQ(exchange_->WaitForAnswer(timing.answerWait), platform::kWaitTimeout);
  exchange_->EndAnswer();
  platform::Sleep(1500 + 3 * timing.listenPoll);  // its OK has come and been read
  tracker_->SetStoreFault(sim::StoreFault::None);
  exchange_->Send("at+cmgr=4\r", 4);  // holds "203.0.113.10,\r"
  EXPECT_EQ(exchange_->WaitForAnswer(2000), platform::kEventSignalled + kMismatchEvent);
}

// 4095 bytes without a result line are dropped, so the listener goes on
// reading and a later answer is still taken.
TEST_F(ExchangeTest, AFullBufferWithoutAnAnswerIsDroppedAndReadingGoesOn) {
  sim::TrackerOptions options;
  options.store.fault = sim::StoreFault::LateOk;
  options.store.lateOkDelay = std::chrono::milliseconds(1500);
  Open(options);
  exchange_->Send("at+cmgd=1\r");  // its marked echo now, its OK later
  ASSERT_TRUE(tracker_->WaitForReceived("at+cmgd=1\r", 2000));
  tracker_->SendFromTracker(std::string(5000, 'x') + "\r\n");
  EXPECT_EQ(exchange_->WaitForAnswer(5000), platform::kEventSignalled + kOkEvent);
}

TEST_F(ExchangeTest, SetWithoutAPortEndsInTimeOuts) {
  SettingsTiming timing = QuickTiming();
  timing.answerWait = 20;
  exchange_ = std::make_shared<SettingsExchange>(link_, timing);
  listener_ = OpeningSequence(exchange_, PlainWait);
  EXPECT_EQ(listener_, nullptr) << "nothing to listen to";
  Run(SaveSettingsThread);
  EXPECT_EQ(link_->Text(IDC_EDIT_STATE), "Time Out !! Restart Setting.");
  EXPECT_EQ(link_->Text(IDC_EDIT_PROCESS), "read message 4");
}

}  // namespace
