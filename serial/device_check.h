#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "platform/thread.h"

namespace serial {

// Result of the last device answer check; the caller clears it before a check
// and reads it once the check's thread has ended or its wait ran out.
extern std::atomic<bool> g_bDeviceFound;
// When set, the next check passes at once without sending anything (the port
// scan uses this); the check clears it after sending its first command.
extern std::atomic<bool> g_bSkipDeviceCheck;

// Asks the GSM module behind an open port to identify itself ("ati\r", and if
// that gets no answer "2", "at\r", "ati\r") and sets g_bDeviceFound when one
// read holds both "SIEMENS" and "OK". Run on its own thread; returns 1. It ends
// within about 8.1 s however much the device sends. *answer, when given, gets
// the read that held the answer.
std::uint32_t CheckDeviceThread(platform::PortHandle port, std::shared_ptr<std::string> answer = nullptr);

// Start's check of the tracker on an open port: clears both flags, runs
// CheckDeviceThread on a thread of its own and waits for it (at most 60000 ms)
// with `wait`. True when a device answered; *answer then holds its answer.
using ThreadWait = std::function<bool(platform::WorkerThread& thread, std::uint32_t milliseconds)>;
bool CheckForDevice(const platform::PortHandle& port, const ThreadWait& wait, std::string* answer);

// The GSM module's identification in an answer to "ati": its lines between the
// echo and "OK", empty ones left out, joined by CR LF ("SIEMENS\r\nMC55i\r\n...").
std::string ModuleIdentityOf(std::string_view answer);

}  // namespace serial
