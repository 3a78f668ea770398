#pragma once
#include <cstddef>
#include <cstdint>

namespace firmware {

// CRC-16 as XMODEM uses it (polynomial 0x1021, initial 0, no reflection, no
// final XOR; 0x31C3 over "123456789"), computed bit by bit without a table.
std::uint16_t Crc16(const std::uint8_t* data, std::size_t length);

// The low 8 bits of the sum of the bytes.
std::uint8_t Checksum8(const std::uint8_t* data, std::size_t length);

}  // namespace firmware
