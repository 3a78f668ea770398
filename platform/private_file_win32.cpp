#include "platform/private_file.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "platform/system_message.h"
#include "platform/utf16.h"

namespace platform {
namespace {

std::string Reason(DWORD err) {
  const std::string text = SystemMessage(err);
  return text.empty() ? "error " + std::to_string(err) : text;
}

}  // namespace

bool WritePrivateFile(const std::string& path, const std::string& text, std::string* why) {
  const std::wstring target = Utf16FromUtf8(path);
  const std::wstring temporary = target + L"." + std::to_wstring(GetCurrentProcessId()) + L".tmp";
  HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    *why = Reason(GetLastError());
    return false;
  }
  DWORD written = 0;
  bool ok = text.size() <= MAXDWORD &&
            WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) &&
            written == text.size() && FlushFileBuffers(file);
  DWORD cause = ok ? 0 : GetLastError();
  if (!CloseHandle(file) && ok) {
    ok = false;
    cause = GetLastError();
  }
  if (ok && !MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    ok = false;
    cause = GetLastError();
  }
  if (ok) return true;
  DeleteFileW(temporary.c_str());
  *why = Reason(cause);
  return false;
}

}  // namespace platform
