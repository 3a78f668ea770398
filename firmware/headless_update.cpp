#include "firmware/headless_update.h"

#include <cstdio>

#include "firmware/send_file.h"
#include "firmware/transfer_result.h"
#include "platform/tick.h"

int RunHeadlessUpdate(const char* portName, const char* imagePath,
                      const std::function<void(const UpdateOutcome&)>& ended) {
  const std::uint32_t started = platform::GetTickCount();
  int result = 1;
  std::string cause;
  std::int32_t code = ERR_SOURCE;
  const bool sendable = ImageCanBeSent(imagePath, &cause);
  if (sendable) {
    SendUpdateRequest(portName);
    result = TransferFile(portName, imagePath, nullptr, &cause, &code);
  }
  if (!cause.empty()) std::fprintf(stderr, "qz380test: %s\n", cause.c_str());
  // The result texts without the status box's carriage return, as a line of their own.
  const std::string_view text = result == 0 ? kUpdateSucceedText : kUpdateFailedText;
  std::printf("%.*s\n", static_cast<int>(text.size() - 1), text.data());
  std::fflush(stdout);
  if (ended) {
    ended({portName, imagePath, code, UpdateResultText(result, cause), (platform::GetTickCount() - started) / 1000.0,
           sendable});
  }
  return result;
}
