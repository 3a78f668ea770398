#include "firmware/headless_update.h"

#include <cstdio>

#include "firmware/send_file.h"
#include "firmware/update_flow.h"

int RunHeadlessUpdate(const char* portName, const char* imagePath) {
  int result = 1;
  std::string cause;
  if (ImageCanBeSent(imagePath, &cause)) {
    SendUpdateRequest(portName);
    result = TransferFile(portName, imagePath, nullptr, &cause);
  }
  if (!cause.empty()) std::fprintf(stderr, "qz380test: %s\n", cause.c_str());
  // The result texts without the status box's carriage return, as a line of their own.
  const std::string_view text = result == 0 ? kUpdateSucceedText : kUpdateFailedText;
  std::printf("%.*s\n", static_cast<int>(text.size() - 1), text.data());
  return result;
}
