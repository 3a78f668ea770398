#pragma once
#include <string>
#include <string_view>

namespace platform {

// Windows only. Texts inside the program are UTF-8; the system's wide calls
// take and give UTF-16, which reaches any file name whatever the system's
// code page. Invalid input becomes U+FFFD rather than being cut short.
std::wstring Utf16FromUtf8(std::string_view text);
std::string Utf8FromUtf16(std::wstring_view text);

}  // namespace platform
