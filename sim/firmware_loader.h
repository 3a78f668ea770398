#pragma once
#include <chrono>
#include <cstdint>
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
};

struct LoaderOptions {
  LoaderOpening opening = LoaderOpening::Crc;
  LoaderFault fault = LoaderFault::None;
  int faultBlock = 1;  // 1 is the first data block
  // From the start of the loader to its first opening character; then one a second.
  std::chrono::milliseconds firstOpening{50};
};

// What the loader has received.
struct LoadedImage {
  std::string name;        // from the header block
  std::uint64_t size = 0;  // from the header block
  std::string data;        // the data blocks; cut to the size once complete
  bool complete = false;   // the closing block has arrived
  int rejectedBlocks = 0;  // blocks answered with NAK
  int endOfFileCount = 0;  // EOT bytes taken
};

// The tracker's firmware loader, started by the byte "1": a YMODEM batch
// receiver for one file. Checks block numbers and CRC or sum, answers the first
// EOT with NAK and the second with ACK, as YMODEM receivers do, and hands the
// line back to the firmware once the closing block has arrived.
class FirmwareLoader {
 public:
  explicit FirmwareLoader(LoaderOptions options) : options_(options) {}

  void Start(Clock::time_point now);
  bool Active() const { return phase_ != Phase::Off; }
  void OnInput(std::string_view bytes, Clock::time_point now, TrackerLink& link);
  void OnTick(Clock::time_point now, TrackerLink& link);
  const LoadedImage& Image() const { return image_; }

 private:
  enum class Phase { Off, Opening, Receiving, Closing, Silent, Cancelled };

  char OpeningChar() const;
  bool Acknowledges() const { return options_.opening != LoaderOpening::Streaming; }
  std::size_t CheckSize() const { return options_.opening == LoaderOpening::Checksum ? 1 : 2; }
  // Takes complete packets from the front of pending_.
  void ProcessPending(TrackerLink& link);
  void OnEndOfFile(TrackerLink& link);
  void OnBlock(std::uint8_t number, std::string data, TrackerLink& link);
  void OnHeader(const std::string& data, TrackerLink& link);
  void OnDataBlock(std::uint8_t number, std::string data, TrackerLink& link);
  void Reject(TrackerLink& link);

  const LoaderOptions options_;
  Phase phase_ = Phase::Off;
  Clock::time_point nextOpening_{};
  Clock::time_point lastInput_{};
  std::string pending_;
  int expectedBlock_ = 0;  // the next data block's counter, 1 first
  bool faultDone_ = false;
  LoadedImage image_;
};

}  // namespace sim
