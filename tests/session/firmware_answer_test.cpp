#include "session/firmware_answer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(FirmwareAnswer, FirmwareTextComesFromTheAnswerToItsQuery) {
  const struct {
    const char* legend;
    std::vector<std::string> reads;  // complete lines, as the reader hands them over
    const char* firmware;
  } cases[] = {
      {"echo, text and OK in one read", {"qz+fwv\r\r\nFW:QZ381 V2.05 261001\r\n\r\nOK\r\n"}, "FW:QZ381 V2.05 261001"},
      {"the text in the read after the echo", {"qz+fwv\r\r\n", "FW:QZ381 V2.05 261001\r\n", "\r\nOK\r\n"},
       "FW:QZ381 V2.05 261001"},
      {"at most 21 characters from its 'F'", {"qz+fwv\r\r\nv FW:QZ381 V2.05 261001 beta\r\n"}, "FW:QZ381 V2.05 261001"},
      {"NMEA without the query: an F in a checksum is no firmware",
       {"$GPGSA,A,3,01,12,15,07,,,,,,,,,1.62,1.31,0.95*0F\r\n"}, ""},
      {"an answer without the text", {"qz+fwv\r\r\n", "\r\n", "OK\r\n", "$GPRMC,0F*1F\r\n", "Fix\r\n"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    session::FirmwareAnswer answer;
    std::string found;
    for (const std::string& read : c.reads) found = answer.LinesReceived(read).value_or(found);
    EXPECT_EQ(found, c.firmware);
  }
}

}  // namespace
