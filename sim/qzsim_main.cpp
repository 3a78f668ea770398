// qzsim: a simulated QZ381 tracker on a pseudo-terminal, for trying the tool
// without hardware. Prints the device path to open and runs until interrupted.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>

#include "sim/nmea_capture.h"
#include "sim/null_modem_relay.h"
#include "sim/sim_tracker.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: qzsim [--link PATH] [--mode prompt|silent|second|split|chatty] [--throttle]\n"
               "             [--gps mtk|sirf] [--nmea FILE] [--loader c|g|nak] [--loader-image FILE]\n"
               "       qzsim --relay DEVICE [--link PATH] [--throttle]\n"
               "  --link PATH          also make PATH a symbolic link to the device\n"
               "  --mode M             how the GSM module answers (default prompt)\n"
               "  --throttle           send and receive at the real byte rate of the line\n"
               "  --gps KIND           the GPS receiver: MediaTek (default) or SiRF\n"
               "  --nmea FILE          the receiver plays this NMEA capture instead of its scenario\n"
               "  --loader O           how the firmware loader opens: 'C', 'G' or NAK (default c)\n"
               "  --loader-image FILE  on exit, write the image the loader received in full\n"
               "  --relay DEVICE       no tracker: a cable between the device printed and DEVICE\n"
               "Signal USR1 sends a key report (\"Key INT\"), USR2 a vibration report.\n");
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

bool ParseGpsKind(const std::string& text, sim::GpsKind* kind) {
  if (text != "mtk" && text != "sirf") return false;
  *kind = text == "mtk" ? sim::GpsKind::MediaTek : sim::GpsKind::Sirf;
  return true;
}

bool ParseLoaderOpening(const std::string& text, sim::LoaderOpening* opening) {
  static const struct {
    const char* name;
    sim::LoaderOpening opening;
  } kOpenings[] = {{"c", sim::LoaderOpening::Crc}, {"g", sim::LoaderOpening::Streaming}, {"nak", sim::LoaderOpening::Checksum}};
  for (const auto& o : kOpenings) {
    if (text == o.name) {
      *opening = o.opening;
      return true;
    }
  }
  return false;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
  FILE* out = std::fopen(path.c_str(), "wb");
  if (out == nullptr) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), out) == bytes.size();
  return std::fclose(out) == 0 && written;
}

}  // namespace

int main(int argc, char** argv) {
  sim::TrackerOptions options;
  std::string link;
  std::string loaderImage;
  std::string relayTo;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--link" && i + 1 < argc) {
      link = argv[++i];
    } else if (arg == "--mode" && i + 1 < argc && ParseMode(argv[i + 1], &options.answerMode)) {
      ++i;
    } else if (arg == "--gps" && i + 1 < argc && ParseGpsKind(argv[i + 1], &options.gps.kind)) {
      ++i;
    } else if (arg == "--nmea" && i + 1 < argc) {
      const char* path = argv[++i];
      if (!sim::ReadNmeaCapture(path, &options.gps.capture)) {
        std::fprintf(stderr, "qzsim: cannot read NMEA sentences from %s\n", path);
        return 1;
      }
    } else if (arg == "--loader" && i + 1 < argc && ParseLoaderOpening(argv[i + 1], &options.loader.opening)) {
      ++i;
    } else if (arg == "--loader-image" && i + 1 < argc) {
      loaderImage = argv[++i];
    } else if (arg == "--relay" && i + 1 < argc) {
      relayTo = argv[++i];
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
  sigaddset(&stopSignals, SIGUSR1);
  sigaddset(&stopSignals, SIGUSR2);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);  // threads started below inherit the mask

  sim::SimTracker tracker(options);
  sim::NullModemRelay relay;
  std::string devicePath;
  if (!relayTo.empty()) {
    if (!relay.Start(relayTo, options.throttle)) {
      std::fprintf(stderr, "qzsim: cannot relay to %s: %s\n", relayTo.c_str(), std::strerror(errno));
      return 1;
    }
    devicePath = relay.ToolPath();
  } else {
    if (!tracker.Start()) {
      std::fprintf(stderr, "qzsim: cannot create a pseudo-terminal: %s\n", std::strerror(errno));
      return 1;
    }
    devicePath = tracker.DevicePath();
  }
  if (!link.empty()) {
    ::unlink(link.c_str());
    if (::symlink(devicePath.c_str(), link.c_str()) != 0) {
      std::fprintf(stderr, "qzsim: cannot link %s: %s\n", link.c_str(), std::strerror(errno));
      return 1;
    }
  }
  std::printf("%s\n", devicePath.c_str());
  std::fflush(stdout);

  int signal = 0;
  while (sigwait(&stopSignals, &signal) == 0 && (signal == SIGUSR1 || signal == SIGUSR2)) {
    if (signal == SIGUSR1) {
      tracker.SendKeyReport();
    } else {
      tracker.SendVibrationReport();
    }
  }
  tracker.Stop();
  relay.Stop();
  if (!link.empty()) ::unlink(link.c_str());
  const sim::LoadedImage image = tracker.LoaderImage();
  if (!loaderImage.empty() && image.complete && !WriteFile(loaderImage, image.data)) {
    std::fprintf(stderr, "qzsim: cannot write %s: %s\n", loaderImage.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
