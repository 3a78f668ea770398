/*
 * Runs the block sender over a cancellable port wrapped round a scripted receiver, and sets the
 * cancel event at a chosen moment of the transfer. Read sets it by the receiver's own clock, Write
 * when a packet is taken only in part. The test then compares the bytes that got through with the
 * packets the receiver recorded, and expects exactly one CAN pair behind them.
 */
#include "firmware/cancellable_port.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "firmware/send_file.h"
#include "firmware/transfer_result.h"
#include "tests/firmware/scripted_receiver.h"
#include "tests/firmware/test_image.h"

namespace {

// A receiver that sets the cancel event on its clock, or once the sender has
// written a data packet only in part, and keeps every byte it was sent.
class CancelledReceiver : public ScriptedReceiver {
 public:
  using ScriptedReceiver::ScriptedReceiver;

  platform::Event cancel{platform::Event::Kind::ManualReset};
  std::uint64_t cancelAtMs = std::numeric_limits<std::uint64_t>::max();
  bool cancelMidPacket = false;
  std::string wire;

  std::int32_t Write(const void* buffer, std::int32_t count, std::uint32_t timeoutMs) override {
    const std::int32_t n = ScriptedReceiver::Write(buffer, count, timeoutMs);
    // Only the n bytes accepted are kept: the sender's side offers the remainder again, and
    // logging count bytes would record it twice.
    if (n > 0) wire.append(static_cast<const char*>(buffer), static_cast<std::size_t>(n));
    if (cancelMidPacket && n > 0 && n < count && !packets.empty()) cancel.Set();
    return n;
  }
  std::int32_t Read(void* buffer, std::int32_t count, std::uint32_t timeoutMs) override {
    if (nowMs >= cancelAtMs) cancel.Set();
    return ScriptedReceiver::Read(buffer, count, timeoutMs);
  }
};

const std::string kCanCan = "\x18\x18";

TEST(CancellableTransferPort, EndsTheTransferWithCanCanBetweenPackets) {
  const struct {
    const char* legend;
    std::string opening;
    std::uint64_t cancelAtMs;
    bool midPacket;
    bool replies;
  } cases[] = {
      {"while the receiver has not opened: the 30 s wait ends at once", "", 5000, false, true},
      {"while the reply to a block is awaited: the 3 s wait ends at once", "C", 2000, false, false},
      {"with a packet half written: it goes out whole first", "C", std::numeric_limits<std::uint64_t>::max(), true,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    CancelledReceiver rx(c.opening);
    rx.cancelAtMs = c.cancelAtMs;
    rx.cancelMidPacket = c.midPacket;
    if (c.midPacket) rx.writeChunk = 100;
    if (!c.replies) {
      // A block gets an empty reply, so the sender is left waiting; the header gets nullopt, which
      // leaves its answer to the receiver.
      rx.script = [](const WrittenPacket& p, ScriptedReceiver& r) -> std::optional<ScriptedReceiver::Reply> {
        if (!r.IsHeader(p)) return ScriptedReceiver::Reply{""};
        return std::nullopt;
      };
    }
    firmware::CancellableTransferPort port(rx, rx.cancel);
    firmware::CBlockSender sender(&port);
    MemorySource source(TestImage(5000));
    EXPECT_EQ(sender.SendBatch("fw.bin", 5000, &source, firmware::kHandshakeTimeoutMs), firmware::ERR_CANCELLED);
    EXPECT_TRUE(port.Cancelled());
    if (c.cancelAtMs != std::numeric_limits<std::uint64_t>::max()) {
      // A cancel at 5000 ms must end the transfer by 5060 on the receiver's clock. The case
      // without a set time is skipped, as adding 60 to the maximum would wrap round to 59.
      EXPECT_LE(rx.nowMs, c.cancelAtMs + 60);
    }
    // Whole packets, then the two CANs (which the receiver may have taken for a packet of their own).
    std::string packets;
    // Dropping a recorded CAN pair here lets the comparison add it back once, whether or not the
    // receiver took it for a packet.
    for (const WrittenPacket& p : rx.packets)
      if (p.bytes != kCanCan) packets += p.bytes;
    EXPECT_EQ(rx.wire, packets + kCanCan) << rx.Labels();
    const std::size_t sent = rx.wire.size();
    std::uint8_t byte = 0;
    EXPECT_EQ(port.Read(&byte, 1, 1000), firmware::ERR_CANCELLED);
    EXPECT_EQ(port.Write("x", 1, 1000), firmware::ERR_CANCELLED);
    EXPECT_EQ(rx.wire.size(), sent) << "told once";
  }
}

}  // namespace
