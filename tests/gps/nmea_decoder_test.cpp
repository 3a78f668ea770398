#include "gps/nmea_decoder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/gps/nmea_lines.h"

namespace {

std::string CapturePath(const std::string& name) { return std::string(QZ_NMEA_CAPTURES) + "/" + name; }

std::vector<std::string> ReadLines(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Decodes a stream held in memory; returns the JSON lines.
std::vector<std::string> Decode(const std::string& input) {
  std::FILE* in = fmemopen(const_cast<char*>(input.data()), input.size(), "rb");
  char* output = nullptr;
  std::size_t size = 0;
  std::FILE* out = open_memstream(&output, &size);
  EXPECT_TRUE(gps::DecodeNmeaStream(in, out));
  std::fclose(in);
  std::fclose(out);
  std::string text(output, size);
  std::free(output);
  return SplitLines(text);
}

std::vector<std::string> DecodeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  EXPECT_TRUE(in) << "missing capture " << path;
  std::stringstream content;
  content << in.rdbuf();
  return Decode(content.str());
}

QJsonObject Json(const std::string& line) {
  QJsonParseError error;
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(line), &error);
  EXPECT_EQ(error.error, QJsonParseError::NoError) << line;
  return doc.object();
}

std::string Text(const QJsonObject& o, const char* key) { return o.value(key).toString().toStdString(); }

// "dd`mm.ffff'" or "ddd`mm.ffff'" as degrees.
double Degrees(const std::string& text) {
  const std::size_t mark = text.find('`');
  return std::stod(text.substr(0, mark)) + std::stod(text.substr(mark + 1)) / 60;
}

bool IsParsed(const std::string& line) {
  return line.starts_with("$GPRMC") || line.starts_with("$GPGSA") || line.starts_with("$GPGSV");
}

// The capture's reference decodes of one class, in order.
std::vector<QJsonObject> Reference(const std::string& name, const char* cls, bool withSatellites = false) {
  std::vector<QJsonObject> found;
  for (const std::string& line : ReadLines(CapturePath(name + ".chk"))) {
    if (!line.starts_with("{")) continue;
    QJsonObject o = Json(line);
    if (o.value("class").toString() == cls && (!withSatellites || o.contains("satellites"))) found.push_back(o);
  }
  return found;
}

class RealCapture : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { UseTimeZone("UTC0"); }
};

TEST_P(RealCapture, DecodesToWhatItsSentencesSay) {
  const std::string name = GetParam();
  const std::vector<std::string> capture = ReadLines(CapturePath(name));
  const std::vector<std::string> decoded = DecodeFile(CapturePath(name));

  // One JSON line per parsed sentence, in the capture's order.
  std::vector<std::string> parsedLines;
  for (const std::string& line : capture) {
    if (IsParsed(line)) parsedLines.push_back(line);
  }
  ASSERT_EQ(decoded.size(), parsedLines.size());
  std::size_t lastRmc = 0, lastCycleEnd = 0;
  for (std::size_t i = 0; i < decoded.size(); ++i) {
    EXPECT_EQ(Text(Json(decoded[i]), "sentence"), parsedLines[i].substr(1, 5));
    if (parsedLines[i].starts_with("$GPRMC")) lastRmc = i;
    if (parsedLines[i].starts_with("$GPGSV,")) {
      const std::string total = parsedLines[i].substr(7, 1), number = parsedLines[i].substr(9, 1);
      if (total == number) lastCycleEnd = i;
    }
  }

  // Time, position and course of the last RMC against the reference decode.
  const QJsonObject tpv = Reference(name, "TPV").back();
  const QJsonObject rmc = Json(decoded[lastRmc]);
  const std::string time = Text(tpv, "time");  // 2011-02-21T10:21:31.000Z
  EXPECT_EQ(Text(rmc, "dateText"), time.substr(0, 4) + "/" + time.substr(5, 2) + "/" + time.substr(8, 2));
  EXPECT_EQ(Text(rmc, "timeText"), time.substr(11, 8));
  const double latSign = Text(rmc, "latHemisphere") == "S" ? -1 : 1;
  const double lonSign = Text(rmc, "lonHemisphere") == "W" ? -1 : 1;
  EXPECT_NEAR(latSign * Degrees(Text(rmc, "latText")), tpv.value("lat").toDouble(), 1e-6);
  EXPECT_NEAR(lonSign * Degrees(Text(rmc, "lonText")), tpv.value("lon").toDouble(), 1e-6);
  EXPECT_NEAR(std::stod(Text(rmc, "courseText")), tpv.value("track").toDouble(), 1e-6);
  const int knots = static_cast<int>(tpv.value("speed").toDouble() / 0.514444 + 0.01);
  EXPECT_EQ(Text(rmc, "speedText"), std::to_string(static_cast<int>(knots * 1.852)) + " Km/hr");
  EXPECT_TRUE(rmc.value("rmcValid").toBool());

  // The satellites of the last complete GSV cycle against the reference's sky view.
  const QJsonObject sky = Reference(name, "SKY", true).back();
  const QJsonObject gsv = Json(decoded[lastCycleEnd]);
  const QJsonArray expected = sky.value("satellites").toArray();
  const QJsonArray decodedSlots = gsv.value("sats").toArray();
  EXPECT_EQ(gsv.value("satsInView").toInt(), sky.value("nSat").toInt());
  for (int i = 0; i < expected.size() && i < 12; ++i) {
    const QJsonObject want = expected[i].toObject(), got = decodedSlots[i].toObject();
    EXPECT_EQ(std::stoi(Text(got, "prn")), want.value("PRN").toInt()) << "slot " << i;
    EXPECT_EQ(got.value("snr").toInt(), want.value("ss").toInt()) << "slot " << i;
    EXPECT_EQ(got.value("used").toBool(), want.value("used").toBool()) << "slot " << i;
  }
}

// MediaTek with CR LF, MediaTek, and SiRF with line feeds only.
INSTANTIATE_TEST_SUITE_P(Captures, RealCapture, ::testing::Values("mtk-3329.log", "bt-q818.log", "blumax-gps009.log"),
                         [](const auto& info) {
                           std::string name = info.param;
                           name = name.substr(0, name.find('.'));
                           for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

TEST(NmeaDecoder, JsonLinesCarryEveryFieldInOrderWithTextsEscaped) {
  UseTimeZone("UTC0");
  const std::string hdop = "\"q\\\x01\xe9";
  const std::vector<std::string> decoded = Decode(Checksummed("GPGSA,A,3,,,,,,,,,,,,,1.5," + hdop + ",1.0") + "\n");
  ASSERT_EQ(decoded.size(), 1u);
  const std::string& line = decoded[0];
  const QJsonObject o = Json(line);
  EXPECT_EQ(o.value("hdopText").toString(), QString::fromUtf16(u"\"q\\\u0001\u00e9"));
  EXPECT_EQ(o.value("fixText").toString(), "3D");
  EXPECT_TRUE(o.value("gsaValid").toBool());
  EXPECT_FALSE(o.value("rmcValid").toBool());
  EXPECT_EQ(o.value("sats").toArray().size(), 12);

  const char* keys[] = {"sentence", "dateText",   "timeText",          "courseText", "speedText", "fixText",
                        "hdopText", "pdopText",   "latHemisphere",     "latText",    "lonHemisphere", "lonText",
                        "satsInView", "ttffText", "firstSentenceTick", "ttffKnown",  "rmcValid",  "gsaValid",
                        "gsvValid", "sats"};
  std::size_t previous = 0;
  for (const char* key : keys) {
    const std::size_t at = line.find("\"" + std::string(key) + "\":");
    ASSERT_NE(at, std::string::npos) << key;
    EXPECT_GE(at, previous) << key;
    previous = at;
  }
  EXPECT_EQ(line.rfind("{\"sentence\":\"GPGSA\",", 0), 0u);
  const QJsonObject slot = o.value("sats").toArray()[0].toObject();
  for (const char* key : {"prn", "used", "snr", "x", "y"}) EXPECT_TRUE(slot.contains(key)) << key;
}

TEST(NmeaDecoder, ReadsLikeTheSessionReader) {
  UseTimeZone("UTC0");
  const std::string rmc = Checksummed("GPRMC,102127.000,A,5129.0623,N,00632.2911,E,0.33,30.68,210211,,,A");
  const std::string gsa = Checksummed("GPGSA,A,3,20,17,23,,,,,,,,,,1.62,1.31,0.95");
  std::string stream = std::string(5000, 'x') + "\n";  // no line end within a whole read: dropped
  for (int i = 0; i < 1020; ++i) stream += "OK\n";     // so that the RMC straddles two reads
  stream += rmc.substr(0, rmc.size() - 1) + "\n";       // line feed only
  stream += gsa.substr(0, gsa.size() - 1);              // last line without any line end
  const std::vector<std::string> decoded = Decode(stream);
  ASSERT_EQ(decoded.size(), 2u);
  EXPECT_EQ(Text(Json(decoded[0]), "sentence"), "GPRMC");
  EXPECT_EQ(Text(Json(decoded[0]), "latText"), "51`29.0623'");
  EXPECT_EQ(Text(Json(decoded[1]), "sentence"), "GPGSA");
  EXPECT_EQ(Text(Json(decoded[1]), "pdopText"), "1.62");
}

// Runs the program with a shell command line; returns the exit code and what it printed.
int RunProgram(const std::string& arguments, std::string* printed) {
  const std::string command = std::string(QZ_BUILD_DIR) + "/qz380test " + arguments + " 2>&1";
  std::FILE* pipe = popen(command.c_str(), "r");
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) printed->append(buffer, n);
  const int status = pclose(pipe);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(NmeaDecoder, ProgramDecodesAFileOrStandardInputAndRefusesWhatItCannotRead) {
  const std::string capture = CapturePath("mtk-3329.log");
  std::string fromFile, fromInput, missing, folder;
  EXPECT_EQ(RunProgram("--decode-nmea " + capture, &fromFile), 0);
  EXPECT_EQ(RunProgram("--decode-nmea - < " + capture, &fromInput), 0);
  EXPECT_EQ(SplitLines(fromFile).size(), SplitLines(fromInput).size());
  EXPECT_EQ(fromFile.rfind("{\"sentence\":\"GPGSV\"", 0), 0u);

  EXPECT_EQ(RunProgram("--decode-nmea /nonexistent/capture.log", &missing), 1);
  EXPECT_NE(missing.find("cannot read /nonexistent/capture.log"), std::string::npos) << missing;
  EXPECT_EQ(RunProgram("--decode-nmea /", &folder), 1);
  EXPECT_NE(folder.find("cannot read /"), std::string::npos) << folder;
}

// Runs the decoder on a capture with its standard output on `output`, and
// SIGPIPE at its default action as a shell leaves it; returns the wait status
// and, in *errors, what it printed on standard error.
int RunWithOutput(const std::string& capture, int output, std::string* errors) {
  int errorPipe[2];
  EXPECT_EQ(pipe(errorPipe), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, output, STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errorPipe[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, errorPipe[0]);
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
  const std::string program = std::string(QZ_BUILD_DIR) + "/qz380test";
  char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--decode-nmea"),
                  const_cast<char*>(capture.c_str()), nullptr};
  pid_t pid = -1;
  EXPECT_EQ(posix_spawn(&pid, program.c_str(), &actions, &attributes, argv, environ), 0);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(errorPipe[1]);
  char buffer[4096];
  for (ssize_t n; (n = read(errorPipe[0], buffer, sizeof buffer)) > 0;) errors->append(buffer, n);
  close(errorPipe[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}

TEST(NmeaDecoder, OutputThatCannotBeWrittenIsAnError) {
  struct Case {
    const char* legend;
    std::function<int()> openOutput;  // a descriptor for standard output
  };
  const Case cases[] = {
      {"a full device", [] { return open("/dev/full", O_WRONLY); }},
      {"a pipe whose reader has gone",
       [] {
         int ends[2];
         EXPECT_EQ(pipe(ends), 0);
         close(ends[0]);
         return ends[1];
       }},
  };
  for (const Case& c : cases) {
    const int output = c.openOutput();
    ASSERT_GE(output, 0) << c.legend;
    std::string errors;
    const int status = RunWithOutput(CapturePath("bt-q818.log"), output, &errors);
    close(output);
    ASSERT_TRUE(WIFEXITED(status)) << c.legend << ": ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1) << c.legend;
    EXPECT_NE(errors.find("qz380test: cannot write standard output: "), std::string::npos) << c.legend << ": " << errors;
  }
}

TEST(NmeaDecoder, TimeToFirstFixIsTheCapturesOwn) {
  UseTimeZone("UTC0");
  const std::string stream =
      Checksummed("GPRMC,235958.000,A,5129.0623,N,00632.2911,E,0.33,30.68,010125,,,A") + "\n" +
      Checksummed("GPGSV,1,1,03,20,45,100,30,17,30,200,25,23,10,300,20") + "\n" +
      Checksummed("GPGSA,A,1,,,,,,,,,,,,,,,") + "\n" +
      Checksummed("GPRMC,000005.000,A,5129.0623,N,00632.2911,E,0.33,30.68,020125,,,A") + "\n" +  // 7 s on, past midnight
      Checksummed("GPGSA,A,3,20,17,23,,,,,,,,,,1.62,1.31,0.95") + "\n";
  const std::vector<std::string> decoded = Decode(stream);
  ASSERT_EQ(decoded.size(), 5u);
  const QJsonObject first = Json(decoded[2]), fixed = Json(decoded[4]);
  EXPECT_FALSE(first.value("ttffKnown").toBool());
  EXPECT_TRUE(fixed.value("ttffKnown").toBool());
  EXPECT_EQ(Text(fixed, "ttffText"), "7 Sec");
  EXPECT_EQ(fixed.value("firstSentenceTick").toInt(), 1) << "the same in every run";
}

}  // namespace
