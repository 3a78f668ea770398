#include "platform/system_message.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/utf16.h"

namespace platform {

std::string SystemMessage(unsigned long error) {
  wchar_t text[512] = {};
  DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0, text,
                           sizeof text / sizeof text[0], nullptr);
  while (n > 0 && (text[n - 1] == L'\r' || text[n - 1] == L'\n' || text[n - 1] == L'.' || text[n - 1] == L' ')) --n;
  return Utf8FromUtf16(std::wstring_view(text, n));
}

}  // namespace platform
