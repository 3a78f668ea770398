#pragma once
#include <cstdint>
#include <memory>

#include "platform/thread.h"
#include "settings/message_store_exchange.h"

// The routines of the exchange with the message store (see MessageStoreExchange).

namespace settings {

// Before anything else: starts listening and, with a port, the listener,
// whose handle it returns (null without a port). Then asks the tracker for
// its firmware version and IMEI (shown, empty when not captured) and chooses
// text mode (its result in State). A lost port ends it at once.
platform::ThreadHandle OpeningSequence(const std::shared_ptr<MessageStoreExchange>& exchange, const OpeningWait& wait);

// Reads the port every listenPoll ms while m_bListening is set. Returns 1.
std::uint32_t ListenThread(std::shared_ptr<MessageStoreExchange> exchange);

// The Set command: for each message in turn, deletes its storage place,
// writes the message, composed once from the values, there and reads it back.
// A read-back that does not hold the text written deletes the place and
// writes the message again; the eleventh such mismatch since the last good
// read-back ends the Set, leaving the later messages as they were. An "OK" at
// the end means all four were confirmed; otherwise State names the first
// that was not. Values a Set refuses are not sent: State tells why.
SettingsOutcome SaveSettingsThread(MessageStoreExchange& exchange, const SettingsValues& values);

// The Load command: lists the stored messages and applies the four settings
// messages to the values it starts from (normally the Load defaults). An "OK"
// at the end means all four were found; otherwise State names the first that
// was missing.
SettingsOutcome LoadSettingsThread(MessageStoreExchange& exchange, SettingsValues values);

}  // namespace settings
