#include "gps/receive_buffer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Takes text as DispatchReceived does: records each complete line (without
// its line feed) and returns the bytes after the last line feed.
struct LineRecorder {
  std::vector<std::string> lines;
  bool everyBufferWellFormed = true;  // NUL-terminated, at most 4095 bytes

  gps::ReceivedTextSink Sink() {
    return [this](const char* buffer, unsigned length) {
      if (length > gps::ReceiveBuffer::kMaxData || buffer[length] != '\0') everyBufferWellFormed = false;
      unsigned start = 0;
      for (unsigned i = 0; i < length; ++i) {
        if (buffer[i] != '\n') continue;
        lines.emplace_back(buffer + start, i - start);
        start = i + 1;
      }
      return length - start;
    };
  }
};

// Feeds the pieces in turn; the lines handed over, and whether every feed kept its bytes.
struct Fed {
  std::vector<std::string> lines;
  bool intact = true;
};
Fed FeedPieces(const std::vector<std::string>& pieces, gps::ReceiveBuffer::LineEnds lineEnds, bool endOfStream = false) {
  gps::ReceiveBuffer buffer(lineEnds);
  LineRecorder recorder;
  Fed fed;
  for (const std::string& piece : pieces) fed.intact = buffer.Feed(piece, recorder.Sink()) && fed.intact;
  if (endOfStream) buffer.EndOfStream(recorder.Sink());
  EXPECT_TRUE(recorder.everyBufferWellFormed);
  fed.lines = recorder.lines;
  return fed;
}

// The stream cut into pieces of the given size (the last one shorter).
std::vector<std::string> Pieces(const std::string& stream, std::size_t size) {
  std::vector<std::string> pieces;
  for (std::size_t at = 0; at < stream.size(); at += size) pieces.push_back(stream.substr(at, size));
  return pieces;
}

TEST(ReceiveBuffer, ReadBoundariesDoNotChangeTheLines) {
  const std::string longLine(3000, 'n');
  const std::string stream = "OK\r\n\r\n$GPRMC,1*00\r\n" + longLine + "\r\nKey INT\r\n" + longLine + "\r\ntail";
  const std::vector<std::string> expected = {"OK\r", "\r", "$GPRMC,1*00\r", longLine + "\r", "Key INT\r",
                                             longLine + "\r"};
  for (std::size_t size : {std::size_t{1}, std::size_t{2}, std::size_t{7}, std::size_t{1000}, std::size_t{4095},
                           stream.size()}) {
    const Fed fed = FeedPieces(Pieces(stream, size), gps::ReceiveBuffer::LineEnds::AsReceived);
    EXPECT_EQ(fed.lines, expected) << "pieces of " << size;
    EXPECT_TRUE(fed.intact) << "pieces of " << size;
  }
}

TEST(ReceiveBuffer, AFullBufferWithoutALineFeedIsDroppedAndReadingGoesOn) {
  const struct {
    const char* legend;
    std::vector<std::string> pieces;
    std::vector<std::string> lines;
    bool intact;
  } cases[] = {
      {"4093 bytes, CR and LF fill the buffer exactly: one line", {std::string(4093, 'x') + "\r\n"},
       {std::string(4093, 'x') + "\r"}, true},
      {"4095 bytes without a line feed: dropped, the next line whole", {std::string(4095, 'x'), "OK\r\n"},
       {"OK\r"}, false},
      {"a long line in pieces: dropped once full, its end comes out alone",
       {std::string(3000, 'x'), std::string(3000, 'x') + "\r\nOK\r\n"}, {std::string(1905, 'x') + "\r", "OK\r"},
       false},
      {"a kept tail and a larger piece: handed over in two fills", {"abc", "d\r\n" + std::string(4094, 'y') + "\n"},
       {"abcd\r", std::string(4094, 'y')}, true},
  };
  for (const auto& c : cases) {
    const Fed fed = FeedPieces(c.pieces, gps::ReceiveBuffer::LineEnds::AsReceived);
    EXPECT_EQ(fed.lines, c.lines) << c.legend;
    EXPECT_EQ(fed.intact, c.intact) << c.legend;
  }
}

TEST(ReceiveBuffer, RepairedLineEndsAreCrLfAcrossPiecesAndAtTheEnd) {
  const struct {
    const char* legend;
    std::vector<std::string> pieces;
    bool endOfStream;
    std::vector<std::string> lines;
  } cases[] = {
      {"a lone line feed gets its carriage return", {"a\nb\n"}, false, {"a\r", "b\r"}},
      {"CR LF stays as it is", {"a\r\n"}, false, {"a\r"}},
      {"CR at the end of one piece, LF at the start of the next", {"a\r", "\nb\n"}, false, {"a\r", "b\r"}},
      {"a line feed first of all", {"\n"}, false, {"\r"}},
      {"a last line without its line end is completed", {"a\r\nlast"}, true, {"a\r", "last\r"}},
      {"a last line ending in CR gets its LF", {"last\r"}, true, {"last\r"}},
      {"a stream ending in LF needs nothing", {"a\n"}, true, {"a\r"}},
      {"an empty stream stays empty", {}, true, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(FeedPieces(c.pieces, gps::ReceiveBuffer::LineEnds::Repaired, c.endOfStream).lines, c.lines) << c.legend;
  EXPECT_EQ(FeedPieces({"a\nb"}, gps::ReceiveBuffer::LineEnds::AsReceived, true).lines, std::vector<std::string>{"a"})
      << "as received: nothing repaired, nothing completed";
}

TEST(ReceiveBuffer, ClearForgetsTheKeptTail) {
  gps::ReceiveBuffer buffer;
  LineRecorder recorder;
  buffer.Feed("stale", recorder.Sink());
  EXPECT_EQ(buffer.Kept(), 5u);
  EXPECT_EQ(buffer.Room(), gps::ReceiveBuffer::kMaxData - 5);
  buffer.Clear();
  buffer.Feed("OK\r\n", recorder.Sink());
  EXPECT_EQ(recorder.lines, std::vector<std::string>{"OK\r"});
}

}  // namespace
