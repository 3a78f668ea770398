#pragma once
#include <cstdint>

namespace platform {

// Text colours as 0x00BBGGRR values, the form every pane append takes.
using COLORREF = std::uint32_t;

constexpr COLORREF Rgb(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return COLORREF(r) | (COLORREF(g) << 8) | (COLORREF(b) << 16);
}
constexpr std::uint8_t RedOf(COLORREF c) { return c & 0xFF; }
constexpr std::uint8_t GreenOf(COLORREF c) { return (c >> 8) & 0xFF; }
constexpr std::uint8_t BlueOf(COLORREF c) { return (c >> 16) & 0xFF; }

constexpr COLORREF kBlack = Rgb(0, 0, 0);
constexpr COLORREF kRed = Rgb(255, 0, 0);
constexpr COLORREF kBlue = Rgb(0, 0, 255);
constexpr COLORREF kGreen = Rgb(0, 125, 0);

}  // namespace platform
