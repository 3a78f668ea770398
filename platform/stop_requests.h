#pragma once
#include <functional>
#include <string>

#include "platform/event.h"

namespace platform {

// Requests from outside the program to end it: SIGTERM, SIGHUP and SIGINT on
// POSIX systems; Ctrl+C, Ctrl+Break, the console's close, log-off and
// shut-down on Windows. Once installed, none of them ends the process at
// once: each becomes a request that the program answers by ending its work as
// a user's close would (a session stopped and recorded, a transfer cancelled),
// so nothing is cut off in the middle.

// Installs the handlers, once per process; later calls do nothing. Returns
// false, with nothing installed, when the system refused.
bool InstallStopRequests();

// Set (manual reset) once the first request has come; it stays set.
Event& StopRequested();

// The first request's name ("SIGTERM", "Ctrl+C"), empty before one came.
std::string StopRequestName();

// Called for every request, the first and later ones, on a thread of the
// facility's own (never inside a signal handler). Replaces the listener given
// before; an empty one removes it. Returns once no older listener runs, so a
// listener must not wait for the thread that replaces it.
void SetStopListener(std::function<void()> listener);

// The program has ended what the request asked for. On Windows the console
// handler returns now (the system ends the process once it has, or a few
// seconds after log-off and shut-down began); elsewhere nothing.
void StopRequestAnswered();

}  // namespace platform
