#pragma once
#include <cstdint>

#include "firmware/block_source.h"
#include "firmware/transfer_port.h"

namespace ymodem {
constexpr std::uint8_t SOH = 0x01;   // block of 128 data bytes
constexpr std::uint8_t STX = 0x02;   // block of 1024 data bytes
constexpr std::uint8_t EOT = 0x04;   // end of file
constexpr std::uint8_t ACK = 0x06;
constexpr std::uint8_t NAK = 0x15;   // rejected; as the opening: use the 8-bit sum
constexpr std::uint8_t CAN = 0x18;   // two in a row cancel
constexpr std::uint8_t FILL = 0x1A;  // pads the last data block
constexpr std::uint8_t kOpenCrc = 'C';
constexpr std::uint8_t kOpenStreaming = 'G';

constexpr std::int32_t kHeaderSize = 128;
constexpr std::int32_t kMaxPacketSize = 3 + 1024 + 2;
}  // namespace ymodem

namespace firmware {

// Sends one file as a YMODEM batch: header block 0 with name and size, data in
// 1024- and 128-byte blocks, EOT, and an empty block 0 that closes the batch.
// A receiver opening with 'G' gets the blocks streamed without acknowledgement,
// one opening with NAK gets them with an 8-bit sum instead of CRC-16. Every
// operation returns 0 (or a count) on success, a negative code of
// firmware/transfer_result.h on failure; a failure ends the batch at once.
// Lives on the stack for one transfer and allocates nothing.
class CBlockSender {
 public:
  explicit CBlockSender(CTransferPort* port) : port(port) {}

  std::int32_t SendBatch(const char* fileName, std::uint32_t fileSize, CBlockSource* source,
                         std::uint32_t handshakeTimeoutMs);
  // Waits for the receiver's opening character and sets the mode from it.
  std::int32_t WaitHandshake(std::uint32_t timeoutMs);
  // Sends one block from the front of the data (EOT when count is 0) until it
  // is accepted; returns the number of data bytes it took.
  std::int32_t SendBlock(const std::uint8_t* data, std::int32_t count);
  // Sends all of the data as blocks; with length 0 sends EOT once.
  std::int32_t SendBuffer(const std::uint8_t* data, std::int32_t length);
  // Sends the whole source as data blocks numbered from 1, then EOT.
  std::int32_t SendData(CBlockSource* source);
  // The header payload: the name with A-Z lowered and '\' turned into '/', a
  // zero byte, the size in decimal, zeros to 128. ERR_NAME_TOO_LONG unless the
  // last two bytes stay zero.
  static std::int32_t BuildHeaderBlock(std::uint8_t* buffer, const char* fileName, std::uint32_t fileSize);
  // The next byte (0..255), ERR_TIMEOUT when none came, or the port's code.
  std::int32_t ReadByte(std::uint32_t timeoutMs);
  // Classifies a value from ReadByte: 1 accepted (ACK), 0 not accepted,
  // negative to stop (ERR_CANCELLED on a second CAN in a row).
  std::int32_t CheckReply(std::int32_t value);

  CTransferPort* port;         // not owned
  std::int32_t blockNumber = 0;  // only the low 8 bits go on the wire
  bool crcMode = true;         // CRC-16, else the 8-bit sum
  bool ackEachBlock = true;    // false when streaming ('G')
  bool allow1K = true;
  std::uint8_t handshakeChar = 0;  // the opening received, the prompt expected later
  std::int32_t canCount = 0;       // CAN bytes in a row among the classified replies

 private:
  enum SendOutcome { kRejected, kAccepted, kSwitchToCrc };
  // Builds the packet for the front of the data; sets *consumed and, for EOT, *waitForAck.
  std::int32_t BuildPacket(std::uint8_t* packet, const std::uint8_t* data, std::int32_t count,
                           std::int32_t* consumed, bool* waitForAck) const;
  // Writes the packet once and judges the reply: a SendOutcome or a negative code.
  std::int32_t SendPacketOnce(const std::uint8_t* packet, std::int32_t length, bool waitForAck);
  std::int32_t ReadPrompt();
  // Drops input until a read of the given time-out finds nothing.
  void DiscardInput(std::uint32_t quietMs);
};

}  // namespace firmware
