#pragma once
#include <functional>

#include "firmware/update_flow.h"

namespace firmware {

// Updates the tracker on the port with the image file, without a window:
// progress and the result line on standard output, a known cause of a failure
// on standard error. `ended`, when given, is told how the update ended.
// A stop request (platform/stop_requests.h) cancels the transfer: the update
// has failed. Returns the exit code, 0 when the update succeeded, 1 when not.
int RunHeadlessUpdate(const char* portName, const char* imagePath,
                      const std::function<void(const UpdateOutcome&)>& ended = {});

}  // namespace firmware
