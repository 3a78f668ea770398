#pragma once
#include <cstdint>
#include <functional>
#include <memory>

#include "app/main_dialog_link.h"
#include "gps/line_dispatch.h"
#include "platform/serial_port.h"

// The tracker reader's buffer: the unfinished tail of earlier reads, the
// newest read and a NUL, so at most 4095 bytes of data.
constexpr std::size_t kRxBufferSize = 4096;
extern char g_RxBuffer[kRxBufferSize];

// Reads into `count` bytes at `into`; returns the count read, 0 or less when
// nothing came.
using ReceiveRead = std::function<long(char* into, std::size_t count)>;

// One read of the tracker reader: up to `waiting` bytes, as many as fit,
// behind the `kept` bytes at the front of `buffer` (kRxBufferSize bytes), then
// everything to the dispatch. Returns the bytes kept for the next read, moved
// to the front. A read cut short for room, and a full buffer without a line
// end, which is dropped, are logged as "data size is out of buffer".
std::size_t ReceiveOnce(char* buffer, std::size_t kept, std::size_t waiting, const ReceiveRead& read,
                        LineDispatcher& dispatch, ISessionLog& log);

// Reads the tracker's port every 300 ms (1000 ms while paused) while the
// session runs and hands what came to the line dispatch. A buffer filled with
// 4095 bytes that hold no line end is dropped (logged as "data size is out of
// buffer"), so the session keeps reading. Returns 1.
std::uint32_t ReaderThread(std::shared_ptr<MainDialogLink> dialog, platform::PortHandle port);

// Reads the label scanner's port every 200 ms while the session runs; each
// text ending in a carriage return is a label for the IMEI comparison. More
// than 127 bytes without one are dropped, likewise. Returns 1.
std::uint32_t ScannerReaderThread(std::shared_ptr<MainDialogLink> dialog, platform::PortHandle port);
