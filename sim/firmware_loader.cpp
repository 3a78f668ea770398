#include "sim/firmware_loader.h"


namespace sim {
namespace {

constexpr char kSoh = 0x01;
constexpr char kStx = 0x02;
constexpr char kEot = 0x04;
constexpr char kAck = 0x06;
constexpr char kNak = 0x15;
constexpr char kCan = 0x18;
constexpr char kCancel[] = "\x18\x18";
constexpr char kStray = '\xFF';

constexpr auto kOpeningPeriod = std::chrono::seconds(1);
// A block that stops arriving halfway is dropped and answered with NAK.
constexpr auto kStalledBlock = std::chrono::seconds(1);

// CRC-16/XMODEM in its usual byte-wise form, independent of the tool's.
std::uint16_t Crc16Xmodem(std::string_view data) {
  std::uint16_t crc = 0;
  for (unsigned char c : data) {
    crc ^= static_cast<std::uint16_t>(c << 8);
    for (int i = 0; i < 8; ++i) crc = static_cast<std::uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
  }
  return crc;
}

bool CheckMatches(std::string_view data, std::string_view check) {
  if (check.size() == 1) {
    unsigned char sum = 0;
    for (unsigned char c : data) sum = static_cast<unsigned char>(sum + c);
    return static_cast<unsigned char>(check[0]) == sum;
  }
  const std::uint16_t crc = Crc16Xmodem(data);
  return static_cast<unsigned char>(check[0]) == (crc >> 8) && static_cast<unsigned char>(check[1]) == (crc & 0xFF);
}

}  // namespace

void FirmwareLoader::Start(Clock::time_point now) {
  phase_ = Phase::Opening;
  nextOpening_ = now + options_.firstOpening;
  lastInput_ = now;
  pending_.clear();
  expectedBlock_ = 1;
  faultDone_ = false;
  noise_.seed(options_.noiseSeed);
  image_ = LoadedImage{};
}

void FirmwareLoader::MaybeDamage(std::string& bytes, std::size_t from) {
  if (options_.fault != LoaderFault::NoisyLine || bytes.size() <= from) return;
  if (static_cast<double>(noise_()) >= options_.noiseShare * 4294967296.0) return;
  const std::size_t at = from + noise_() % (bytes.size() - from);
  bytes[at] = static_cast<char>(bytes[at] ^ (1 << (noise_() % 8)));
}

void FirmwareLoader::Reply(std::string bytes, TrackerLink& link) {
  MaybeDamage(bytes, 0);
  if (options_.fault == LoaderFault::StrayBytes) bytes.insert(bytes.begin(), kStray);
  link.Send(bytes);
}

char FirmwareLoader::OpeningChar() const {
  switch (options_.opening) {
    case LoaderOpening::Streaming:
      return 'G';
    case LoaderOpening::Checksum:
      return kNak;
    case LoaderOpening::Crc:
      break;
  }
  return 'C';
}

void FirmwareLoader::OnTick(Clock::time_point now, TrackerLink& link) {
  if (phase_ == Phase::Opening && options_.fault != LoaderFault::NeverOpens && now >= nextOpening_) {
    link.Send(std::string(1, OpeningChar()));
    nextOpening_ = now + kOpeningPeriod;
  }
  const bool listening = phase_ == Phase::Opening || phase_ == Phase::Receiving || phase_ == Phase::Closing;
  if (listening && !pending_.empty() && now - lastInput_ > kStalledBlock) {
    pending_.clear();
    Reject(link);
  }
}

std::string FirmwareLoader::OnInput(std::string_view bytes, Clock::time_point now, TrackerLink& link) {
  if (phase_ == Phase::Off || phase_ == Phase::Silent || options_.fault == LoaderFault::NeverOpens) return {};
  lastInput_ = now;
  pending_.append(bytes);
  return ProcessPending(link);
}

std::string FirmwareLoader::ProcessPending(TrackerLink& link) {
  while (!pending_.empty() && phase_ != Phase::Off && phase_ != Phase::Silent) {
    const char first = pending_[0];
    if (first == kEot) {
      pending_.erase(0, 1);
      OnEndOfFile(link);
      continue;
    }
    if (first == kCan) {
      if (pending_.size() < 2) return {};  // a second one may follow
      if (pending_[1] == kCan) {
        image_.cancelledBySender = true;
        phase_ = Phase::Off;  // back to the tracker's firmware
        std::string rest = pending_.substr(2);
        pending_.clear();
        return rest;
      }
    }
    if (first != kSoh && first != kStx) {
      pending_.erase(0, 1);  // noise between packets
      continue;
    }
    const std::size_t size = first == kStx ? 1024 : 128;
    const std::size_t total = 3 + size + CheckSize();
    if (pending_.size() < total) return {};
    std::string packet = pending_.substr(0, total);
    pending_.erase(0, total);
    if (phase_ == Phase::Cancelled) {
      Reply(kCancel, link);
      continue;
    }
    MaybeDamage(packet, 1);  // its first byte stays: a packet's start is never lost
    const auto number = static_cast<std::uint8_t>(packet[1]);
    std::string data = packet.substr(3, size);
    if (options_.fault == LoaderFault::CorruptBlock && !faultDone_ && phase_ == Phase::Receiving &&
        expectedBlock_ == options_.faultBlock && number == static_cast<std::uint8_t>(expectedBlock_)) {
      data[size / 2] ^= 0x5A;  // damaged on the line
      faultDone_ = true;
    }
    const bool intact = number == static_cast<std::uint8_t>(~static_cast<std::uint8_t>(packet[2])) &&
                        CheckMatches(data, std::string_view(packet).substr(3 + size));
    if (!intact) {
      Reject(link);
      continue;
    }
    OnBlock(number, std::move(data), link);
  }
  return {};
}

void FirmwareLoader::OnBlock(std::uint8_t number, std::string data, TrackerLink& link) {
  switch (phase_) {
    case Phase::Opening:
      if (number == 0) {
        OnHeader(data, link);
      } else {
        Reject(link);
      }
      return;
    case Phase::Receiving:
      OnDataBlock(number, std::move(data), link);
      return;
    case Phase::Closing:
      if (number != 0 || data.find_first_not_of('\0') != std::string::npos) {
        Reject(link);  // a second file is more than a loader takes
        return;
      }
      if (image_.size <= image_.data.size()) image_.data.resize(image_.size);
      image_.complete = true;
      Reply(std::string(1, kAck), link);
      phase_ = Phase::Off;  // back to the tracker's firmware
      return;
    default:
      return;
  }
}

void FirmwareLoader::OnHeader(const std::string& data, TrackerLink& link) {
  const std::size_t end = data.find('\0');
  image_.name = data.substr(0, end);
  if (image_.name.empty()) {  // an empty batch
    Reply(std::string(1, kAck), link);
    phase_ = Phase::Off;
    return;
  }
  image_.size = 0;
  for (std::size_t i = end + 1; i < data.size() && data[i] >= '0' && data[i] <= '9'; ++i)
    image_.size = image_.size * 10 + static_cast<std::uint64_t>(data[i] - '0');
  AcceptHeader(link);
  phase_ = Phase::Receiving;
  expectedBlock_ = 1;
}

void FirmwareLoader::AcceptHeader(TrackerLink& link) {
  std::string reply;
  if (Acknowledges()) reply += kAck;
  char prompt = OpeningChar();
  if (options_.fault == LoaderFault::WrongPrompt) prompt = prompt == 'C' ? 'G' : 'C';
  reply += prompt;
  Reply(reply, link);
}

void FirmwareLoader::OnDataBlock(std::uint8_t number, std::string data, TrackerLink& link) {
  if (number == 0 && expectedBlock_ == 1) {
    AcceptHeader(link);  // the header again: its acknowledgement was lost, so the prompt too
    return;
  }
  if (number == static_cast<std::uint8_t>(expectedBlock_ - 1)) {
    if (Acknowledges()) Reply(std::string(1, kAck), link);  // a resend of a block already taken
    return;
  }
  if (number != static_cast<std::uint8_t>(expectedBlock_)) {
    Reject(link);
    return;
  }
  image_.data += data;
  const int index = expectedBlock_++;
  if (!faultDone_ && index == options_.faultBlock) {
    switch (options_.fault) {
      case LoaderFault::DropAck:
        faultDone_ = true;
        return;
      case LoaderFault::Cancel:
        phase_ = Phase::Cancelled;
        Reply(kCancel, link);
        return;
      case LoaderFault::SilentAfterBlock:
        phase_ = Phase::Silent;
        break;
      default:
        break;
    }
  }
  if (Acknowledges()) Reply(std::string(1, kAck), link);
}

void FirmwareLoader::OnEndOfFile(TrackerLink& link) {
  switch (phase_) {
    case Phase::Cancelled:
      Reply(kCancel, link);
      return;
    case Phase::Receiving:
      if (++image_.endOfFileCount == 1) {
        Reply(std::string(1, kNak), link);  // YMODEM receivers make the sender confirm the end
        return;
      }
      phase_ = Phase::Closing;
      Reply(std::string{kAck, OpeningChar()}, link);
      return;
    case Phase::Closing:  // our ACK was lost
      ++image_.endOfFileCount;
      Reply(std::string{kAck, OpeningChar()}, link);
      return;
    default:
      return;
  }
}

void FirmwareLoader::Reject(TrackerLink& link) {
  ++image_.rejectedBlocks;
  if (!Acknowledges() && phase_ == Phase::Receiving) {
    // A streamed block is never sent again, so a YMODEM-g receiver cancels
    // the batch rather than let it end with a hole in the image.
    phase_ = Phase::Cancelled;
    Reply(kCancel, link);
    return;
  }
  Reply(std::string(1, kNak), link);
}

}  // namespace sim
