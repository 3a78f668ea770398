#include "firmware/block_check.h"

namespace firmware {

namespace {

void ShiftIn(std::uint32_t* reg, std::uint8_t byte) {
  for (int bit = 7; bit >= 0; --bit) {
    const bool carry = (*reg & 0x8000) != 0;
    *reg = ((*reg << 1) | ((byte >> bit) & 1u)) & 0xFFFF;
    if (carry) *reg ^= 0x1021;
  }
}

}  // namespace

std::uint16_t Crc16(const std::uint8_t* data, std::size_t length) {
  std::uint32_t reg = 0;
  for (std::size_t i = 0; i < length; ++i) ShiftIn(&reg, data[i]);
  // Two zero bytes flush the message through the register.
  ShiftIn(&reg, 0);
  ShiftIn(&reg, 0);
  return static_cast<std::uint16_t>(reg);
}

std::uint8_t Checksum8(const std::uint8_t* data, std::size_t length) {
  std::uint8_t sum = 0;
  for (std::size_t i = 0; i < length; ++i) sum = static_cast<std::uint8_t>(sum + data[i]);
  return sum;
}

}  // namespace firmware
