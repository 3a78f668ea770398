#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/event.h"
#include "platform/thread.h"
#include "settings/settings_exchange.h"

// How the dialog's thread waits while the dialog opens: until one of the
// events is set, at most the time given, carrying out the calls of other
// threads meanwhile; with no events, a pause. Returns as
// platform::WaitForAnyEvent does.
using OpeningWait =
    std::function<std::uint32_t(platform::Event* const* events, std::size_t count, std::uint32_t milliseconds)>;

// On the dialog's thread, before the dialog is shown: starts listening and,
// with a port, the listener, whose handle it returns (null without a port).
// Then asks the tracker for its firmware version and IMEI (shown in 1060 and
// 1061, empty when not captured) and chooses text mode (its result in State).
platform::ThreadHandle OpeningSequence(const std::shared_ptr<SettingsExchange>& exchange, const OpeningWait& wait);

// Reads the port every listenPoll ms while m_bListening is set. Returns 1.
std::uint32_t ListenThread(std::shared_ptr<SettingsExchange> exchange);

// The Set command: for each message in turn, deletes its storage place,
// writes the message there and reads it back. A read-back that does not hold
// the text written deletes the place and writes the message again; the
// eleventh such mismatch since the last good read-back ends the Set, leaving
// the later messages as they were. An "OK" at the end means all four were
// confirmed; otherwise State names the first that was not. Tells the dialog
// when it is done. Returns 1.
std::uint32_t SaveSettingsThread(std::shared_ptr<SettingsExchange> exchange);

// The Load command, once the dialog has put in the Load defaults: lists the
// stored messages, and the listener applies the four settings messages to the
// fields. An "OK" at the end means all four were found; otherwise State names
// the first that was missing. Tells the dialog when it is done. Returns 1.
std::uint32_t LoadSettingsThread(std::shared_ptr<SettingsExchange> exchange);
