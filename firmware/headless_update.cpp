#include "firmware/headless_update.h"

#include <cstdio>

#include "firmware/send_file.h"
#include "firmware/transfer_result.h"
#include "platform/port_diagnosis.h"
#include "platform/stop_requests.h"
#include "platform/tick.h"
#include "serial/com_port.h"

namespace firmware {

namespace {

bool StopAsked() { return platform::StopRequested().Wait(0) == platform::kEventSignalled; }

// Another program on the port takes the tracker's answers: said before the
// transfer waits for them.
void SayOthersOnPort(const char* portName) {
  std::string ignored;
  const std::optional<std::string> path = serial::PortDevicePath(portName, &ignored);
  if (!path) return;
  if (const std::string others = platform::AlsoOpenIn(*path); !others.empty())
    std::fprintf(stderr, "qz380test: %s\n", others.c_str());
}

}  // namespace

int RunHeadlessUpdate(const char* portName, const char* imagePath,
                      const std::function<void(const UpdateOutcome&)>& ended) {
  // SIGTERM, SIGHUP and SIGINT (Ctrl+C on Windows) cancel the transfer, so the
  // tracker's loader stops waiting for the rest, and the run ends as a failed
  // update does, with its record.
  platform::InstallStopRequests();
  const std::uint32_t started = platform::GetTickCount();
  int result = 1;
  std::string cause;
  std::int32_t code = ERR_SOURCE;
  bool asked = false;  // the tracker was asked for its loader
  if (ImageCanBeSent(imagePath, &cause) && !StopAsked()) {
    asked = true;
    if (SendUpdateRequest(portName)) SayOthersOnPort(portName);
    result = TransferFile(portName, imagePath, nullptr, &cause, &code, &platform::StopRequested());
  }
  if (cause == kTransferCancelledText) {
    cause = "stopped by " + platform::StopRequestName() + "; " + cause;
  } else if (!asked && cause.empty()) {
    cause = "stopped by " + platform::StopRequestName() + " before the transfer began";
  }
  if (!cause.empty()) std::fprintf(stderr, "qz380test: %s\n", cause.c_str());
  // The result texts without the status box's carriage return, as a line of their own.
  const std::string_view text = result == 0 ? kUpdateSucceedText : kUpdateFailedText;
  std::printf("%.*s\n", static_cast<int>(text.size() - 1), text.data());
  std::fflush(stdout);
  if (ended) {
    ended({portName, imagePath, code, UpdateResultText(result, cause), (platform::GetTickCount() - started) / 1000.0,
           asked});
  }
  return result;
}

}  // namespace firmware
