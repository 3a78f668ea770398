// The YMODEM block sender against a receiver that answers with the fuzzer's
// bytes, over a port whose writes the fuzzer cuts short or fails. Every packet
// written must be well framed with a correct CRC-16 or sum, no packet is sent
// more than 10 times, the result is one of the sender's codes, and a transfer
// that reports success must have delivered the whole file: the header with
// name and size, every data block in order, EOT and the closing block, each
// accepted (ACK) where the mode asks for it.
#include <array>
#include <cstdint>
#include <cstring>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "firmware/block_sender.h"
#include "firmware/transfer_result.h"
#include "tests/firmware/test_image.h"
#include "tests/fuzz/support/fuzz_input.h"
#include "tests/fuzz/support/require.h"

namespace {

using namespace ymodem;

constexpr std::int32_t kNoByte = firmware::ERR_TIMEOUT;  // how the log records a read that found nothing

// One packet as the sender offered it in its first write of an attempt.
struct Attempt {
  std::string packet;
  std::size_t written = 0;
  std::size_t replyRead = 0;  // index in the read log of the first read after the last byte went out

  bool Complete() const { return written == packet.size(); }
  bool IsEot() const { return packet.size() == 1; }
  int Number() const { return static_cast<std::uint8_t>(packet[1]); }
  std::string_view Data() const { return std::string_view(packet).substr(3, packet[0] == STX ? 1024 : 128); }
  bool SameBlockAs(const Attempt& other) const {
    if (IsEot() || other.IsEot()) return IsEot() && other.IsEot();
    return packet[0] == other.packet[0] && Number() == other.Number();
  }
};

// The receiver's side. Its bytes come from the front of the input; 0xFF is an
// escape: 0xFF 0xFF is the byte 0xFF, 0xFF followed by an even byte a read
// that finds nothing, by an odd byte a failing read. Once the bytes run out
// every read finds nothing. Each write takes a choice: below 0xC0 all of it,
// then a cut of 1 to 48 bytes, then nothing within the time-out, then a
// failure.
class FuzzReceiver : public firmware::CTransferPort {
 public:
  explicit FuzzReceiver(FuzzInput& input) : input_(input) {}

  std::int32_t Open(const char*) override { return 0; }
  std::int32_t Configure(std::uint32_t) override { return 0; }
  void Close() override {}

  std::int32_t Write(const void* buffer, std::int32_t count, std::uint32_t) override {
    const std::string_view bytes(static_cast<const char*>(buffer), static_cast<std::size_t>(count));
    // The rest of a packet cut short, or a new attempt, which offers the whole packet.
    if (attempts.empty() || attempts.back().Complete() || bytes.size() != Pending())
      attempts.push_back({std::string(bytes)});
    Attempt& attempt = attempts.back();
    const std::uint8_t choice = input_.Choice();
    if (choice >= 0xFC) return firmware::ERR_PORT_WRITE;
    if (choice >= 0xF0) return 0;
    const std::size_t taken = choice < 0xC0 ? bytes.size() : std::min<std::size_t>(bytes.size(), choice - 0xC0 + 1);
    attempt.written += taken;
    if (attempt.Complete()) attempt.replyRead = reads.size();
    return static_cast<std::int32_t>(taken);
  }

  std::int32_t Read(void* buffer, std::int32_t, std::uint32_t) override {
    const std::int32_t value = NextReply();
    reads.push_back(value);
    if (value < 0) return value == kNoByte ? 0 : firmware::ERR_PORT_READ;
    *static_cast<std::uint8_t*>(buffer) = static_cast<std::uint8_t>(value);
    return 1;
  }

  std::vector<Attempt> attempts;
  std::vector<std::int32_t> reads;  // a byte, kNoByte, or ERR_PORT_READ

 private:
  std::size_t Pending() const { return attempts.back().packet.size() - attempts.back().written; }

  std::int32_t NextReply() {
    const std::string_view next = input_.Take(1);
    if (next.empty()) return kNoByte;
    const auto byte = static_cast<std::uint8_t>(next[0]);
    if (byte != 0xFF) return byte;
    const std::string_view escaped = input_.Take(1);
    const auto code = escaped.empty() ? 0 : static_cast<std::uint8_t>(escaped[0]);
    if (code == 0xFF) return 0xFF;
    return code % 2 == 0 ? kNoByte : firmware::ERR_PORT_READ;
  }

  FuzzInput& input_;
};

// CRC-16/XMODEM from a table, independent of the sender's bit-by-bit one.
std::uint16_t Crc16Xmodem(std::string_view data) {
  static const std::array<std::uint16_t, 256> kTable = [] {
    std::array<std::uint16_t, 256> table{};
    for (unsigned i = 0; i < 256; ++i) {
      unsigned crc = i << 8;
      for (int bit = 0; bit < 8; ++bit) crc = crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1;
      table[i] = static_cast<std::uint16_t>(crc);
    }
    return table;
  }();
  std::uint16_t crc = 0;
  for (char c : data)
    crc = static_cast<std::uint16_t>(crc << 8 ^ kTable[(crc >> 8 ^ static_cast<std::uint8_t>(c)) & 0xFF]);
  return crc;
}

bool WellFramed(const std::string& p) {
  if (p.size() == 1) return p[0] == static_cast<char>(EOT);
  if (p.size() < 3 || (p[0] != static_cast<char>(SOH) && p[0] != static_cast<char>(STX))) return false;
  const std::size_t n = p[0] == static_cast<char>(STX) ? 1024 : 128;
  if (static_cast<std::uint8_t>(p[2]) != static_cast<std::uint8_t>(~p[1])) return false;
  const std::string_view data = std::string_view(p).substr(3, n);
  if (p.size() == 3 + n + 2) {
    const std::uint16_t crc = Crc16Xmodem(data);
    return static_cast<std::uint8_t>(p[3 + n]) == crc >> 8 && static_cast<std::uint8_t>(p[4 + n]) == (crc & 0xFF);
  }
  unsigned sum = 0;
  for (char c : data) sum += static_cast<std::uint8_t>(c);
  return p.size() == 3 + n + 1 && static_cast<std::uint8_t>(p[3 + n]) == (sum & 0xFF);
}

// The header payload a receiver must get: the name with A-Z lowered and '\'
// made '/', a zero byte, the size in decimal, zeros to 128.
std::string ExpectedHeader(const std::string& name, std::uint32_t size) {
  std::string header;
  for (char c : name) header += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c == '\\' ? '/' : c;
  header += '\0';
  header += std::to_string(size);
  if (header.size() < 128) header.resize(128, '\0');
  return header;
}

// The packets that got through: whole ones, the last of each run of sends of
// the same block.
std::vector<Attempt> Delivered(const std::vector<Attempt>& attempts) {
  std::vector<Attempt> delivered;
  for (const Attempt& a : attempts) {
    if (!a.Complete()) continue;
    if (!delivered.empty() && delivered.back().SameBlockAs(a)) delivered.pop_back();
    delivered.push_back(a);
  }
  return delivered;
}

void CheckDelivery(const FuzzReceiver& rx, const firmware::CBlockSender& sender, const std::string& name,
                   const std::string& file) {
  const std::vector<Attempt> delivered = Delivered(rx.attempts);
  Require(delivered.size() >= 3, "a success delivered the header, EOT and the closing block");
  const Attempt& header = delivered.front();
  Require(!header.IsEot() && header.packet[0] == static_cast<char>(SOH) && header.Number() == 0 &&
              header.Data() == ExpectedHeader(name, static_cast<std::uint32_t>(file.size())),
          "the header block carries the name and the size");
  Require(header.Data().substr(126) == std::string_view("\0\0", 2), "the header's last two bytes stay zero");
  const Attempt& eot = delivered[delivered.size() - 2];
  const Attempt& closing = delivered.back();
  Require(eot.IsEot(), "EOT follows the data");
  Require(!closing.IsEot() && closing.packet[0] == static_cast<char>(SOH) && closing.Number() == 0 &&
              closing.Data() == std::string(128, '\0'),
          "an empty block 0 closes the batch");

  std::string received;
  for (std::size_t i = 1; i + 2 < delivered.size(); ++i) {
    const Attempt& block = delivered[i];
    Require(!block.IsEot() && block.Number() == static_cast<int>(i % 256), "data blocks are numbered 1, 2, ...");
    if (block.packet[0] == static_cast<char>(STX))
      Require(received.size() + 1024 <= file.size(), "a 1024-byte block carries file bytes only");
    received += block.Data();
  }
  Require(received.substr(0, file.size()) == file, "the data blocks carry the file");
  Require(received.size() - file.size() < 128 &&
              received.find_first_not_of(static_cast<char>(FILL), file.size()) == std::string::npos,
          "only fill bytes follow the file, less than a block of them");

  for (const Attempt& a : delivered) {
    if (!sender.ackEachBlock && !a.IsEot()) continue;  // streaming: only EOT waits for ACK
    Require(a.replyRead < rx.reads.size() && rx.reads[a.replyRead] == ACK, "each block counted as sent was ACKed");
  }
}

}  // namespace

// Choices from the back: the file size (up to 8191 bytes: 1024- and 128-byte
// blocks; the wrap of the block number after 255 is left to the unit tests,
// whose 256 KiB would slow every run), the name's length. From the front: the
// name, then the receiver's bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzInput input(data, size);
  const std::uint32_t fileSize = input.Choice16() & 0x1FFF;
  std::string name(input.Take(input.ChoiceBelow(160)));
  name.resize(std::strlen(name.c_str()));  // the sender takes a C string
  const std::string file = TestImage(fileSize);

  FuzzReceiver rx(input);
  MemorySource source(file);
  firmware::CBlockSender sender(&rx);
  const std::int32_t result = sender.SendBatch(name.c_str(), fileSize, &source, 30000);

  static const std::set<std::int32_t> kResults = {0,           firmware::ERR_PORT_WRITE, firmware::ERR_PORT_READ, firmware::ERR_TIMEOUT,
                                                  firmware::ERR_RETRIES, firmware::ERR_BAD_PROMPT, firmware::ERR_CANCELLED, firmware::ERR_NAME_TOO_LONG};
  Require(kResults.count(result) == 1, "the result is one of the sender's codes");
  if (result == firmware::ERR_NAME_TOO_LONG)
    Require(rx.attempts.empty() && rx.reads.empty(), "a name that does not fit sends and reads nothing");
  for (const Attempt& a : rx.attempts) Require(WellFramed(a.packet), "every packet is well framed and checked");
  int sends = 0;
  for (std::size_t i = 0; i < rx.attempts.size(); ++i) {
    sends = i > 0 && rx.attempts[i].SameBlockAs(rx.attempts[i - 1]) ? sends + 1 : 1;
    Require(sends <= 10, "no block is sent more than 10 times");
  }
  if (result == 0) CheckDelivery(rx, sender, name, file);
  return 0;
}
