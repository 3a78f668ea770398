#pragma once
#include <atomic>
#include <cstdint>

#include "platform/serial_port.h"

// Result of the last device answer check; the caller clears it before a check
// and reads it once the check's thread has ended or its wait ran out.
extern std::atomic<bool> g_bDeviceFound;
// When set, the next check passes at once without sending anything (the port
// scan uses this); the check clears it after sending its first command.
extern std::atomic<bool> g_bSkipDeviceCheck;

// Asks the GSM module behind an open port to identify itself ("ati\r", and if
// that gets no answer "2", "at\r", "ati\r") and sets g_bDeviceFound when one
// read holds both "SIEMENS" and "OK". Run on its own thread; returns 1. It ends
// within about 8.1 s however much the device sends.
std::uint32_t CheckDeviceThread(platform::PortHandle port);
