// What a device session leaves in its unit's record, and the lines the
// records add to the session log.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>

#include "records/sql_store.h"
#include "res/resource_ids.h"
#include "tests/records/sample_records.h"
#include "tests/session/recorded_session.h"
#include "tests/support/qt_test_env.h"

namespace {

constexpr char kImei[] = "354043051234567";
constexpr char kCheckDigitLine[] = "label check digit wrong: misread?";

void Settle(int milliseconds) {
  WaitUntil([] { return false; }, milliseconds);
}

// Everything the session sees reaches its record: the port, the IMEI, the
// label compared, the module's identity from the device check, the firmware
// text the tracker answers, the receiver and its fix, the counts; Stop writes it.
TEST_F(RecordedSessionTest, SessionLeavesItsUnitsRecord) {
  sim::TrackerOptions options;
  options.gps.period = std::chrono::milliseconds(250);
  OpenRecorded(options);
  StartSession();
  scanner_->Scan(kImei);
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  tracker_->SendKeyReport();
  tracker_->SendVibrationReport();
  ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_EDIT_VIB_COUNT) == "1" && Text(res::IDC_EDIT_KEY_COUNT) == "1"; }, 5000));
  Click(res::IDC_BTN_FIRMWARE_VER);
  ASSERT_TRUE(LogHas("FW:QZ381 V2.05 261001"));
  Click(res::IDC_BTN_GPS_ON);
  ASSERT_TRUE(LogHas("$GPGSA,A,3", 15000)) << "a 3D fix";
  ASSERT_TRUE(WaitUntil([&] { return Session().m_gps.Snapshot().ttffKnown; }, 10000));
  Settle(600);  // a whole second of sentences with the fix
  EXPECT_EQ(Stored().size(), 0u) << "nothing is written while the session runs";
  Click(res::IDC_BTN_START);

  const records::UnitRecord r = Only();
  EXPECT_EQ(r.port, tracker_->DevicePath());
  EXPECT_EQ(r.portById, "") << "a simulated tracker has no stable name";
  EXPECT_EQ(r.station, "bench-1");
  EXPECT_EQ(r.operatorName, "Ann");
  EXPECT_EQ(r.imei, kImei);
  ASSERT_EQ(r.labels.size(), 1u);
  EXPECT_EQ(r.labels[0].label, kImei);
  EXPECT_TRUE(r.labels[0].matched);
  EXPECT_EQ(r.moduleIdentity, "SIEMENS\r\nMC55i\r\nREVISION 03.02");
  EXPECT_EQ(r.firmwareVersion, "FW:QZ381 V2.05 261001");
  EXPECT_EQ(r.receiverKind, "MediaTek");
  EXPECT_TRUE(r.ttffSeconds.has_value());
  EXPECT_EQ(r.bestFix, records::kFix3D);
  EXPECT_EQ(r.satellitesUsed, 4);
  EXPECT_EQ(r.highestSnr, 45);
  EXPECT_EQ(r.keyCount, 1);
  EXPECT_EQ(r.vibrationCount, 1);
  EXPECT_EQ(r.endReason, records::kEndStop);
  EXPECT_FALSE(r.endedAt.empty());
  EXPECT_EQ(r.verdict, records::kPass);
}

TEST_F(RecordedSessionTest, EachWayASessionEndsIsItsEndReason) {
  const struct {
    const char* legend;
    std::function<void()> end;
    const char* reason;
  } cases[] = {
      {"Stop", [&] { Click(res::IDC_BTN_START); }, records::kEndStop},
      {"the window closes during the session", [&] { dialog_.reset(); }, records::kEndClose},
      {"the cable is pulled",
       [&] {
         tracker_->Unplug();
         ASSERT_TRUE(WaitUntil([&] { return Text(res::IDC_BTN_START) == "Start"; }, 5000));
       },
       records::kEndPortLost},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    TearDown();
    OpenRecorded({}, folder_ / ("records-" + std::to_string(++run) + ".sqlite"));
    StartSession();
    c.end();
    const records::UnitRecord r = Only();
    EXPECT_EQ(r.endReason, c.reason);
    EXPECT_EQ(r.imei, kImei);
    EXPECT_EQ(r.verdict, records::kFail) << "no label was compared";
  }
}

// The comparison itself stays exact; a 15-digit text whose Luhn digit is
// wrong adds one red line after it.
TEST_F(RecordedSessionTest, WrongCheckDigitAddsOneRedLine) {
  const struct {
    const char* legend;
    const char* trackerImei;
    const char* label;
    const char* comparison;
    bool line;
  } cases[] = {
      {"label and IMEI carry their right check digit", kImei, kImei, "CORRECT !!!", false},
      {"a misread label", kImei, "354043051234568", "ERROR !!!", true},
      {"a label of 14 digits carries no check digit", kImei, "35404305123456", "ERROR !!!", false},
      {"a label with a letter carries none", kImei, "35404305123456A", "ERROR !!!", false},
      {"the tracker's IMEI is wrong, the label its copy", "354043051234568", "354043051234568", "CORRECT !!!", true},
  };
  int run = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    TearDown();
    sim::TrackerOptions options;
    options.identity.imei = c.trackerImei;
    OpenRecorded(options, folder_ / ("records-" + std::to_string(++run) + ".sqlite"));
    StartSession();
    scanner_->Scan(c.label);
    ASSERT_TRUE(LogHas(c.comparison));
    Settle(300);
    const std::vector<std::string> lines = ColouredLog();
    EXPECT_EQ(Log().count(kCheckDigitLine), c.line ? 1 : 0) << Log().toStdString();
    if (c.line) {
      EXPECT_EQ(lines.back(), std::string(kCheckDigitLine) + "|#ff0000");
    }
    Click(res::IDC_BTN_START);
    ASSERT_EQ(Only().labels.size(), 1u);
    EXPECT_EQ(Only().labels[0].matched, std::string(c.comparison) == "CORRECT !!!");
  }
}

// The first match of a session asks whether the IMEI passed before: once,
// in red, with the time and station of the latest pass.
TEST_F(RecordedSessionTest, MatchedImeiThatPassedBeforeIsToldOnce) {
  setenv("TZ", "UTC", 1);
  tzset();
  OpenRecorded();
  records::UnitRecord earlier = SampleRecord(2, "station-3");
  earlier.imei = kImei;
  earlier.startedAt = "2026-12-01T10:02:00Z";
  earlier.verdict = records::kPass;
  records_.service->Write(earlier);
  StartSession();
  scanner_->Scan(kImei);
  const std::string told = "IMEI 354043051234567 passed before: 2026-12-01 10:02 on station-3";
  ASSERT_TRUE(LogHas(QString::fromStdString(told))) << Log().toStdString();
  EXPECT_EQ(ColouredLog().back(), told + "|#ff0000");
  scanner_->Scan(kImei);
  ASSERT_TRUE(WaitUntil([&] { return Log().count("CORRECT !!!") == 2; }, 5000));
  Settle(500);
  EXPECT_EQ(Log().count("passed before"), 1) << "once a session";

  Click(res::IDC_BTN_START);  // this session passed too; the next one is told of it
  StartSession();
  scanner_->Scan(kImei);
  ASSERT_TRUE(WaitUntil([&] { return Log().count("passed before") == 2; }, 5000)) << Log().toStdString();
  EXPECT_TRUE(Log().contains(" on bench-1")) << Log().toStdString();
}

TEST_F(RecordedSessionTest, UnmatchedOrNeverPassedImeiIsToldNothing) {
  OpenRecorded();
  records::UnitRecord failed = SampleRecord(2, "station-3");
  failed.imei = kImei;
  failed.verdict = records::kFail;
  records_.service->Write(failed);
  StartSession();
  scanner_->Scan("354043051234575");  // another unit's label
  ASSERT_TRUE(LogHas("ERROR !!!"));
  scanner_->Scan(kImei);
  ASSERT_TRUE(LogHas("CORRECT !!!"));
  Settle(800);
  EXPECT_FALSE(Log().contains("passed before")) << Log().toStdString();
}

// A store that cannot be written is one red line, however many records fail.
TEST_F(RecordedSessionTest, StoreThatFailsIsOneRedLine) {
  OpenRecorded({}, "/proc/qz-no-such-folder/records.sqlite");
  ASSERT_TRUE(LogHas("Records: ")) << Log().toStdString();
  for (int session = 0; session < 2; ++session) {
    StartSession();
    Click(res::IDC_BTN_START);
  }
  Settle(500);
  EXPECT_EQ(Log().count("Records: "), 1) << Log().toStdString();
  const std::vector<std::string> lines = ColouredLog();
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const std::string& line) {
    return line.starts_with("Records: ") && line.ends_with("|#ff0000");
  })) << Log().toStdString();
}

}  // namespace
