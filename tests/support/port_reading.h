#pragma once
#include <chrono>
#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "platform/tick.h"

// Reads from a port until the text has arrived or the time is up; returns all read.
inline std::string ReadUntil(platform::SerialPort& port, std::string_view text, int milliseconds) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  while (got.find(text) == std::string::npos && std::chrono::steady_clock::now() < deadline) {
    char buffer[512];
    port.WaitReadable(10);
    long n = port.Read(buffer, sizeof buffer);
    if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

inline long ElapsedMs(std::chrono::steady_clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}
