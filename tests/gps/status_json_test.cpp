#include "gps/status_json.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

namespace {

template <std::size_t N>
void Fill(char (&field)[N], const std::string& text) {
  ASSERT_LT(text.size(), N);
  std::memset(field, 'z', N);  // bytes past the NUL must not show
  std::memcpy(field, text.c_str(), text.size() + 1);
}

// Every text of the status set to `text` cut to its field.
gps::GPS_STATUS AllTexts(const std::string& text) {
  gps::GPS_STATUS s{};
  auto fill = [&](auto& field) { Fill(field, text.substr(0, sizeof field - 1)); };
  fill(s.dateText), fill(s.timeText), fill(s.courseText), fill(s.speedText), fill(s.fixText);
  fill(s.hdopText), fill(s.pdopText), fill(s.latHemisphere), fill(s.latText);
  fill(s.lonHemisphere), fill(s.lonText), fill(s.ttffText);
  for (gps::SATELLITE_SLOT& slot : s.sats) fill(slot.prn);
  return s;
}

QJsonObject Parse(std::string_view line) {
  EXPECT_TRUE(line.ends_with("}\n")) << line;
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(line.data(), static_cast<int>(line.size())), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  return doc.object();
}

// The texts come back byte for byte, each byte as the code point of its value.
void ExpectTexts(const QJsonObject& o, const gps::GPS_STATUS& s, const std::string& legend) {
  const auto same = [&](const char* key, const char* field, const QJsonObject& in) {
    EXPECT_EQ(in.value(key).toString(), QString::fromLatin1(field)) << legend << ": " << key;
  };
  same("dateText", s.dateText, o), same("timeText", s.timeText, o), same("courseText", s.courseText, o);
  same("speedText", s.speedText, o), same("fixText", s.fixText, o), same("hdopText", s.hdopText, o);
  same("pdopText", s.pdopText, o), same("latHemisphere", s.latHemisphere, o), same("latText", s.latText, o);
  same("lonHemisphere", s.lonHemisphere, o), same("lonText", s.lonText, o), same("ttffText", s.ttffText, o);
  const QJsonArray sats = o.value("sats").toArray();
  ASSERT_EQ(sats.size(), gps::kSatelliteSlots) << legend;
  for (int i = 0; i < gps::kSatelliteSlots; ++i) same("prn", s.sats[i].prn, sats[i].toObject());
}

TEST(StatusJsonWriter, ReusedWriterWritesEachLineAsAFreshOneWould) {
  struct Case {
    const char* legend;
    gps::GPS_STATUS status;
  };
  std::string allEscaped;
  for (int c = 1; c < 64; ++c) allEscaped += static_cast<char>(c % 2 ? c : 0x80 + c);  // controls and high bytes
  const Case cases[] = {
      {"all empty, the first line of a new writer", gps::GPS_STATUS{}},
      {"every text at its longest, every byte escaped: the line outgrows the buffer", AllTexts(allEscaped)},
      {"quotes and backslashes between plain runs", AllTexts("a\"b\\c\"\"d\\\\e f")},
      {"plain texts filling their fields", AllTexts(std::string(63, '7'))},
      {"all empty again, after longer lines", gps::GPS_STATUS{}},
  };
  gps::StatusJsonWriter reused;
  for (const Case& c : cases) {
    gps::StatusJsonWriter fresh;
    const std::string line(reused.Line("GPGSV", c.status));
    EXPECT_EQ(line, fresh.Line("GPGSV", c.status)) << c.legend;
    const QJsonObject o = Parse(line);
    EXPECT_EQ(o.value("sentence").toString(), "GPGSV") << c.legend;
    ExpectTexts(o, c.status, c.legend);
  }
}

TEST(StatusJsonWriter, NumbersAndFlagsAtEveryLength) {
  struct Case {
    const char* legend;
    std::int32_t value;
  };
  const Case cases[] = {
      {"zero", 0},
      {"one digit", 7},
      {"two digits", 10},
      {"three digits, the largest", 999},
      {"four digits", 1000},
      {"minus one", -1},
      {"least", std::numeric_limits<std::int32_t>::min()},
      {"greatest", std::numeric_limits<std::int32_t>::max()},
  };
  gps::StatusJsonWriter writer;
  for (const Case& c : cases) {
    gps::GPS_STATUS s{};
    s.satsInView = c.value;
    s.firstSentenceTick = static_cast<std::uint32_t>(c.value);
    s.gsaValid = c.value % 2 != 0;
    for (int i = 0; i < gps::kSatelliteSlots; ++i) {
      s.sats[i] = {"", i % 2 == 0, c.value, c.value, c.value};
    }
    const std::string line(writer.Line("GPGSA", s));
    const std::string v = std::to_string(c.value);
    EXPECT_NE(line.find(",\"satsInView\":" + v + ",\"ttffText\":"), std::string::npos) << c.legend << "\n" << line;
    EXPECT_NE(line.find(",\"firstSentenceTick\":" + std::to_string(static_cast<std::uint32_t>(c.value)) + ","),
              std::string::npos)
        << c.legend;
    const std::string gsa = s.gsaValid ? "true" : "false";
    EXPECT_NE(line.find(",\"gsaValid\":" + gsa + ",\"gsvValid\":false,"), std::string::npos) << c.legend;
    const std::string slot = "\"snr\":" + v + ",\"x\":" + v + ",\"y\":" + v + "}";
    EXPECT_NE(line.find("{\"prn\":\"\",\"used\":true," + slot + ",{\"prn\":\"\",\"used\":false," + slot),
              std::string::npos)
        << c.legend;
    EXPECT_TRUE(line.ends_with(slot + "]}\n")) << c.legend;
    Parse(line);
  }
}

}  // namespace
