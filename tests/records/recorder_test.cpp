#include "records/recorder.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace {

using records::FixKind;
using records::FixObservation;
using records::Recorder;
using records::UnitRecord;

// A recorder whose clock reads T1, T2, ... and whose sink keeps every record handed over.
struct RecorderFixture : testing::Test {
  std::vector<UnitRecord> written;
  int tick = 0;
  Recorder recorder{{"station-3", "Ana"},
                    [this](const UnitRecord& r) { written.push_back(r); },
                    [this] { return "T" + std::to_string(++tick); }};

  records::FirmwareUpdate Update(std::int32_t code) {
    records::FirmwareUpdate u;
    u.file = "/srv/fw/qz381.bin";
    u.size = 262144;
    u.sha256 = std::string(64, 'a');
    u.resultCode = code;
    u.resultText = code >= 0 ? "Update Succeed" : "Update Failed, Please Check COM Port or Device";
    u.seconds = 23.5;
    return u;
  }
};

TEST_F(RecorderFixture, BuildsTheWholeRecordOfASession) {
  recorder.SessionBegun("/dev/ttyUSB0", "usb-Prolific_USB-Serial-if00-port0");
  const std::string id = recorder.CurrentId();
  recorder.ImeiRead("354043051234567");
  recorder.LabelCompared("354043051234568", false);
  recorder.LabelCompared("354043051234567", true);
  recorder.IdentitySeen(records::IdentityText::GsmModule, "SIEMENS TC35");
  recorder.IdentitySeen(records::IdentityText::Firmware, "FW:QZ381 V2.05 261001");
  recorder.IdentitySeen(records::IdentityText::GpsVersion, "GSW3.2.4");
  recorder.IdentitySeen(records::IdentityText::GpsVersion2, "AXN_1.30");
  recorder.ReceiverSeen(records::ReceiverKind::MediaTek);
  recorder.FixObserved({std::nullopt, FixKind::None, 0, 0});
  recorder.FixObserved({std::nullopt, FixKind::TwoD, 4, 30});
  recorder.FixObserved({35, FixKind::ThreeD, 7, 42});
  recorder.FixObserved({std::nullopt, FixKind::TwoD, 5, 20});  // worse afterwards: the best stays
  recorder.ReportCounts(2, 1);
  recorder.ColdStarted();
  records::SettingsExchange set;
  set.kind = records::kSettingsSet;
  set.ok = true;
  set.result = "OK";
  set.messages = {"1,3,30,\r", "5551234,,,,,,,\r", "80,internet,gprs,s3cret,,,\r", "host.example,\r"};
  recorder.SettingsExchanged(set);

  // The Set writes the record so far; the end writes it whole, under the same id.
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].id, id);
  EXPECT_EQ(written[0].endedAt, "");
  recorder.SessionEnded(session::EndReason::User);
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(recorder.CurrentId(), "");

  UnitRecord expected;
  expected.id = id;
  expected.startedAt = "T1";
  expected.endedAt = "T6";
  expected.endReason = records::kEndStop;
  expected.station = "station-3";
  expected.operatorName = "Ana";
  expected.port = "/dev/ttyUSB0";
  expected.portById = "usb-Prolific_USB-Serial-if00-port0";
  expected.imei = "354043051234567";
  expected.labels = {{"T2", "354043051234568", false}, {"T3", "354043051234567", true}};
  expected.moduleIdentity = "SIEMENS TC35";
  expected.firmwareVersion = "FW:QZ381 V2.05 261001";
  expected.gpsVersion = "GSW3.2.4";
  expected.gpsVersion2 = "AXN_1.30";
  expected.receiverKind = "MediaTek";
  expected.ttffSeconds = 35;
  expected.bestFix = records::kFix3D;
  expected.satellitesUsed = 7;
  expected.highestSnr = 42;
  expected.keyCount = 2;
  expected.vibrationCount = 1;
  expected.coldStarts = {"T4"};
  set.at = "T5";
  set.messages[2] = "80,internet,gprs,***,,,\r";
  expected.settings = {set};
  expected.verdict = records::kPass;
  EXPECT_EQ(written[1], expected);
}

// Each way a session can end is its record's end reason, in the record's own words.
TEST_F(RecorderFixture, EachEndIsItsReasonsText) {
  const std::pair<session::EndReason, std::string> ends[] = {
      {session::EndReason::User, "stop"},          {session::EndReason::WindowClosed, "close"},
      {session::EndReason::PortLost, "port lost"}, {session::EndReason::Signal, "signal"},
      {session::EndReason::TimeOut, "timed out"},
  };
  for (const auto& [end, text] : ends) {
    recorder.SessionBegun("/dev/ttyUSB0", "");
    recorder.SessionEnded(end);
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(written.back().endReason, text);
  }
}

TEST(Verdict, PassOnlyWhenTheLastLabelMatchedAndNothingFailed) {
  struct Case {
    const char* legend;
    std::vector<bool> labels;
    std::vector<std::int32_t> updateCodes;
    std::vector<bool> settingsOk;
    const char* verdict;
  };
  const Case cases[] = {
      {"no label compared", {}, {}, {}, records::kFail},
      {"label matched", {true}, {}, {}, records::kPass},
      {"a wrong label first, then the right one", {false, true}, {}, {}, records::kPass},
      {"the last label wrong", {true, false}, {}, {}, records::kFail},
      {"an update that succeeded (a count)", {true}, {262144}, {}, records::kPass},
      {"an update that failed", {true}, {0, -200}, {}, records::kFail},
      {"a settings exchange that failed", {true}, {}, {true, false}, records::kFail},
  };
  for (const Case& c : cases) {
    UnitRecord r;
    for (bool matched : c.labels) r.labels.push_back({"", "354043051234567", matched});
    for (std::int32_t code : c.updateCodes) r.updates.push_back({"", "f.bin", 1, "", code, "", 1});
    for (bool ok : c.settingsOk) r.settings.push_back({"", records::kSettingsSet, ok, ok ? "OK" : "Write fail", {}});
    EXPECT_EQ(records::Verdict(r), c.verdict) << c.legend;
  }
}

TEST_F(RecorderFixture, UpdatesOutsideASessionJoinTheLastUnitOnTheirPort) {
  recorder.SessionBegun("/dev/ttyUSB0", "");
  recorder.ImeiRead("354043051234567");
  recorder.LabelCompared("354043051234567", true);
  recorder.SessionEnded(session::EndReason::WindowClosed);
  const std::string unit = written.back().id;
  EXPECT_EQ(written.back().verdict, records::kPass);

  recorder.FirmwareUpdated("/dev/ttyUSB0", Update(-200));
  ASSERT_EQ(written.size(), 2u);
  EXPECT_EQ(written.back().id, unit);
  ASSERT_EQ(written.back().updates.size(), 1u);
  EXPECT_EQ(written.back().updates[0].at, "T4");
  EXPECT_EQ(written.back().verdict, records::kFail);  // the failed update fails the unit
  EXPECT_EQ(written.back().endReason, records::kEndClose);

  // Another port: a record of its own, which a later update there joins.
  recorder.FirmwareUpdated("/dev/ttyUSB1", Update(0));
  const UnitRecord other = written.back();
  EXPECT_NE(other.id, unit);
  EXPECT_EQ(other.port, "/dev/ttyUSB1");
  EXPECT_EQ(other.endReason, records::kEndNoSession);
  EXPECT_EQ(other.imei, "");
  EXPECT_EQ(other.verdict, records::kFail);  // no label matched
  recorder.FirmwareUpdated("/dev/ttyUSB1", Update(0));
  EXPECT_EQ(written.back().id, other.id);
  EXPECT_EQ(written.back().updates.size(), 2u);

  // Once the unit is gone, an update no longer belongs to its record.
  recorder.ForgetLastSession();
  recorder.FirmwareUpdated("/dev/ttyUSB1", Update(0));
  EXPECT_NE(written.back().id, other.id);
}

TEST_F(RecorderFixture, WithoutASessionOnlyUpdatesAndExchangesWrite) {
  recorder.ImeiRead("354043051234567");
  recorder.LabelCompared("354043051234567", true);
  recorder.FixObserved({10, FixKind::ThreeD, 8, 40});
  recorder.ColdStarted();
  recorder.SessionEnded(session::EndReason::User);
  EXPECT_TRUE(written.empty());
  EXPECT_EQ(recorder.CurrentId(), "");

  // A session begun while one is open ends that one first.
  recorder.SessionBegun("/dev/ttyUSB0", "");
  const std::string first = recorder.CurrentId();
  recorder.SessionBegun("/dev/ttyUSB0", "");
  ASSERT_EQ(written.size(), 1u);
  EXPECT_EQ(written[0].id, first);
  EXPECT_EQ(written[0].endReason, records::kEndStop);
  EXPECT_NE(recorder.CurrentId(), first);
}

TEST(RecordId, RandomUuidsThatDoNotRepeat) {
  std::set<std::string> ids;
  for (int i = 0; i < 10000; ++i) {
    const std::string id = records::NewRecordId();
    ASSERT_EQ(id.size(), 36u);
    ASSERT_EQ(id[14], '4') << id;  // version 4: random
    ids.insert(id);
  }
  EXPECT_EQ(ids.size(), 10000u);
}

}  // namespace
