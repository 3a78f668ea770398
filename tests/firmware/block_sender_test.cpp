#include "firmware/block_sender.h"

#include <gtest/gtest.h>

#include <new>

#include "firmware/block_check.h"
#include "firmware/send_file.h"
#include "tests/firmware/allocation_counter.h"
#include "tests/firmware/scripted_receiver.h"
#include "tests/firmware/test_image.h"

namespace {

using namespace ymodem;
using Reply = ScriptedReceiver::Reply;
using Script = ScriptedReceiver::Script;

const std::string kAck(1, ACK);
const std::string kNak(1, NAK);
const std::string kCan(1, CAN);

// Answers the packet with the label, the given copy of it (0 = first), with the reply.
Script On(std::string label, Reply reply, int copy = -1) {
  return [=](const WrittenPacket& p, ScriptedReceiver& rx) -> std::optional<Reply> {
    if (p.Label() != label || (copy >= 0 && rx.EarlierCopies(p) != copy)) return std::nullopt;
    return reply;
  };
}

std::string Repeat(const std::string& label, int times) {
  std::string all;
  for (int i = 0; i < times; ++i) all += " " + label;
  return all;
}

struct BatchCase {
  const char* legend;
  std::string opening = "C";
  std::size_t fileSize = 1500;
  Script script{};
  std::size_t writeChunk = 0;
  std::optional<std::int32_t> writeResult{};
  std::int32_t result = 0;
  std::string labels;
  std::size_t wireBytes = 0;  // 0: not checked
  std::uint64_t waitAfterLastPacketMs = 0;  // on the fake clock; 0: not checked
};

TEST(BlockSender, BatchAgainstScriptedReceivers) {
  const std::string k1500 = "SOH0 STX1 SOH2 SOH3 SOH4 SOH5 EOT EOT SOH0";
  const std::string k2048 = "SOH0 STX1 STX2 EOT EOT SOH0";
  const BatchCase cases[] = {
      {.legend = "empty file: no data block, EOT right after the header's prompt",
       .fileSize = 0, .labels = "SOH0 EOT EOT SOH0", .wireBytes = 133 + 2 + 133},
      {.legend = "1024 + 476 bytes: one STX block, then four SOH blocks",
       .labels = k1500, .wireBytes = 133 + 1029 + 4 * 133 + 2 + 133},
      {.legend = "a multiple of 1024: STX blocks only", .fileSize = 2048, .labels = k2048},
      {.legend = "NAK opening: 8-bit sum, 132- and 1028-byte blocks",
       .opening = std::string(1, NAK), .labels = k1500, .wireBytes = 132 + 1028 + 4 * 132 + 2 + 132},
      {.legend = "NAK opening, then 'C' to block 1: block 1 again with CRC-16, CRC from then on",
       .opening = std::string(1, NAK), .fileSize = 1024, .script = On("STX1", {"C"}, 0),
       .labels = "SOH0 STX1 STX1 EOT EOT SOH0", .wireBytes = 132 + 1028 + 1029 + 2 + 133},
      {.legend = "'G' opening: blocks streamed without any acknowledgement",
       .opening = "G", .fileSize = 2048, .labels = k2048, .wireBytes = 133 + 2 * 1029 + 2 + 133},
      {.legend = "'G': EOT still waits for its ACK (here 2.5 s)",
       .opening = "G", .fileSize = 2048, .script = On("EOT", {kAck + "G", 2500}, 1), .labels = k2048},
      {.legend = "'G': the prompt after EOT must be 'G'",
       .opening = "G", .fileSize = 2048, .script = On("EOT", {kAck + "C"}, 1), .result = firmware::ERR_BAD_PROMPT,
       .labels = "SOH0 STX1 STX2 EOT EOT"},
      {.legend = "'G': a single CAN is ignored",
       .opening = "G", .fileSize = 2048, .script = On("STX1", {kCan, 0}), .labels = k2048},
      {.legend = "'G': a CAN after each of two blocks cancels",
       .opening = "G", .fileSize = 2048,
       .script = [](const WrittenPacket& p, ScriptedReceiver&) -> std::optional<Reply> {
         if (p.IsEot() || p.Number() == 0) return std::nullopt;
         return Reply{kCan, 0};
       },
       .result = firmware::ERR_CANCELLED, .labels = "SOH0 STX1 STX2"},
      {.legend = "a single CAN is taken as NAK: the block is sent again",
       .fileSize = 1024, .script = On("STX1", {kCan}, 0), .labels = "SOH0 STX1 STX1 EOT EOT SOH0"},
      {.legend = "CAN to a block and CAN to its resend cancel",
       .fileSize = 1024, .script = On("STX1", {kCan}), .result = firmware::ERR_CANCELLED, .labels = "SOH0 STX1 STX1"},
      {.legend = "CAN, NAK, CAN: a byte between the two CANs clears the count",
       .fileSize = 1024,
       .script = [](const WrittenPacket& p, ScriptedReceiver& rx) -> std::optional<Reply> {
         const char* replies[] = {"\x18", "\x15", "\x18"};
         const int copy = rx.EarlierCopies(p);
         if (p.Label() != "STX1" || copy > 2) return std::nullopt;
         return Reply{replies[copy]};
       },
       .labels = "SOH0 STX1 STX1 STX1 STX1 EOT EOT SOH0"},
      {.legend = "CAN CAN in one burst: the second is dropped with the input before the resend",
       .fileSize = 1024, .script = On("STX1", {kCan + kCan}, 0), .labels = "SOH0 STX1 STX1 EOT EOT SOH0"},
      {.legend = "no reply to a block within 3000 ms: time-out, no resend",
       .script = On("STX1", {""}), .result = firmware::ERR_TIMEOUT, .labels = "SOH0 STX1", .waitAfterLastPacketMs = 3000},
      {.legend = "ACK to the header, then a prompt other than the opening",
       .script = On("SOH0", {kAck + kNak}, 0), .result = firmware::ERR_BAD_PROMPT, .labels = "SOH0"},
      {.legend = "ACK to the header and no prompt within 11000 ms: time-out",
       .script = On("SOH0", {kAck}, 0), .result = firmware::ERR_TIMEOUT, .labels = "SOH0", .waitAfterLastPacketMs = 11000},
      {.legend = "a block refused 10 times", .script = On("STX1", {kNak}), .result = firmware::ERR_RETRIES,
       .labels = "SOH0" + Repeat("STX1", 10)},
      {.legend = "EOT refused 10 times", .fileSize = 1024, .script = On("EOT", {kNak}), .result = firmware::ERR_RETRIES,
       .labels = "SOH0 STX1" + Repeat("EOT", 10)},
      {.legend = "a receiver that never opens", .opening = "", .result = firmware::ERR_TIMEOUT, .labels = ""},
      {.legend = "noise and a lone CAN before the opening are ignored",
       .opening = "x" + kCan + "C", .labels = k1500},
      {.legend = "writes cut short: the rest follows after a short look for a reply",
       .writeChunk = 100, .labels = k1500, .wireBytes = 133 + 1029 + 4 * 133 + 2 + 133},
      {.legend = "a failed write ends the batch with the port's code",
       .writeResult = firmware::ERR_PORT_WRITE, .result = firmware::ERR_PORT_WRITE, .labels = ""},
      {.legend = "nothing written within 1000 ms: time-out",
       .writeResult = 0, .result = firmware::ERR_TIMEOUT, .labels = ""},
  };
  for (const BatchCase& c : cases) {
    SCOPED_TRACE(c.legend);
    ScriptedReceiver rx(c.opening);
    rx.script = c.script;
    rx.writeChunk = c.writeChunk;
    rx.writeResult = c.writeResult;
    const std::string image = TestImage(c.fileSize);
    MemorySource source(image);
    firmware::CBlockSender sender(&rx);
    EXPECT_EQ(sender.SendBatch("fw.bin", static_cast<std::uint32_t>(c.fileSize), &source, firmware::kHandshakeTimeoutMs),
              c.result);
    EXPECT_EQ(rx.Labels(), c.labels);
    if (c.wireBytes != 0) {
      EXPECT_EQ(rx.WireBytes(), c.wireBytes);
    }
    if (c.waitAfterLastPacketMs != 0) {
      ASSERT_FALSE(rx.packets.empty());
      const std::uint64_t waited = rx.nowMs - rx.packets.back().atMs;  // the reply itself may take a millisecond
      EXPECT_GE(waited, c.waitAfterLastPacketMs);
      EXPECT_LE(waited, c.waitAfterLastPacketMs + 10);
    }
  }
}

// The data fields of a batch sent without resends: all but the header, the EOTs and the closing block.
std::string DataOf(const ScriptedReceiver& rx) {
  std::string data;
  for (std::size_t i = 1; i + 1 < rx.packets.size(); ++i)
    if (!rx.packets[i].IsEot()) data += rx.packets[i].Data();
  return data;
}

TEST(BlockSender, ReplyDuringCutShortWriteAbandonsThePacket) {
  ScriptedReceiver rx("C");
  rx.Offer(kNak, 1000);  // waiting when the first part of the header has gone
  rx.writeChunk = 100;
  MemorySource source(TestImage(1500));
  firmware::CBlockSender sender(&rx);
  EXPECT_EQ(sender.SendBatch("fw.bin", 1500, &source, firmware::kHandshakeTimeoutMs), 0);
  EXPECT_EQ(rx.abandoned, 1) << "the rest of that header never written";
  EXPECT_EQ(rx.Labels(), "SOH0 STX1 SOH2 SOH3 SOH4 SOH5 EOT EOT SOH0");
}

TEST(BlockSender, BlocksCarryNumberComplementDataFillAndCheck) {
  for (std::string opening : {"C", "\x15"}) {
    SCOPED_TRACE(opening == "C" ? "CRC-16" : "8-bit sum");
    ScriptedReceiver rx(opening);
    const std::string image = TestImage(1500);
    MemorySource source(image);
    firmware::CBlockSender sender(&rx);
    ASSERT_EQ(sender.SendBatch("fw.bin", 1500, &source, firmware::kHandshakeTimeoutMs), 0);
    ASSERT_EQ(rx.packets.size(), 9u);
    for (const auto& p : rx.packets) {
      if (p.IsEot()) continue;
      const std::string data = p.Data();
      const auto* field = reinterpret_cast<const std::uint8_t*>(data.data());
      EXPECT_EQ(static_cast<std::uint8_t>(p.bytes[2]), static_cast<std::uint8_t>(~p.Number())) << p.Label();
      const std::string check = p.bytes.substr(3 + data.size());
      if (opening == "C") {
        const std::uint16_t crc = firmware::Crc16(field, data.size());
        EXPECT_EQ(check, std::string({static_cast<char>(crc >> 8), static_cast<char>(crc & 0xFF)})) << p.Label();
      } else {
        EXPECT_EQ(check, std::string(1, static_cast<char>(firmware::Checksum8(field, data.size())))) << p.Label();
      }
    }
    const std::string last = rx.packets[5].Data();
    EXPECT_EQ(last.substr(0, 92), image.substr(1408));
    EXPECT_EQ(last.substr(92), std::string(36, FILL)) << "36 fill bytes after the last 92";
    EXPECT_TRUE(DataOf(rx).substr(0, 1500) == image);
    EXPECT_EQ(rx.packets[0].Data(), std::string("fw.bin\0" "1500", 11) + std::string(117, '\0'));
    EXPECT_EQ(rx.packets[8].Data(), std::string(128, '\0')) << "the closing block";
  }
}

TEST(BlockSender, ChecksMatchKnownValues) {
  const auto* digits = reinterpret_cast<const std::uint8_t*>("123456789");
  EXPECT_EQ(firmware::Crc16(digits, 9), 0x31C3);
  EXPECT_EQ(firmware::Crc16(digits, 0), 0);
  EXPECT_EQ(firmware::Checksum8(reinterpret_cast<const std::uint8_t*>("abc"), 3), 0x26);
  const std::uint8_t ff[4] = {0xFF, 0xFF, 0xFF, 0xFF};
  EXPECT_EQ(firmware::Checksum8(ff, 4), 0xFC) << "only the low 8 bits";
}

TEST(BlockSender, BlockNumbersWrapAfter255) {
  ScriptedReceiver rx;
  const std::string image = TestImage(257 * 1024);
  MemorySource source(image);
  firmware::CBlockSender sender(&rx);
  ASSERT_EQ(sender.SendBatch("fw.bin", static_cast<std::uint32_t>(image.size()), &source, firmware::kHandshakeTimeoutMs), 0);
  ASSERT_EQ(rx.packets.size(), 1 + 257 + 2 + 1u);
  EXPECT_EQ(rx.packets[255].Label(), "STX255");
  EXPECT_EQ(rx.packets[256].Label(), "STX0") << "the 256th data block";
  EXPECT_EQ(static_cast<std::uint8_t>(rx.packets[256].bytes[2]), 0xFF);
  EXPECT_EQ(rx.packets[257].Label(), "STX1") << "the 257th";
  EXPECT_TRUE(DataOf(rx) == image);
}

TEST(BlockSender, WaitsAndResendsOnTheRightClock) {
  ScriptedReceiver rx;
  MemorySource source(TestImage(1024));
  firmware::CBlockSender sender(&rx);
  ASSERT_EQ(sender.SendBatch("fw.bin", 1024, &source, firmware::kHandshakeTimeoutMs), 0);
  const WrittenPacket& firstEot = rx.packets[2];
  const WrittenPacket& secondEot = rx.packets[3];
  ASSERT_TRUE(firstEot.IsEot() && secondEot.IsEot());
  const std::uint64_t quiet = secondEot.atMs - (firstEot.atMs + 1);  // the NAK came 1 ms after the first
  EXPECT_GE(quiet, 500u) << "EOT again only after 500 ms without a byte";
  EXPECT_LT(quiet, 520u);

  ScriptedReceiver silentAfterBlock;
  silentAfterBlock.script = On("STX1", {""});
  MemorySource again(TestImage(1024));
  firmware::CBlockSender second(&silentAfterBlock);
  const std::uint64_t blockSentAt = 1000;  // right after the opening
  EXPECT_EQ(second.SendBatch("fw.bin", 1024, &again, firmware::kHandshakeTimeoutMs), firmware::ERR_TIMEOUT);
  EXPECT_GE(silentAfterBlock.nowMs - blockSentAt, 3000u);
  EXPECT_LT(silentAfterBlock.nowMs - blockSentAt, 3100u);
}

TEST(BlockSender, HandshakeBudgetIsAtLeast11Seconds) {
  const struct {
    std::uint32_t timeoutMs;
    std::uint64_t budgetMs;
  } cases[] = {{30000, 30000}, {1000, 11000}, {0, 11000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeoutMs);
    ScriptedReceiver never("");
    firmware::CBlockSender sender(&never);
    EXPECT_EQ(sender.WaitHandshake(c.timeoutMs), firmware::ERR_TIMEOUT);
    EXPECT_GE(never.nowMs, c.budgetMs);
    EXPECT_LE(never.nowMs, c.budgetMs + 10);
    EXPECT_EQ(never.reads, 1 + static_cast<int>(c.budgetMs / 10) + 1) << "one discard, then polls of 10 ms";
  }
}

TEST(BlockSender, HandshakeSetsTheModeFromTheOpening) {
  const struct {
    std::string opening;
    bool crcMode, ackEachBlock;
  } cases[] = {{"C", true, true}, {"G", true, false}, {"\x15", false, true}};
  for (const auto& c : cases) {
    ScriptedReceiver rx(c.opening);
    firmware::CBlockSender sender(&rx);
    sender.canCount = 1;
    ASSERT_EQ(sender.WaitHandshake(firmware::kHandshakeTimeoutMs), 0);
    EXPECT_EQ(sender.crcMode, c.crcMode) << c.opening;
    EXPECT_EQ(sender.ackEachBlock, c.ackEachBlock) << c.opening;
    EXPECT_EQ(sender.handshakeChar, static_cast<std::uint8_t>(c.opening[0]));
    EXPECT_EQ(sender.canCount, 0) << "cleared by the handshake";
  }
}

TEST(BlockSender, ALineThatNeverGoesQuietCannotHoldTheSender) {
  ScriptedReceiver noisy;
  noisy.NoiseFrom(1100, 100);  // from the data on, never the 500 ms of quiet that ends a discard
  MemorySource source("");
  firmware::CBlockSender sender(&noisy);
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(sender.SendBatch("fw.bin", 0, &source, firmware::kHandshakeTimeoutMs), 0);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_EQ(noisy.Labels(), "SOH0 EOT EOT SOH0") << "EOT sent again after the NAK all the same";
  EXPECT_GE(took, std::chrono::milliseconds(2900));
  EXPECT_LT(took, std::chrono::seconds(10));
}

TEST(BlockSender, InputWaitingBeforeTheHandshakeIsDropped) {
  ScriptedReceiver rx("");
  rx.Offer("C", 0);  // stale, already there
  rx.Offer("G", 500);
  firmware::CBlockSender sender(&rx);
  ASSERT_EQ(sender.WaitHandshake(firmware::kHandshakeTimeoutMs), 0);
  EXPECT_EQ(sender.handshakeChar, 'G');
}

struct HeaderCase {
  const char* legend;
  std::string name;
  std::uint32_t size;
  std::int32_t result;
  std::string payload;  // before the zero fill; checked when result is 0
};

TEST(BlockSender, HeaderBlock) {
  const std::string z(1, '\0');
  const HeaderCase cases[] = {
      {"upper case lowered, backslashes turned, directory kept", "C:\\Images\\QZ380_V2.BIN", 1500, 0,
       "c:/images/qz380_v2.bin" + z + "1500"},
      {"size 0 is the single digit 0", "fw.bin", 0, 0, "fw.bin" + z + "0"},
      {"the largest size", "fw", 4294967295u, 0, "fw" + z + "4294967295"},
      {"converted bytes by bytes: double-byte names change too", "\xA5\x5C\xB8\x41\\a.bin", 7, 0,
       "\xA5/\xB8" "a/a.bin" + z + "7"},
      {"name, terminator and size in exactly 126 bytes", std::string(121, 'n'), 1234, 0,
       std::string(121, 'n') + z + "1234"},
      {"127 bytes do not fit", std::string(122, 'n'), 1234, firmware::ERR_NAME_TOO_LONG, ""},
      {"a name of 127 bytes has no room for its terminator", std::string(127, 'n'), 0, firmware::ERR_NAME_TOO_LONG, ""},
      {"a much longer name", std::string(300, 'n'), 0, firmware::ERR_NAME_TOO_LONG, ""},
  };
  for (const HeaderCase& c : cases) {
    SCOPED_TRACE(c.legend);
    std::uint8_t block[128];
    std::memset(block, 0xEE, sizeof block);
    ASSERT_EQ(firmware::CBlockSender::BuildHeaderBlock(block, c.name.c_str(), c.size), c.result);
    if (c.result != 0) continue;
    std::string expected = c.payload;
    expected.resize(128, '\0');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(block), 128), expected);
  }
}

TEST(BlockSender, NameTooLongFailsBeforeTouchingThePort) {
  ScriptedReceiver rx;
  MemorySource source(TestImage(10));
  firmware::CBlockSender sender(&rx);
  EXPECT_EQ(sender.SendBatch(std::string(130, 'a').c_str(), 10, &source, firmware::kHandshakeTimeoutMs), firmware::ERR_NAME_TOO_LONG);
  EXPECT_TRUE(rx.packets.empty());
  EXPECT_EQ(rx.reads, 0);
}

// Keeps the compiler from leaving out an allocation that nothing uses.
template <typename T>
T* Kept(T* p) {
  asm volatile("" : : "g"(p) : "memory");
  return p;
}

// The count below is only as good as the counter: every form of new counts.
TEST(BlockSender, AllocationCounterCountsEveryFormOfNew) {
  struct alignas(64) Wide {
    char bytes[64];
  };
  const struct {
    const char* legend;
    void (*allocateAndFree)();
  } cases[] = {
      {"plain", [] { delete Kept(new int); }},
      {"array", [] { delete[] Kept(new int[4]); }},
      {"nothrow", [] { delete Kept(new (std::nothrow) int); }},
      {"nothrow array", [] { delete[] Kept(new (std::nothrow) int[4]); }},
      {"over-aligned", [] { delete Kept(new Wide); }},
      {"over-aligned array", [] { delete[] Kept(new Wide[2]); }},
      {"over-aligned nothrow", [] { delete Kept(new (std::nothrow) Wide); }},
  };
  for (const auto& c : cases) {
    g_allocations = 0;
    g_countAllocations = true;
    c.allocateAndFree();
    g_countAllocations = false;
    EXPECT_EQ(g_allocations, 1) << c.legend;
  }
}

TEST(BlockSender, AllocatesNothingDuringTheTransfer) {
  ScriptedReceiver rx;
  rx.packets.reserve(64);  // the fake's own records
  rx.script = On("STX1", {kNak}, 0);
  MemorySource source(TestImage(4396));
  // The fake port allocates for its records; count only while the sender runs.
  class CountingPort : public firmware::CTransferPort {
   public:
    explicit CountingPort(ScriptedReceiver& inner) : inner_(inner) {}
    std::int32_t Open(const char* n) override { return inner_.Open(n); }
    std::int32_t Configure(std::uint32_t b) override { return inner_.Configure(b); }
    std::int32_t Write(const void* p, std::int32_t n, std::uint32_t t) override {
      g_countAllocations = false;
      const std::int32_t r = inner_.Write(p, n, t);
      g_countAllocations = true;
      return r;
    }
    std::int32_t Read(void* p, std::int32_t n, std::uint32_t t) override { return inner_.Read(p, n, t); }
    void Close() override {}

   private:
    ScriptedReceiver& inner_;
  } port(rx);
  firmware::CBlockSender sender(&port);
  g_allocations = 0;
  g_countAllocations = true;
  const std::int32_t result = sender.SendBatch("fw.bin", 4396, &source, firmware::kHandshakeTimeoutMs);
  g_countAllocations = false;
  EXPECT_EQ(result, 0);
  EXPECT_EQ(g_allocations, 0);
  EXPECT_EQ(rx.Labels(), "SOH0 STX1 STX1 STX2 STX3 STX4 SOH5 SOH6 SOH7 EOT EOT SOH0");
}

}  // namespace
