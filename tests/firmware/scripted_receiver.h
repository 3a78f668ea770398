#pragma once
#include <algorithm>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "firmware/block_sender.h"
#include "firmware/transfer_result.h"

// One packet as the sender wrote it, and when (on the fake clock).
struct WrittenPacket {
  std::string bytes;
  std::uint64_t atMs = 0;

  bool IsEot() const { return bytes.size() == 1 && bytes[0] == ymodem::EOT; }
  int Number() const { return static_cast<std::uint8_t>(bytes.at(1)); }
  std::string Data() const { return bytes.substr(3, bytes[0] == ymodem::STX ? 1024 : 128); }
  // "SOH0", "STX1", "EOT".
  std::string Label() const {
    if (IsEot()) return "EOT";
    return (bytes[0] == ymodem::STX ? "STX" : "SOH") + std::to_string(Number());
  }
};

// A YMODEM receiver on the far side of a fake transfer port. Each Write of the
// sender is one packet (unless writes are cut short), which the receiver
// answers as a YMODEM receiver does or as the test's script says. Time is a
// fake clock: a read that finds nothing moves it on by its whole time-out, so
// waits of seconds cost nothing.
class ScriptedReceiver : public firmware::CTransferPort {
 public:
  struct Reply {
    std::string bytes;
    std::uint64_t delayMs = 1;  // after the packet
  };
  // Returns the answer to the packet, or nothing for the usual one.
  using Script = std::function<std::optional<Reply>(const WrittenPacket&, ScriptedReceiver&)>;

  // The opening bytes arrive at 1000 ms; the last of them is the opening
  // character that later prompts repeat. Empty: a receiver that never opens.
  explicit ScriptedReceiver(const std::string& opening = "C") : opening_(opening.empty() ? 0 : opening.back()) {
    Offer(opening, 1000);
  }

  Script script;
  // Bytes taken per Write; 0 takes whole packets.
  std::size_t writeChunk = 0;
  std::optional<std::int32_t> writeResult;  // forced result of every Write

  std::vector<WrittenPacket> packets;
  int abandoned = 0;  // packets cut short and never finished
  std::uint64_t nowMs = 0;
  int reads = 0;

  // A line that never goes quiet: a stray byte every period from the given time on.
  void NoiseFrom(std::uint64_t atMs, std::uint64_t everyMs) {
    nextNoiseMs_ = atMs;
    noiseEveryMs_ = everyMs;
  }
  // Makes bytes readable from the given time on.
  void Offer(const std::string& bytes, std::uint64_t atMs) {
    auto at = std::upper_bound(input_.begin(), input_.end(), atMs,
                               [](std::uint64_t t, const TimedByte& b) { return t < b.atMs; });
    for (char c : bytes) at = std::next(input_.insert(at, {atMs, static_cast<std::uint8_t>(c)}));
  }
  int EotsSeen() const {
    int n = 0;
    for (const auto& p : packets) n += p.IsEot();
    return n;
  }
  // Times this packet label was written before, the current one excluded.
  int EarlierCopies(const WrittenPacket& packet) const {
    int n = 0;
    for (std::size_t i = 0; i + 1 < packets.size(); ++i) n += packets[i].Label() == packet.Label();
    return n;
  }
  // Block 0 before any data block (block 256 also carries 0).
  bool IsHeader(const WrittenPacket& packet) const {
    if (packet.IsEot() || packet.Number() != 0) return false;
    for (const auto& p : packets)
      if (p.IsEot() || p.Number() != 0) return false;
    return true;
  }
  std::string Labels() const {
    std::string all;
    for (const auto& p : packets) all += (all.empty() ? "" : " ") + p.Label();
    return all;
  }
  std::size_t WireBytes() const {
    std::size_t n = 0;
    for (const auto& p : packets) n += p.bytes.size();
    return n;
  }

  std::int32_t Open(const char*) override { return 0; }
  std::int32_t Configure(std::uint32_t) override { return 0; }
  void Close() override {}

  std::int32_t Write(const void* buffer, std::int32_t count, std::uint32_t) override {
    if (writeResult) return *writeResult;
    const std::size_t taken = writeChunk == 0 ? static_cast<std::size_t>(count)
                                              : std::min<std::size_t>(writeChunk, static_cast<std::size_t>(count));
    if (!partial_.empty() && nowMs >= lastWriteMs_ + 500) {  // the sender gave the part up and starts afresh
      partial_.clear();
      ++abandoned;
    }
    lastWriteMs_ = nowMs;
    partial_.append(static_cast<const char*>(buffer), taken);
    if (writeChunk == 0 || partial_.size() >= PacketLength(partial_)) {
      packets.push_back({partial_, nowMs});
      partial_.clear();
      Answer(packets.back());
    }
    return static_cast<std::int32_t>(taken);
  }

  std::int32_t Read(void* buffer, std::int32_t, std::uint32_t timeoutMs) override {
    ++reads;
    while (noiseEveryMs_ != 0 && nextNoiseMs_ <= nowMs + timeoutMs) {
      Offer("x", nextNoiseMs_);
      nextNoiseMs_ += noiseEveryMs_;
    }
    if (input_.empty() || input_.front().atMs > nowMs + timeoutMs) {
      nowMs += timeoutMs;
      return 0;
    }
    nowMs = std::max(nowMs, input_.front().atMs);
    *static_cast<std::uint8_t*>(buffer) = input_.front().byte;
    input_.pop_front();
    return 1;
  }

 private:
  struct TimedByte {
    std::uint64_t atMs;
    std::uint8_t byte;
  };

  // Length of the packet that begins the bytes, with the check the opening asked for.
  std::size_t PacketLength(const std::string& bytes) const {
    if (bytes[0] == ymodem::EOT) return 1;
    return 3 + (bytes[0] == ymodem::STX ? 1024 : 128) + (opening_ == ymodem::NAK ? 1 : 2);
  }

  void Answer(const WrittenPacket& packet) {
    std::optional<Reply> reply = script ? script(packet, *this) : std::nullopt;
    if (!reply) reply = UsualReply(packet);
    Offer(reply->bytes, packet.atMs + reply->delayMs);
  }

  // A YMODEM receiver: ACK and prompt after the header, ACK each data block
  // (nothing when streaming), NAK the first EOT, ACK and prompt after the
  // second, ACK the closing block.
  Reply UsualReply(const WrittenPacket& packet) const {
    const std::string ack(1, ymodem::ACK);
    const std::string prompt(1, opening_);
    const bool streaming = opening_ == ymodem::kOpenStreaming;
    if (packet.IsEot()) return {EotsSeen() == 1 ? std::string(1, ymodem::NAK) : ack + prompt};
    if (EotsSeen() > 0) return {ack};  // the closing block
    if (IsHeader(packet)) return {streaming ? prompt : ack + prompt};
    return {streaming ? "" : ack};
  }

  const char opening_;
  std::deque<TimedByte> input_;
  std::string partial_;
  std::uint64_t lastWriteMs_ = 0;
  std::uint64_t nextNoiseMs_ = 0;
  std::uint64_t noiseEveryMs_ = 0;
};
