#include "gps/nmea_parse.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/gps/nmea_lines.h"

namespace {

class NmeaParseTest : public ::testing::Test {
 protected:
  NmeaParseTest() {
    UseTimeZone("CST-8");  // UTC+8, no daylight saving
    clock_.tick = [this] { return tick_; };
    clock_.pause = [this](std::uint32_t ms) { pauses_.push_back(ms); };
  }
  void Rmc(const std::string& body) { Parse(gps::ParseRMC, body); }
  void Gsa(const std::string& body) { Parse(gps::ParseGSA, body); }
  void Gsv(const std::string& body) {
    const std::string line = Checksummed(body);
    gps::ParseGSV(gps_, line.data(), line.size());
  }
  gps::GPS_STATUS Status() const { return gps_.Snapshot(); }
  // Six satellites in view, PRNs 01 to 06.
  void SixInView() {
    Gsv("GPGSV,2,1,06,01,10,000,30,02,10,000,30,03,10,000,30,04,10,000,30");
    Gsv("GPGSV,2,2,06,05,10,000,30,06,10,000,30");
  }

  gps::SharedGpsStatus gps_;
  gps::GpsClock clock_;
  std::uint32_t tick_ = 0;
  std::vector<std::uint32_t> pauses_;

 private:
  template <typename Parser>
  void Parse(Parser parser, const std::string& body) {
    const std::string line = Checksummed(body);
    parser(gps_, line.data(), line.size(), clock_);
  }
};

const char* kTaipeiRmc = "GPRMC,083559.00,A,2503.6319,N,12135.5133,E,12.9,77.52,091008,,,A";

TEST_F(NmeaParseTest, RmcGivesLocalDateTimeCourseSpeedAndPosition) {
  Rmc(kTaipeiRmc);
  const gps::GPS_STATUS s = Status();
  EXPECT_STREQ(s.dateText, "2008/10/09");
  EXPECT_STREQ(s.timeText, "16:35:59");
  EXPECT_STREQ(s.courseText, "77.52");
  EXPECT_STREQ(s.speedText, "22 Km/hr");
  EXPECT_STREQ(s.latHemisphere, "N");
  EXPECT_STREQ(s.lonHemisphere, "E");
  EXPECT_STREQ(s.latText, "25`03.6319'");
  EXPECT_STREQ(s.lonText, "121`35.5133'");
  EXPECT_TRUE(s.rmcValid);
  EXPECT_FALSE(s.gsaValid);
  EXPECT_FALSE(s.gsvValid);
}

TEST_F(NmeaParseTest, SpeedInWholeKilometresWithItsPauses) {
  struct Case {
    const char* legend;
    const char* knots;
    const char* text;
    std::vector<std::uint32_t> pauses;
  };
  const Case cases[] = {
      {"standing", "0.9", "0 Km/hr", {}},
      {"exactly 100 km/h pauses once", "54.0", "100 Km/hr", {20}},
      {"above 100 km/h pauses twice", "55.0", "101 Km/hr", {20, 1000}},
      {"empty field", "", "0 Km/hr", {}},
      {"largest that fits", "539.0", "998 Km/hr", {20, 1000}},
      {"too long for the field, cut", "600", "1111 Km/h", {20, 1000}},
  };
  for (const Case& c : cases) {
    pauses_.clear();
    Rmc(std::string("GPRMC,083559.00,A,2503.6319,N,12135.5133,E,") + c.knots + ",77.52,091008,,,A");
    EXPECT_STREQ(Status().speedText, c.text) << c.legend;
    EXPECT_EQ(pauses_, c.pauses) << c.legend;
  }
}

TEST_F(NmeaParseTest, RmcWithoutPositionKeepsThePositionAndItsFlag) {
  Rmc("GPRMC,083559.00,V,,,,,3.0,,091008,,,N");
  gps::GPS_STATUS s = Status();
  EXPECT_STREQ(s.timeText, "16:35:59");
  EXPECT_STREQ(s.courseText, "0") << "empty course";
  EXPECT_STREQ(s.speedText, "5 Km/hr");
  EXPECT_STREQ(s.latText, "");
  EXPECT_FALSE(s.rmcValid);

  Rmc(kTaipeiRmc);
  Rmc("GPRMC,083600.00,A,,N,12135.5133,E,1.0,10.0,091008,,,A");  // latitude missing
  s = Status();
  EXPECT_STREQ(s.timeText, "16:36:00");
  EXPECT_STREQ(s.courseText, "10.0");
  EXPECT_STREQ(s.latText, "25`03.6319'") << "kept from before";
  EXPECT_TRUE(s.rmcValid) << "never cleared";
}

TEST_F(NmeaParseTest, DateAndTimeStayWhenTheyFormNoValidDate) {
  Rmc(kTaipeiRmc);
  const char* bad[] = {
      "GPRMC,083600.00,A,2503.6319,N,12135.5133,E,0.0,0.0,310208,,,A",  // 31 February
      "GPRMC,083600.00,A,2503.6319,N,12135.5133,E,0.0,0.0,,,,A",        // no date
      "GPRMC,,A,2503.6319,N,12135.5133,E,0.0,0.0,091008,,,A",           // no time
      "GPRMC,256000.00,A,2503.6319,N,12135.5133,E,0.0,0.0,091008,,,A",  // hour 25
      "GPRMC,0835,A,2503.6319,N,12135.5133,E,0.0,0.0,09,,,A",           // fields too short
  };
  for (const char* body : bad) {
    Rmc(body);
    EXPECT_STREQ(Status().dateText, "2008/10/09") << body;
    EXPECT_STREQ(Status().timeText, "16:35:59") << body;
  }
}

TEST_F(NmeaParseTest, PositionFractionIsPrintedAsAnIntegerOfFourDigits) {
  Rmc("GPRMC,083559.00,A,2503.63,S,00635.5,W,0.0,0.0,091008,,,A");
  const gps::GPS_STATUS s = Status();
  EXPECT_STREQ(s.latText, "25`03.0063'");
  EXPECT_STREQ(s.lonText, "006`35.0005'");
  EXPECT_STREQ(s.latHemisphere, "S");
  EXPECT_STREQ(s.lonHemisphere, "W");
}

TEST_F(NmeaParseTest, SignsAndLongNumbersArePrintedAsPrintfPrintsThem) {
  struct Case {
    const char* legend;
    const char* lat;
    const char* lon;
    const char* knots;
    const char* latText;
    const char* lonText;
    const char* speedText;
  };
  const Case cases[] = {
      {"negative degrees: the sign before the zeros", "-0103.5000", "-00206.2500", "-12.9", "-02`103.0000'",
       "-004`206.0000'", "-22 Km/hr"},
      {"negative fraction", "2503.-063", "12135.-5", "0.9", "25`03.-0063'", "121`35.-0005'", "0 Km/hr"},
      {"numbers longer than their texts, cut", "999999999", "99999999999", "539.0", "9900000`999999",
       "20474836`99999", "998 Km/hr"},
      {"a plus sign and a leading blank", "+2503.6319", " 12135.5133", "+54.0", "20`503.0000'", "120`135.0000'",
       "100 Km/hr"},
  };
  for (const Case& c : cases) {
    Rmc(std::string("GPRMC,083559.00,A,") + c.lat + ",N," + c.lon + ",E," + c.knots + ",77.52,091008,,,A");
    const gps::GPS_STATUS s = Status();
    EXPECT_STREQ(s.latText, c.latText) << c.legend;
    EXPECT_STREQ(s.lonText, c.lonText) << c.legend;
    EXPECT_STREQ(s.speedText, c.speedText) << c.legend;
  }
}

TEST_F(NmeaParseTest, GsaFixTexts) {
  struct Case {
    const char* field;
    const char* fix;
  } cases[] = {{"1", "No Fix"}, {"x", "No Fix"}, {"", "No Fix"}, {"2", "2D"}, {"3", "3D"}, {"3x", "3D"}};
  for (const Case& c : cases) {
    Gsa(std::string("GPGSA,A,") + c.field + ",,,,,,,,,,,,,2.5,1.3,2.1");
    const gps::GPS_STATUS s = Status();
    EXPECT_STREQ(s.fixText, c.fix) << "field '" << c.field << "'";
    EXPECT_STREQ(s.pdopText, "2.5");
    EXPECT_STREQ(s.hdopText, "1.3");
    EXPECT_TRUE(s.gsaValid);
  }
}

TEST_F(NmeaParseTest, TimeToFirstFixIsTakenOnceAtThreeKnownSatellites) {
  SixInView();
  gps_.Update([](gps::GPS_STATUS& s) { s.firstSentenceTick = 1000; });

  tick_ = 3000;
  Gsa("GPGSA,A,3,01,02,77,88,,,,,,,,,2.5,1.3,2.1");
  EXPECT_FALSE(Status().ttffKnown) << "two known, two unknown";

  tick_ = 5999;
  Gsa("GPGSA,A,3,01,02,77,06,,,,,,,,,2.5,1.3,2.1");
  gps::GPS_STATUS s = Status();
  EXPECT_TRUE(s.ttffKnown);
  EXPECT_STREQ(s.ttffText, "4 Sec") << "4999 ms, truncated";
  EXPECT_TRUE(s.sats[0].used);
  EXPECT_FALSE(s.sats[2].used);
  EXPECT_TRUE(s.sats[5].used);

  tick_ = 60000;
  Gsa("GPGSA,A,3,01,02,03,04,05,06,,,,,,,2.5,1.3,2.1");
  s = Status();
  EXPECT_STREQ(s.ttffText, "4 Sec") << "taken once";
  for (int i = 0; i < 6; ++i) EXPECT_TRUE(s.sats[i].used) << i;

  Gsa("GPGSA,A,3,03,,,,,,,,,,,,2.5,1.3,2.1");
  EXPECT_FALSE(Status().sats[0].used) << "use is cleared at every GSA";

  gps_.RestartFirstFixTiming();
  gps_.Update([](gps::GPS_STATUS& s) { s.firstSentenceTick = 0xFFFFF000; });
  tick_ = 0x00001000;  // the tick count wrapped
  Gsa("GPGSA,A,3,01,02,03,,,,,,,,,,2.5,1.3,2.1");
  s = Status();
  EXPECT_TRUE(s.ttffKnown);
  EXPECT_STREQ(s.ttffText, "8 Sec") << "8192 ms across the wrap";
}

TEST_F(NmeaParseTest, GsaLooksOnlyAtTheSatellitesInView) {
  Gsv("GPGSV,3,1,12,01,10,000,30,02,10,000,30,03,10,000,30,04,10,000,30");
  Gsv("GPGSV,3,2,12,05,10,000,30,06,10,000,30,07,10,000,30,08,10,000,30");
  Gsv("GPGSV,3,3,12,09,10,000,30,10,10,000,30,11,10,000,30,12,10,000,30");
  Gsv("GPGSV,1,1,03,01,10,000,30,02,10,000,30,03,10,000,30");  // slots 4 to 12 keep the older cycle's
  gps_.Update([](gps::GPS_STATUS& s) { s.firstSentenceTick = 1000; });
  tick_ = 3000;
  Gsa("GPGSA,A,3,04,05,06,,,,,,,,,,2.5,1.3,2.1");
  const gps::GPS_STATUS s = Status();
  EXPECT_FALSE(s.ttffKnown) << "the older cycle's satellites do not count";
  for (int i = 3; i < 6; ++i) EXPECT_FALSE(s.sats[i].used) << i;
}

TEST_F(NmeaParseTest, GsvSkyPositions) {
  struct Case {
    const char* elevation;
    const char* azimuth;
    int x, y;
  } cases[] = {
      {"90", "000", 93, 116}, {"90", "237", 93, 116}, {"00", "000", 93, 53},  {"00", "090", 156, 116},
      {"00", "180", 93, 178},  // not 179: the angle constant and the truncation
      {"00", "270", 30, 116}, {"45", "045", 115, 93}, {"", "", 93, 53},  // empty counts as 0
  };
  for (const Case& c : cases) {
    Gsv(std::string("GPGSV,1,1,01,07,") + c.elevation + "," + c.azimuth + ",40");
    const gps::SATELLITE_SLOT slot = Status().sats[0];
    EXPECT_EQ(slot.x, c.x) << c.elevation << "/" << c.azimuth;
    EXPECT_EQ(slot.y, c.y) << c.elevation << "/" << c.azimuth;
    EXPECT_STREQ(slot.prn, "07");
    EXPECT_EQ(slot.snr, 40);
  }
}

TEST_F(NmeaParseTest, GsvMessageNumbersChooseTheSlots) {
  SixInView();
  Gsv("GPGSV,3,2,09,21,10,000,,22,10,000,11,23,10,000,12,24,10,000,13");
  gps::GPS_STATUS s = Status();
  EXPECT_STREQ(s.sats[0].prn, "01") << "message 2 leaves slots 0 to 3";
  EXPECT_STREQ(s.sats[4].prn, "21");
  EXPECT_EQ(s.sats[4].snr, 0) << "empty SNR";
  EXPECT_STREQ(s.sats[7].prn, "24");
  EXPECT_EQ(s.satsInView, 9);

  Gsv("GPGSV,3,1,09,31,10,000,20");
  s = Status();
  EXPECT_STREQ(s.sats[0].prn, "31");
  for (int i = 1; i < gps::kSatelliteSlots; ++i) EXPECT_STREQ(s.sats[i].prn, "") << "message 1 empties slot " << i;

  Gsv("GPGSV,1,1,00");
  s = Status();
  EXPECT_EQ(s.satsInView, 0);
  EXPECT_TRUE(s.gsvValid);
  for (const gps::SATELLITE_SLOT& slot : s.sats) EXPECT_STREQ(slot.prn, "");
}

TEST_F(NmeaParseTest, GsvBeyondTheSlotsFillsNothingOutside) {
  Gsv("GPGSV,4,0,20,01,10,000,30");
  Gsv("GPGSV,4,4,20,02,10,000,30");
  gps::GPS_STATUS s = Status();
  for (const gps::SATELLITE_SLOT& slot : s.sats) EXPECT_STREQ(slot.prn, "") << "messages 0 and 4 have no slots";
  EXPECT_EQ(s.satsInView, 20);
  EXPECT_TRUE(s.gsvValid);

  // Message 3 with six satellites: the last two would lie beyond slot 11.
  Gsv("GPGSV,3,3,20,123,10,000,30,02,10,000,30,03,10,000,30,04,10,000,30,05,10,000,30,06,10,000,30");
  s = Status();
  EXPECT_STREQ(s.sats[8].prn, "12") << "three-character PRN cut to two";
  EXPECT_STREQ(s.sats[11].prn, "04");

  // satsInView of 20 is used as 12 when the GSA looks for its satellites.
  Gsa("GPGSA,A,3,04,12,,,,,,,,,,,1.0,1.0,1.0");
  s = Status();
  EXPECT_TRUE(s.sats[11].used);
  EXPECT_TRUE(s.sats[8].used);
}

TEST_F(NmeaParseTest, OverlongFieldsAreCutAndTheOthersStillRead) {
  const std::string longField(200, '7');
  Rmc("GPRMC,083559.00," + longField + ",2503.6319,N,12135.5133,E,12.9," + longField + ",091008,,,A");
  gps::GPS_STATUS s = Status();
  EXPECT_STREQ(s.courseText, "777777777") << "cut to the text's width";
  EXPECT_STREQ(s.speedText, "22 Km/hr");
  EXPECT_STREQ(s.latText, "25`03.6319'");
  EXPECT_STREQ(s.dateText, "2008/10/09");

  Gsa("GPGSA,A,3,01," + longField + ",,,,,,,,,,," + longField + ",1.3,2.1");
  s = Status();
  EXPECT_STREQ(s.pdopText, "777777777");
  EXPECT_STREQ(s.hdopText, "1.3");

  Gsv("GPGSV,1,1,01,05," + longField + ",000," + longField);
  EXPECT_STREQ(Status().sats[0].prn, "05") << "a huge elevation and SNR do not upset the position";
}

}  // namespace
