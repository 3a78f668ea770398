#include "platform/program_start.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

#include "platform/utf16.h"

namespace platform {

namespace {

UINT g_consoleCodePage = 0;

void GiveConsoleCodePageBack() { SetConsoleOutputCP(g_consoleCodePage); }

// The form the C runtime reads: a name of three letters, an optional sign
// and hours with optional minutes and seconds, an optional daylight-saving
// name of three letters ("CST-8", "EST5EDT", "UTC0"), whose rules after a
// comma it does not read. Anything else it takes as UTC without a word.
bool RuntimeReadsZone(const char* tz) {
  const auto letters = [&](int n) {
    for (int i = 0; i < n; ++i, ++tz) {
      if (!std::isalpha(static_cast<unsigned char>(*tz))) return false;
    }
    return true;
  };
  const auto digits = [&] {
    const char* start = tz;
    while (std::isdigit(static_cast<unsigned char>(*tz)) && tz - start < 2) ++tz;
    return tz > start;
  };
  if (!letters(3)) return false;
  if (*tz == '+' || *tz == '-') ++tz;
  if (!digits()) return false;
  for (int field = 0; field < 2 && *tz == ':'; ++field) {
    ++tz;
    if (!digits()) return false;
  }
  return *tz == '\0' || (letters(3) && (*tz == '\0' || *tz == ','));
}

}  // namespace

std::vector<std::string> StartProgram(int argc, char** argv) {
  if (const char* tz = std::getenv("TZ"); tz != nullptr && !RuntimeReadsZone(tz)) {
    _putenv_s("TZ", "");
    SetEnvironmentVariableW(L"TZ", nullptr);
  }
  _tzset();
  if (const UINT page = GetConsoleOutputCP(); page != 0 && page != CP_UTF8 && SetConsoleOutputCP(CP_UTF8)) {
    g_consoleCodePage = page;
    std::atexit(GiveConsoleCodePageBack);
  }
  std::vector<std::string> args;
  int count = 0;
  if (LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count); wide != nullptr) {
    for (int i = 1; i < count; ++i) args.push_back(Utf8FromUtf16(wide[i]));
    LocalFree(wide);
    return args;
  }
  // Without the wide command line (never seen): the narrow one, as given.
  return std::vector<std::string>(argv + 1, argv + argc);
}

// ExitProcess first cuts off every other thread, then runs each DLL's exit
// code. Qt's thread that watches the threads it has adopted (the records'
// workers, which use Qt's SQL classes) ends by itself once they have ended;
// cut off in the middle of its own end, it leaves the thread-key lock of the
// C runtime's copy in Qt6Core taken, and Qt6Core's exit code waits for that
// lock for ever (seen under wine after an update with its record on a
// server, one run in a few). When main is done, the records are stored and
// every file is closed: the process ends without that code.
int EndProgram(int code) {
  std::fflush(nullptr);
  if (g_consoleCodePage != 0) GiveConsoleCodePageBack();
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(code));
  return code;  // not reached: the process has ended
}

std::string ProgramFolder() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  return Utf8FromUtf16(path.substr(0, path.find_last_of(L"\\/")));
}

}  // namespace platform
