#pragma once
#include <memory>
#include <optional>
#include <string>

#include "session/session_observer.h"

namespace cli {

// qz380test --check PORT [--label TEXT] [--json]: a device session without a
// window. Opens the port, checks that a tracker answers, waits for its IMEI,
// compares the label with it when one is given, and ends the session (so
// `record`, when given, records the unit). Prints what the window's log would
// show or, with `json`, one JSON object per line: session_started,
// device_found, imei, label, verdict (with its reason) and, when a session
// ran, session_ended.
// COM1 is left alone: the label comes from the command line. A stop request
// (SIGTERM, Ctrl+C) ends the session at once. Returns the exit code: 0 when a
// tracker answered with its IMEI and, with a label, the label matched it; 1
// otherwise.
int RunCheck(const std::string& port, const std::optional<std::string>& label, bool json,
             std::shared_ptr<session::ISessionObserver> record);

}  // namespace cli
