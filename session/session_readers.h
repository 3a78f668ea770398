#pragma once
#include <cstdint>

#include "gps/receive_buffer.h"
#include "platform/serial_port.h"

namespace session {

class DeviceSession;

// The tracker reader's buffer: the unfinished tail of earlier reads, the
// newest read and a NUL, so at most 4095 bytes of data.
extern gps::ReceiveBuffer g_RxBuffer;

// Reads the tracker's port every 300 ms (1000 ms while paused) while the
// session runs, ending a wait early when the session ends, and hands what came
// to the session's line dispatch. A buffer filled with 4095 bytes that hold no
// line end is dropped (logged as "data size is out of buffer"), so the session
// keeps reading. A port that goes away is logged as "Port lost" and ends the
// session. A pause drops the kept tail: the configuration dialog reads the
// port meanwhile, so what comes after it does not continue the tail. Returns 1.
std::uint32_t ReaderThread(DeviceSession& session, platform::PortHandle port);

// Reads the label scanner's port every 200 ms while the session runs; each
// text ending in a carriage return is a label for the IMEI comparison. More
// than 127 bytes without one are dropped, likewise, with the rest of such a
// flood up to its carriage return. A port that goes away is logged as "COM1
// port lost" (with the scanner port's name) and reading ends; the session goes
// on. Returns 1.
std::uint32_t ScannerReaderThread(DeviceSession& session, platform::PortHandle port);

}  // namespace session
