// The --decode-nmea stream: every output line is one JSON object holding the
// status fields and the 12 satellite slots, and a capture decodes exactly as
// the same capture with its line ends repaired beforehand (each lone line feed
// made CR LF, the last line ended), wherever the decoder's reads cut it.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "gps/nmea_decoder.h"
#include "tests/fuzz/support/require.h"

namespace {

// A stream over bytes in memory; fmemopen refuses an empty buffer.
std::FILE* OpenBytes(std::string_view& bytes) {
  cookie_io_functions_t io{};
  io.read = [](void* cookie, char* into, std::size_t count) -> ssize_t {
    auto& rest = *static_cast<std::string_view*>(cookie);
    const std::size_t n = std::min(count, rest.size());
    std::memcpy(into, rest.data(), n);
    rest.remove_prefix(n);
    return static_cast<ssize_t>(n);
  };
  return fopencookie(&bytes, "rb", io);
}

std::string Decode(std::string_view capture) {
  std::FILE* in = OpenBytes(capture);
  char* text = nullptr;
  std::size_t length = 0;
  std::FILE* out = open_memstream(&text, &length);
  Require(in != nullptr && out != nullptr, "the streams open");
  Require(gps::DecodeNmeaStream(in, out), "a capture in memory is read to its end");
  std::fclose(in);
  std::fclose(out);
  std::string decoded(text, length);
  std::free(text);
  return decoded;
}

std::string WithLineEndsRepaired(std::string_view raw) {
  std::string repaired;
  char last = '\0';
  for (char c : raw) {
    if (c == '\n' && last != '\r') repaired += '\r';
    repaired += c;
    last = c;
  }
  if (!raw.empty() && last != '\n') repaired += last == '\r' ? "\n" : "\r\n";
  return repaired;
}

const QStringList kStatusKeys = {"sentence",      "dateText", "timeText",   "courseText",    "speedText",
                                 "fixText",       "hdopText", "pdopText",   "latHemisphere", "latText",
                                 "lonHemisphere", "lonText",  "satsInView", "ttffText",      "firstSentenceTick",
                                 "ttffKnown",     "rmcValid", "gsaValid",   "gsvValid",      "sats"};
const QStringList kSlotKeys = {"prn", "used", "snr", "x", "y"};

bool SameKeys(const QJsonObject& object, QStringList keys) {
  QStringList present = object.keys();
  present.sort();
  keys.sort();
  return present == keys;
}

void CheckLine(std::string_view line) {
  QJsonParseError error;
  const QJsonDocument document =
      QJsonDocument::fromJson(QByteArray(line.data(), static_cast<qsizetype>(line.size())), &error);
  Require(error.error == QJsonParseError::NoError && document.isObject(), "each output line is a JSON object");
  const QJsonObject status = document.object();
  Require(SameKeys(status, kStatusKeys), "a status line holds every field and nothing else");
  const QString sentence = status["sentence"].toString();
  Require(sentence == "GPRMC" || sentence == "GPGSA" || sentence == "GPGSV", "only the three parsed sentences print");
  const QJsonArray satellites = status["sats"].toArray();
  Require(satellites.size() == 12, "a status line lists the 12 satellite slots");
  for (const QJsonValue& slot : satellites)
    Require(SameKeys(slot.toObject(), kSlotKeys), "a slot holds its five fields");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view capture(reinterpret_cast<const char*>(data), size);
  const std::string decoded = Decode(capture);
  if (const std::string repaired = WithLineEndsRepaired(capture); repaired != capture)
    Require(decoded == Decode(repaired), "the decoder's line-end repair holds across its reads");
  Require(decoded.empty() || decoded.back() == '\n', "the output ends with a whole line");
  for (std::size_t start = 0, end; (end = decoded.find('\n', start)) != std::string::npos; start = end + 1)
    CheckLine(std::string_view(decoded).substr(start, end - start));
  return 0;
}
