// qzsim: a simulated QZ381 tracker on a pseudo-terminal, for trying the tool
// without hardware. Prints the device path to open and runs until interrupted.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sim/sim_tracker.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: qzsim [--link PATH] [--mode prompt|silent|second|split|chatty] [--throttle]\n"
               "  --link PATH   also make PATH a symbolic link to the device\n"
               "  --mode M      how the GSM module answers (default prompt)\n"
               "  --throttle    send and receive at the real byte rate of the line\n");
}

bool ParseMode(const std::string& text, sim::AnswerMode* mode) {
  static const struct {
    const char* name;
    sim::AnswerMode mode;
  } kModes[] = {{"prompt", sim::AnswerMode::Prompt},
                {"silent", sim::AnswerMode::Silent},
                {"second", sim::AnswerMode::AfterSecondAttempt},
                {"split", sim::AnswerMode::Split},
                {"chatty", sim::AnswerMode::Chatty}};
  for (const auto& m : kModes) {
    if (text == m.name) {
      *mode = m.mode;
      return true;
    }
  }
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  sim::TrackerOptions options;
  std::string link;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--link" && i + 1 < argc) {
      link = argv[++i];
    } else if (arg == "--mode" && i + 1 < argc && ParseMode(argv[i + 1], &options.answerMode)) {
      ++i;
    } else if (arg == "--throttle") {
      options.throttle = true;
    } else if (arg == "--help" || arg == "-h") {
      Usage(stdout);
      return 0;
    } else {
      std::fprintf(stderr, "qzsim: bad option '%s'\n", arg.c_str());
      Usage(stderr);
      return 2;
    }
  }

  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  sigaddset(&stopSignals, SIGHUP);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // threads started below inherit the mask

  sim::SimTracker tracker(options);
  if (!tracker.Start()) {
    std::fprintf(stderr, "qzsim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
    return 1;
  }
  if (!link.empty()) {
    ::unlink(link.c_str());
    if (::symlink(tracker.DevicePath().c_str(), link.c_str()) != 0) {
      std::fprintf(stderr, "qzsim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::printf("%s\n", tracker.DevicePath().c_str());
  std::fflush(stdout);

  int signal = 0;
  sigwait(&stopSignals, &signal);
  tracker.Stop();
  if (!link.empty()) ::unlink(link.c_str());
  return 0;
}
