#pragma once
#include <chrono>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "sim/pty_line.h"
#include "sim/tracker_link.h"

namespace sim {

// How the loader opens the batch, as a YMODEM receiver does.
enum class LoaderOpening {
  Crc,        // 'C': CRC-16, every block acknowledged
  Streaming,  // 'G': CRC-16, data blocks not acknowledged
  Checksum,   // NAK: 8-bit sum, every block acknowledged
};

enum class LoaderFault {
  None,
  NeverOpens,        // stays silent and ignores everything
  DropAck,           // accepts data block faultBlock but does not acknowledge it
  CorruptBlock,      // data block faultBlock arrives damaged the first time: NAK, then the resend is taken
  Cancel,            // answers data block faultBlock, and everything after it, with CAN CAN
  WrongPrompt,       // acknowledges the header, then prompts with the wrong character
  SilentAfterBlock,  // acknowledges data block faultBlock, then falls silent
  // A noisy line: one bit flipped in a share of the packets it receives (in
  // the block number, the data or the check, so the complement, CRC-16 or the
  // 8-bit sum always catches it) and of the replies it sends.
  NoisyLine,
  // A noisy loader: a stray byte, none of the protocol's, ahead of every reply.
  StrayBytes,
};

struct LoaderOptions {
  LoaderOpening opening = LoaderOpening::Crc;
  LoaderFault fault = LoaderFault::None;
  int faultBlock = 1;  // 1 is the first data block
  // From the start of the loader to its first opening character; then one a second.
  std::chrono::milliseconds firstOpening{50};
  // NoisyLine: the share of packets and of replies damaged, and the seed that
  // picks them, so a run can be repeated.
  double noiseShare = 0.2;
  std::uint32_t noiseSeed = 1;
};

// What the loader has received.
struct LoadedImage {
  std::string name;        // from the header block
  std::uint64_t size = 0;  // from the header block
  std::string data;        // the data blocks; cut to the size once complete
  bool complete = false;   // the closing block has arrived
  int rejectedBlocks = 0;  // blocks answered with NAK
  int endOfFileCount = 0;  // EOT bytes taken
  bool cancelledBySender = false;  // CAN CAN came between packets
};

// The tracker's firmware loader, started by the byte "1": a YMODEM batch
// receiver for one file. Checks block numbers and CRC or sum (a bad streamed
// block cancels the batch), answers the first EOT with NAK and the second with
// ACK, as YMODEM receivers do, and hands the line back to the firmware once
// the closing block has arrived, or once the sender has cancelled with CAN CAN.
class FirmwareLoader {
 public:
  explicit FirmwareLoader(LoaderOptions options) : options_(options) {}

  void Start(Clock::time_point now);
  bool Active() const { return phase_ != Phase::Off; }
  // Returns what came after a cancel, which is the firmware's again.
  std::string OnInput(std::string_view bytes, Clock::time_point now, TrackerLink& link);
  void OnTick(Clock::time_point now, TrackerLink& link);
  const LoadedImage& Image() const { return image_; }

 private:
  enum class Phase { Off, Opening, Receiving, Closing, Silent, Cancelled };

  char OpeningChar() const;
  bool Acknowledges() const { return options_.opening != LoaderOpening::Streaming; }
  std::size_t CheckSize() const { return options_.opening == LoaderOpening::Checksum ? 1 : 2; }
  // Takes complete packets from the front of pending_; returns what follows a cancel.
  std::string ProcessPending(TrackerLink& link);
  void OnEndOfFile(TrackerLink& link);
  void OnBlock(std::uint8_t number, std::string data, TrackerLink& link);
  void OnHeader(const std::string& data, TrackerLink& link);
  void OnDataBlock(std::uint8_t number, std::string data, TrackerLink& link);
  void Reject(TrackerLink& link);
  // The acknowledgement of the header and the prompt for the data.
  void AcceptHeader(TrackerLink& link);
  // Sends a reply, damaged on the way out on a noisy line.
  void Reply(std::string bytes, TrackerLink& link);
  // On a noisy line, for a share of the calls: flips one bit at or after `from`.
  void MaybeDamage(std::string& bytes, std::size_t from);

  const LoaderOptions options_;
  Phase phase_ = Phase::Off;
  Clock::time_point nextOpening_{};
  Clock::time_point lastInput_{};
  std::string pending_;
  int expectedBlock_ = 0;  // the next data block's counter, 1 first
  bool faultDone_ = false;
  std::mt19937 noise_;
  LoadedImage image_;
};

}  // namespace sim
