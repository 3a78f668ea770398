// The exchange with the simulated tracker's message store, without a window:
// the opening, Load and Set run on values over a real pseudo-terminal, as a
// headless caller runs them.
#include "settings/message_store_exchange.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

#include "platform/tick.h"
#include "res/resource_ids.h"
#include "serial/com_port.h"
#include "settings/choice_lists.h"
#include "sim/sample_settings.h"
#include "sim/sim_tracker.h"
#include "tests/settings/quick_timing.h"
#include "tests/settings/shown_texts.h"

namespace {

class ExchangeTest : public ::testing::Test {
 protected:
  void TearDown() override {
    if (exchange_) {
      EXPECT_TRUE(exchange_->Close());
    }
    exchange_ = nullptr;
  }

  // A tracker holding the sample settings, and the exchange opened on it.
  void Open(sim::TrackerOptions options = {}, settings::SettingsTiming timing = QuickTiming(), bool gpsOn = false) {
    tracker_ = std::make_unique<sim::SimTracker>(options);
    ASSERT_TRUE(tracker_->PutMessages(sim::SampleSettingsMessages()));
    ASSERT_TRUE(tracker_->Start());
    port_ = serial::OpenComPort(tracker_->DevicePath().c_str(), 115200);
    ASSERT_TRUE(port_);
    if (gpsOn) port_->Write("qz+gpson\r");
    shown_ = std::make_unique<ShownTextsRecord>();
    exchange_ = settings::MessageStoreExchange::Create(port_, timing, shown_->Observer());
    opening_ = exchange_->Open();
    tracker_->ClearReceived();
  }

  std::string StoredText(int index) {
    for (const sim::StoredMessage& m : tracker_->StoredMessages()) {
      if (m.index == index) return m.text;
    }
    return "<empty>";
  }
  // How many times the tool sent the text since the opening.
  int TimesSent(const std::string& text) {
    const std::string received = tracker_->Received();
    int times = 0;
    for (std::size_t at = received.find(text); at != std::string::npos; at = received.find(text, at + 1)) ++times;
    return times;
  }

  std::unique_ptr<sim::SimTracker> tracker_;
  platform::PortHandle port_;
  std::unique_ptr<ShownTextsRecord> shown_;
  std::shared_ptr<settings::MessageStoreExchange> exchange_;
  settings::OpeningOutcome opening_;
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
    EXPECT_EQ(opening_.firmware, c.firmware);
    EXPECT_EQ(opening_.imei, c.imei);
    EXPECT_EQ(opening_.state, c.state);
    EXPECT_EQ(shown_->All(), (std::vector<std::string>{std::string("Fiemware Version : ") + c.firmware,
                                                        std::string("IMEI Code : ") + c.imei,
                                                        std::string("State : ") + c.state}));
    TearDown();
  }
}

TEST_F(ExchangeTest, LoadFillsTheValuesFromTheStore) {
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
    const settings::SettingsOutcome loaded = exchange_->Load();
    EXPECT_TRUE(loaded.ok);
    EXPECT_EQ(loaded.state, "OK");
    EXPECT_EQ(shown_->Last(settings::ShownField::State), "OK");
    for (int k = 1; k <= settings::kMessageCount; ++k) EXPECT_EQ(loaded.messages[k - 1], StoredText(k)) << k;
    EXPECT_EQ(loaded.values.userName, "Bench QZ381");
    EXPECT_EQ(settings::RowOfValues(*settings::FindChoiceList(res::IDC_COMBO_REPORT_MODE), loaded.values), 7) << "mode 22";
    TearDown();
  }
}

TEST_F(ExchangeTest, LoadNamesAMessageMissingFromTheStore) {
  Open();
  tracker_->PutMessages({{.index = 3, .address = "+9", .text = "other,\r"}});  // place 3 holds no settings
  settings::SettingsValues start = settings::LoadStartValues();
  start.gprsApn = "typed";
  const settings::SettingsOutcome loaded = exchange_->Load(start);
  EXPECT_FALSE(loaded.ok);
  EXPECT_EQ(loaded.state, "Message 3 not found");
  EXPECT_EQ(loaded.values.gprsPort, "5000") << "message 3 keeps the values Load started from";
  EXPECT_EQ(loaded.values.gprsApn, "typed");
  EXPECT_EQ(loaded.values.gprsServerAddress, "203.0.113.10") << "message 4 was loaded";
}

TEST_F(ExchangeTest, SetStoresTheComposedTextsEachPlaceDeletedJustBeforeItsWrite) {
  Open();
  settings::SettingsValues values = exchange_->Load().values;
  values.gprsApn = "changed.apn";
  const settings::SettingsOutcome set = exchange_->Set(values);
  EXPECT_TRUE(set.ok);
  EXPECT_EQ(set.state, "OK");
  EXPECT_EQ(shown_->Last(settings::ShownField::Process), "read message 4");
  for (int k = 1; k <= settings::kMessageCount; ++k) EXPECT_EQ(StoredText(k), settings::MessageText(values, k)) << k;
  EXPECT_EQ(set.messages, (std::array<std::string, 4>{StoredText(1), StoredText(2), StoredText(3), StoredText(4)}));
  EXPECT_EQ(StoredText(3), "6000,changed.apn,tracker,samplepw,8.8.8.8,8.8.4.4,\r");
  const std::string received = tracker_->Received();
  EXPECT_LT(received.find("at+cmgr=1\r"), received.find("at+cmgd=2\r")) << "message 1 is done before place 2 is emptied";
  EXPECT_NE(received.find("at+cmgw=+1\r" + settings::MessageText(values, 1) + "\x1A\r"), std::string::npos) << received;
}

TEST_F(ExchangeTest, AlteringModuleEndsTheSetAfterElevenMismatchesWithTheLaterMessagesIntact) {
  Open();
  const settings::SettingsValues values = exchange_->Load().values;
  tracker_->SetStoreFault(sim::StoreFault::AltersText);
  const settings::SettingsOutcome set = exchange_->Set(values);
  EXPECT_FALSE(set.ok);
  EXPECT_EQ(set.state, "Write fail");
  EXPECT_EQ(TimesSent("at+cmgw=+1\r"), 11);
  EXPECT_EQ(TimesSent("at+cmgw=+2"), 0);
  EXPECT_EQ(StoredText(1), "<empty>") << "the place of the message that failed was emptied";
  for (int k = 2; k <= settings::kMessageCount; ++k) EXPECT_EQ(StoredText(k), sim::SampleSettingsMessages()[k - 1].text) << k;
}

// Message 2's write and read-back go unanswered; the rest are confirmed.
TEST_F(ExchangeTest, SetEndsOnOkOnlyWhenEveryMessageWasConfirmed) {
  settings::SettingsTiming timing = QuickTiming();
  timing.beforeText = timing.beforeEnd = 300;  // room for the switches below on a loaded machine
  Open({}, timing);
  const settings::SettingsValues values = exchange_->Load().values;
  settings::SettingsOutcome set;
  auto worker = platform::WorkerThread::Start([&] {
    set = exchange_->Set(values);
    return 1u;
  });
  ASSERT_TRUE(tracker_->WaitForReceived("at+cmgw=+2\r", 20000));
  tracker_->SetStoreFault(sim::StoreFault::Silent);
  ASSERT_TRUE(tracker_->WaitForReceived("at+cmgd=3\r", 20000));
  tracker_->SetStoreFault(sim::StoreFault::None);
  ASSERT_TRUE(worker->Wait(60000));
  EXPECT_FALSE(set.ok);
  EXPECT_EQ(set.state, "Message 2 not confirmed") << "the last read-back was OK";
  EXPECT_EQ(StoredText(4), settings::MessageText(values, 4));
}

TEST_F(ExchangeTest, ValuesASetRefusesAreNotSent) {
  Open();
  settings::SettingsValues values = exchange_->Load().values;
  values.gprsApn = "inter,net";
  const settings::SettingsOutcome set = exchange_->Set(values);
  EXPECT_TRUE(set.refused);
  EXPECT_FALSE(set.ok);
  EXPECT_EQ(set.state, "Invalid character in GPRS apn");
  EXPECT_EQ(TimesSent("at+cmgd"), 0);
}

// An OK that came while nobody waited must not answer the next command: a
// read-back that does not match is still found out.
TEST_F(ExchangeTest, ALateOkDoesNotSkipTheNextCheck) {
  sim::TrackerOptions options;
  options.store.fault = sim::StoreFault::LateOk;
  options.store.lateOkDelay = std::chrono::milliseconds(1500);
  settings::SettingsTiming timing = QuickTiming();
  timing.answerWait = 300;
  Open(options, timing);
  exchange_->Send("at+cmgd=2\r");
  EXPECT_EQ(exchange_->WaitForAnswer(timing.answerWait), platform::kWaitTimeout);
  exchange_->EndAnswer();
  platform::Sleep(1500 + 3 * timing.listenPoll);  // its OK has come and been read
  tracker_->SetStoreFault(sim::StoreFault::None);
  // Place 4 holds "203.0.113.10,\r".
  exchange_->Send("at+cmgr=4\r", settings::ExpectedAnswer(settings::ExpectedAnswer::Check::ReadBack, 4, "10.0.0.1,\r"));
  EXPECT_EQ(exchange_->WaitForAnswer(2000), platform::kEventSignalled + settings::kMismatchEvent);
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
  EXPECT_EQ(exchange_->WaitForAnswer(5000), platform::kEventSignalled + settings::kOkEvent);
  tracker_->SendFromTracker("OK\r\n");
  EXPECT_EQ(exchange_->WaitForAnswer(1000), platform::kWaitTimeout) << "what follows the answer answers nothing";
}

TEST_F(ExchangeTest, SetWithoutAPortEndsInTimeOuts) {
  settings::SettingsTiming timing = QuickTiming();
  timing.answerWait = 20;
  shown_ = std::make_unique<ShownTextsRecord>();
  exchange_ = settings::MessageStoreExchange::Create(nullptr, timing, shown_->Observer());
  opening_ = exchange_->Open();
  EXPECT_EQ(shown_->All(), std::vector<std::string>{}) << "nothing to ask";
  settings::SettingsValues values = settings::LoadStartValues();
  const settings::SettingsOutcome set = exchange_->Set(values);
  EXPECT_EQ(set.state, "Time Out !! Restart Setting.");
  EXPECT_EQ(shown_->Last(settings::ShownField::Process), "read message 4");
  EXPECT_EQ(exchange_->Load(values).state, "Time Out !! Restart Setting.") << "Load sends nothing and keeps State";
}

// A cable pulled before the dialog opens ends its opening at once.
TEST_F(ExchangeTest, ALostPortEndsTheOpeningAtOnce) {
  tracker_ = std::make_unique<sim::SimTracker>();
  ASSERT_TRUE(tracker_->Start());
  port_ = serial::OpenComPort(tracker_->DevicePath().c_str(), 115200);
  ASSERT_TRUE(port_);
  tracker_->Unplug();
  shown_ = std::make_unique<ShownTextsRecord>();
  exchange_ = settings::MessageStoreExchange::Create(port_, QuickTiming(), shown_->Observer());
  const auto start = std::chrono::steady_clock::now();
  opening_ = exchange_->Open();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(1500)) << "not after its waits";
  EXPECT_TRUE(opening_.portLost);
  EXPECT_EQ(opening_.state, "Port lost");
  EXPECT_EQ(shown_->Last(settings::ShownField::State), "Port lost");
}

// Answers that come late, out of order, with every header field, and stored
// texts that look like answers: each answer is taken from its own command,
// so a Set confirms every message at the first try and a Load reads back
// what it stored.
TEST_F(ExchangeTest, SetAndLoadTakeEachAnswerFromItsOwnCommand) {
  settings::SettingsTiming timing = QuickTiming();
  timing.answerWait = 1000;
  timing.afterWrite = timing.afterRead = 100;
  using namespace std::chrono_literals;
  struct Case {
    const char* legend;
    sim::StoreFault fault;
    std::chrono::milliseconds lateBy;
    bool detailedHeaders;
    const char* serverAddress;
  } cases[] = {
      {"each write answered after its wait, in the pause before the read", sim::StoreFault::LateWrite, 1050ms, false,
       "203.0.113.10"},
      {"each write answered after the read was sent, the module busy till then", sim::StoreFault::LateWrite, 1200ms,
       false, "203.0.113.10"},
      {"each write answered late, the read's answer coming first", sim::StoreFault::LateWriteOvertaken, 1200ms, false,
       "203.0.113.10"},
      {"headers with every field", sim::StoreFault::None, 0ms, true, "203.0.113.10"},
      {"a text that begins with the IMEI query", sim::StoreFault::None, 0ms, false, "at+gsn.example"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    sim::TrackerOptions options;
    options.store.detailedHeaders = c.detailedHeaders;
    options.store.lateWriteDelay = c.lateBy;
    Open(options, timing);
    // A stored text "ERROR" beyond the four settings messages.
    ASSERT_TRUE(tracker_->PutMessages({{.index = 5, .address = "+15550100009", .text = "ERROR"}}));
    settings::SettingsValues values = exchange_->Load().values;
    values.gprsServerAddress = c.serverAddress;
    values.userName = "Line 3";
    tracker_->SetStoreFault(c.fault);
    const settings::SettingsOutcome set = exchange_->Set(values);
    EXPECT_TRUE(set.ok) << set.state;
    EXPECT_EQ(set.state, "OK");
    for (int k = 1; k <= settings::kMessageCount; ++k) {
      EXPECT_EQ(TimesSent("at+cmgw=+" + std::to_string(k) + "\r"), 1) << "message " << k << " written once";
      EXPECT_EQ(StoredText(k), settings::MessageText(values, k)) << k;
    }
    tracker_->SetStoreFault(sim::StoreFault::None);
    platform::Sleep(static_cast<std::uint32_t>(c.lateBy.count()));  // the last late answer is out
    const settings::SettingsOutcome loaded = exchange_->Load();
    EXPECT_TRUE(loaded.ok) << loaded.state;
    EXPECT_EQ(loaded.values, values);
    TearDown();
  }
}

// A cable pulled during a Set or a Load ends it at once, long before its wait
// would have run out; the exchange sends nothing more.
TEST_F(ExchangeTest, ALostPortEndsSetAndLoadAtOnce) {
  settings::SettingsTiming timing = QuickTiming();
  timing.answerWait = 5000;
  timing.beforeEnd = 1000;
  struct Case {
    const char* legend;
    settings::SettingsOutcome::Command command;
    const char* pullAfter;  // the command the tracker received last
    sim::StoreFault fault;
  } cases[] = {
      {"a Set, between a message's text and its end", settings::SettingsOutcome::Command::Set, "at+cmgw=+2\r",
       sim::StoreFault::None},
      {"a Set, waiting for an answer", settings::SettingsOutcome::Command::Set, "at+cmgd=1\r", sim::StoreFault::Silent},
      {"a Load, waiting for the listing", settings::SettingsOutcome::Command::Load, "at+cmgl=all\r", sim::StoreFault::Silent},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    Open({}, timing);
    const settings::SettingsValues values = exchange_->Load().values;
    tracker_->ClearReceived();
    tracker_->SetStoreFault(c.fault);
    settings::SettingsOutcome outcome;
    auto worker = platform::WorkerThread::Start([&] {
      outcome = c.command == settings::SettingsOutcome::Command::Set ? exchange_->Set(values) : exchange_->Load();
      return 1u;
    });
    ASSERT_TRUE(tracker_->WaitForReceived(c.pullAfter, 20000));
    const auto pulled = std::chrono::steady_clock::now();
    tracker_->Unplug();
    ASSERT_TRUE(worker->Wait(20000));
    EXPECT_LT(std::chrono::steady_clock::now() - pulled, std::chrono::milliseconds(2500)) << "not a wait's end";
    EXPECT_TRUE(outcome.portLost);
    EXPECT_FALSE(outcome.ok);
    EXPECT_EQ(outcome.state, "Port lost");
    EXPECT_EQ(shown_->Last(settings::ShownField::State), "Port lost");
    const auto again = std::chrono::steady_clock::now();
    EXPECT_EQ(exchange_->Set(values).state, "Port lost") << "a later Set ends at once too";
    EXPECT_LT(std::chrono::steady_clock::now() - again, std::chrono::milliseconds(1000));
    TearDown();
  }
}

}  // namespace
