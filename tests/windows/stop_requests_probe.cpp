// Checks what a program hears of the stop requests under Windows, for
// tools/test-windows: `stop_requests_probe NAME [ctrl-c]` installs them,
// prints "ready", with ctrl-c raises Ctrl+C in its own console (it needs one:
// wine gives one to a program on a terminal), and waits up to 20 s for the
// first request. Exit code 0 when it came, named NAME, and the listener heard
// it; 1 when not (what came is printed); 2 when the requests could not be
// installed.
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "platform/stop_requests.h"

int main(int argc, char** argv) {
  if (argc < 2 || !platform::InstallStopRequests()) return 2;
  std::atomic<int> calls{0};
  platform::SetStopListener([&] { ++calls; });
  std::printf("ready\n");
  std::fflush(stdout);
  if (argc > 2 && std::strcmp(argv[2], "ctrl-c") == 0 && !GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) {
    std::printf("no console to raise Ctrl+C in (error %lu)\n", GetLastError());
    return 1;
  }
  const bool requested = platform::StopRequested().Wait(20000) == platform::kEventSignalled;
  // The listener runs after the event is set, on another thread.
  for (int i = 0; i < 500 && requested && calls == 0; ++i) Sleep(10);
  const std::string name = platform::StopRequestName();
  std::printf("stop requested by \"%s\", listener called %d times\n", name.c_str(), calls.load());
  std::fflush(stdout);
  platform::SetStopListener({});
  platform::StopRequestAnswered();
  return requested && name == argv[1] && calls > 0 ? 0 : 1;
}
