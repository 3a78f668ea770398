#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "platform/serial_port.h"
#include "serial/session_log.h"

namespace serial {

using platform::PortHandle;

// What the user is told when an open port goes away.
constexpr char kPortLostText[] = "Port lost";

// Opens a COM port by the name the user sees ("COM3", an alias or a device
// path), pulses a break and applies the tool's line settings: the given rate,
// 8 data bits, no parity, one stop bit, no flow control, DTR and RTS held off;
// reads return what is buffered or wait up to 100 ms for a first byte. Null
// when the port does not exist, is held elsewhere, refuses the break, or the
// name is longer than 59 characters; then *whyNot, when given, tells the user
// why in one line ("/dev/ttyUSB0: no such device (unplugged?)").
PortHandle OpenComPort(const char* name, std::uint32_t rate, std::string* whyNot = nullptr);

// The device a port name opens (see platform::DevicePathForPort); nothing for
// an empty name (no item selected) or one over 59 characters, with *whyNot
// saying which.
std::optional<std::string> PortDevicePath(const std::string& name, std::string* whyNot);

// The port name in a port-list text: trailing ':' removed ("COM3:" is COM3).
std::string PortNameFromSelection(std::string text);

// Changes the speed of an open port and logs "Change BaudRate ---> N" in red.
// What was written before goes out first, at the old speed (waiting at most
// 2 s for a stalled line); unread input is discarded. False, with nothing
// changed and nothing logged, when the port refuses the break.
bool ChangeBaudRate(ISessionLog& owner, const PortHandle& port, std::uint32_t rate);

}  // namespace serial
