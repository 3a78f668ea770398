#include "firmware/block_sender.h"

#include <algorithm>
#include <cstring>

#include "firmware/block_check.h"
#include "firmware/transfer_result.h"
#include "platform/tick.h"

namespace firmware {

using namespace ymodem;

namespace {

constexpr int kMaxAttempts = 10;
constexpr std::uint32_t kHandshakePollMs = 10;
constexpr std::uint32_t kMinHandshakeBudgetMs = 11000;
constexpr std::uint32_t kWriteTimeoutMs = 1000;
constexpr std::uint32_t kReplyTimeoutMs = 3000;
constexpr std::uint32_t kPromptTimeoutMs = 11000;
constexpr std::uint32_t kResendQuietMs = 500;
// Partly written packet: a short look for a reply before writing the rest.
constexpr std::uint32_t kPartialWriteReplyMs = 10;
// A line that never goes quiet ends a discard after this long.
constexpr std::uint32_t kMaxDiscardMs = 3000;

}  // namespace

std::int32_t CBlockSender::SendBatch(const char* fileName, std::uint32_t fileSize, CBlockSource* source,
                                     std::uint32_t handshakeTimeoutMs) {
  allow1K = true;
  std::uint8_t header[kHeaderSize];
  std::int32_t r = BuildHeaderBlock(header, fileName, fileSize);
  if (r < 0) return r;
  if ((r = WaitHandshake(handshakeTimeoutMs)) < 0) return r;
  blockNumber = 0;
  if ((r = SendBlock(header, kHeaderSize)) < 0) return r;
  if ((r = ReadPrompt()) < 0) return r;
  if ((r = SendData(source)) < 0) return r;
  if ((r = ReadPrompt()) < 0) return r;
  std::memset(header, 0, sizeof header);  // the empty header closes the batch
  blockNumber = 0;
  r = SendBlock(header, kHeaderSize);
  return r < 0 ? r : 0;
}

std::int32_t CBlockSender::ReadPrompt() {
  const std::int32_t v = ReadByte(kPromptTimeoutMs);
  if (v < 0) return v;
  return v == handshakeChar ? 0 : ERR_BAD_PROMPT;
}

std::int32_t CBlockSender::WaitHandshake(std::uint32_t timeoutMs) {
  DiscardInput(0);
  canCount = 0;
  std::uint32_t budget = std::max(timeoutMs, kMinHandshakeBudgetMs);
  for (;;) {
    const std::int32_t v = ReadByte(kHandshakePollMs);
    if (v == kOpenStreaming || v == kOpenCrc || v == NAK) {
      crcMode = v != NAK;
      ackEachBlock = v != kOpenStreaming;
      handshakeChar = static_cast<std::uint8_t>(v);
      return 0;
    }
    if (v < 0 && v != ERR_TIMEOUT) return v;
    if (budget < kHandshakePollMs) return ERR_TIMEOUT;
    budget -= kHandshakePollMs;
  }
}

std::int32_t CBlockSender::CheckReply(std::int32_t value) {
  if (value < 0) return value;
  if (value == CAN) {
    if (canCount != 0) {
      ++canCount;
      return ERR_CANCELLED;
    }
    canCount = 1;
    return 0;
  }
  canCount = 0;
  return value == ACK ? 1 : 0;
}

std::int32_t CBlockSender::ReadByte(std::uint32_t timeoutMs) {
  std::uint8_t byte = 0;
  const std::int32_t n = port->Read(&byte, 1, timeoutMs);
  if (n < 0) return n;
  return n == 0 ? ERR_TIMEOUT : byte;
}

void CBlockSender::DiscardInput(std::uint32_t quietMs) {
  const std::uint32_t start = platform::GetTickCount();
  while (ReadByte(quietMs) >= 0 && platform::GetTickCount() - start < kMaxDiscardMs) {
  }
}

std::int32_t CBlockSender::BuildPacket(std::uint8_t* packet, const std::uint8_t* data, std::int32_t count,
                                       std::int32_t* consumed, bool* waitForAck) const {
  const std::int32_t size = allow1K && count >= 1024 ? 1024 : 128;
  const std::int32_t used = std::min(count, size);
  *consumed = used;
  if (used == 0) {
    packet[0] = EOT;
    *waitForAck = true;  // EOT waits for ACK in streaming mode too
    return 1;
  }
  packet[0] = size == 1024 ? STX : SOH;
  packet[1] = static_cast<std::uint8_t>(blockNumber);
  packet[2] = static_cast<std::uint8_t>(~blockNumber);
  std::uint8_t* field = packet + 3;
  std::memcpy(field, data, static_cast<std::size_t>(used));
  std::memset(field + used, FILL, static_cast<std::size_t>(size - used));
  if (!crcMode) {
    field[size] = Checksum8(field, static_cast<std::size_t>(size));
    return 3 + size + 1;
  }
  const std::uint16_t crc = Crc16(field, static_cast<std::size_t>(size));
  field[size] = static_cast<std::uint8_t>(crc >> 8);
  field[size + 1] = static_cast<std::uint8_t>(crc);
  return 3 + size + 2;
}

std::int32_t CBlockSender::SendPacketOnce(const std::uint8_t* packet, std::int32_t length, bool waitForAck) {
  for (std::int32_t written = 0; written < length;) {
    const std::int32_t n = port->Write(packet + written, length - written, kWriteTimeoutMs);
    if (n < 0) return n;
    if (n == 0) return ERR_TIMEOUT;
    written += n;
    if (written < length) {
      const std::int32_t r = CheckReply(ReadByte(kPartialWriteReplyMs));
      if (r == 0) return kRejected;
      if (r < 0 && r != ERR_TIMEOUT) return r;
    }
  }
  if (!waitForAck) {
    // Streaming: one look that does not wait; only a port failure or a cancel stops.
    const std::int32_t r = CheckReply(ReadByte(0));
    return r >= 0 || r == ERR_TIMEOUT ? kAccepted : r;
  }
  const std::int32_t reply = ReadByte(kReplyTimeoutMs);
  const std::int32_t r = CheckReply(reply);
  if (r < 0) return r;  // no reply in time is not retried
  if (r == 1) return kAccepted;
  if (reply == kOpenCrc && !crcMode) return kSwitchToCrc;
  return kRejected;
}

std::int32_t CBlockSender::SendBlock(const std::uint8_t* data, std::int32_t count) {
  int attemptsLeft = kMaxAttempts;
  bool waitForAck = ackEachBlock;
  std::uint8_t packet[kMaxPacketSize];
  std::int32_t consumed = 0;
  std::int32_t length = BuildPacket(packet, data, count, &consumed, &waitForAck);
  for (;;) {
    if (attemptsLeft == 0) return ERR_RETRIES;
    --attemptsLeft;
    const std::int32_t outcome = SendPacketOnce(packet, length, waitForAck);
    if (outcome < 0) return outcome;
    if (outcome == kAccepted) break;
    if (outcome == kSwitchToCrc) {
      crcMode = true;  // the same block again, now with CRC-16, on the next attempt
      length = BuildPacket(packet, data, count, &consumed, &waitForAck);
      continue;
    }
    DiscardInput(kResendQuietMs);
  }
  ++blockNumber;
  return consumed;
}

std::int32_t CBlockSender::SendBuffer(const std::uint8_t* data, std::int32_t length) {
  do {
    const std::int32_t consumed = SendBlock(data, length);
    if (consumed < 0) return consumed;
    data += consumed;
    length -= consumed;
  } while (length > 0);
  return 0;
}

std::int32_t CBlockSender::SendData(CBlockSource* source) {
  blockNumber = 1;
  std::uint8_t buffer[1024];
  for (;;) {
    const std::int32_t count = source->Read(buffer, sizeof buffer);
    if (count < 0) return ERR_SOURCE;
    const std::int32_t r = SendBuffer(buffer, count);
    if (r < 0) return r;
    if (count == 0) return 0;  // EOT sent and accepted
  }
}

std::int32_t CBlockSender::BuildHeaderBlock(std::uint8_t* buffer, const char* fileName, std::uint32_t fileSize) {
  std::memset(buffer, 0, kHeaderSize);
  std::int32_t used = 0;
  for (const char* p = fileName;; ++p) {
    if (used >= kHeaderSize - 1) return ERR_NAME_TOO_LONG;  // no room left for the terminator
    std::uint8_t c = static_cast<std::uint8_t>(*p);
    if (c >= 'A' && c <= 'Z') c = static_cast<std::uint8_t>(c - 'A' + 'a');
    if (c == '\\') c = '/';
    buffer[used++] = c;
    if (c == 0) break;
  }
  char digits[10];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + fileSize % 10);
    fileSize /= 10;
  } while (fileSize != 0);
  if (used + count > kHeaderSize - 2) return ERR_NAME_TOO_LONG;
  while (count > 0) buffer[used++] = static_cast<std::uint8_t>(digits[--count]);
  return 0;
}

}  // namespace firmware
