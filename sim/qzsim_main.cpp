// qzsim: a simulated QZ381 tracker on a pseudo-terminal, for trying the tool
// without hardware. Prints the device path to open and runs until interrupted.
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "sim/nmea_capture.h"
#include "sim/null_modem_relay.h"
#include "sim/sample_settings.h"
#include "sim/sim_tracker.h"

namespace {

void Usage(FILE* out) {
  std::fprintf(out,
               "usage: qzsim [--link PATH] [--mode prompt|silent|second|split|chatty] [--throttle]\n"
               "             [--gps mtk|sirf] [--nmea FILE] [--loader c|g|nak] [--loader-image FILE]\n"
               "             [--sample-settings] [--store-fault F] [--cms-error N] [--late-ok MS]\n"
               "       qzsim --relay DEVICE [--link PATH] [--throttle]\n"
               "  --link PATH          also make PATH a symbolic link to the device\n"
               "  --mode M             how the GSM module answers (default prompt)\n"
               "  --throttle           send and receive at the real byte rate of the line\n"
               "  --gps KIND           the GPS receiver: MediaTek (default) or SiRF\n"
               "  --nmea FILE          the receiver plays this NMEA capture instead of its scenario\n"
               "  --loader O           how the firmware loader opens: 'C', 'G' or NAK (default c)\n"
               "  --loader-image FILE  on exit, write the image the loader received in full\n"
               "  --sample-settings    the message store starts with four sample settings messages\n"
               "  --store-fault F      none, no-marker, error, cms-error, delete-fails, full, alters,\n"
               "                       silent or late-ok: how the message store fails (default none)\n"
               "  --cms-error N        the error code of cms-error (default 500)\n"
               "  --late-ok MS         how late late-ok's OK comes, in milliseconds (default 6000)\n"
               "  --relay DEVICE       no tracker: a cable between the device printed and DEVICE\n"
               "Signal USR1 sends a key report (\"Key INT\"), USR2 a vibration report.\n");
}

template <typename T>
struct Named {
  const char* name;
  T value;
};

// Looks the text up among the names; false when it is none of them.
template <typename T, std::size_t N>
bool ParseName(const std::string& text, const Named<T> (&names)[N], T* value) {
  for (const Named<T>& n : names) {
    if (text == n.name) {
      *value = n.value;
      return true;
    }
  }
  return false;
}

const Named<sim::AnswerMode> kModes[] = {{"prompt", sim::AnswerMode::Prompt},
                                         {"silent", sim::AnswerMode::Silent},
                                         {"second", sim::AnswerMode::AfterSecondAttempt},
                                         {"split", sim::AnswerMode::Split},
                                         {"chatty", sim::AnswerMode::Chatty}};
const Named<sim::GpsKind> kGpsKinds[] = {{"mtk", sim::GpsKind::MediaTek}, {"sirf", sim::GpsKind::Sirf}};
const Named<sim::LoaderOpening> kOpenings[] = {
    {"c", sim::LoaderOpening::Crc}, {"g", sim::LoaderOpening::Streaming}, {"nak", sim::LoaderOpening::Checksum}};
const Named<sim::StoreFault> kStoreFaults[] = {{"none", sim::StoreFault::None},
                                               {"no-marker", sim::StoreFault::NoMarker},
                                               {"error", sim::StoreFault::Error},
                                               {"cms-error", sim::StoreFault::CmsError},
                                               {"delete-fails", sim::StoreFault::DeleteFails},
                                               {"full", sim::StoreFault::Full},
                                               {"alters", sim::StoreFault::AltersText},
                                               {"silent", sim::StoreFault::Silent},
                                               {"late-ok", sim::StoreFault::LateOk}};

// A whole decimal number from 0 to 999999.
bool ParseCount(const char* text, int* value) {
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || n < 0 || n > 999999) return false;
  *value = static_cast<int>(n);
  return true;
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
  bool sampleSettings = false;
  int lateOkMs = 0;
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    if (arg == "--link" && i + 1 < argc) {
      link = argv[++i];
    } else if (arg == "--mode" && i + 1 < argc && ParseName(argv[i + 1], kModes, &options.answerMode)) {
      ++i;
    } else if (arg == "--gps" && i + 1 < argc && ParseName(argv[i + 1], kGpsKinds, &options.gps.kind)) {
      ++i;
    } else if (arg == "--nmea" && i + 1 < argc) {
      const char* path = argv[++i];
      if (!sim::ReadNmeaCapture(path, &options.gps.capture)) {
        std::fprintf(stderr, "qzsim: cannot read NMEA sentences from %s\n", path);
        return 1;
      }
    } else if (arg == "--loader" && i + 1 < argc && ParseName(argv[i + 1], kOpenings, &options.loader.opening)) {
      ++i;
    } else if (arg == "--loader-image" && i + 1 < argc) {
      loaderImage = argv[++i];
    } else if (arg == "--sample-settings") {
      sampleSettings = true;
    } else if (arg == "--store-fault" && i + 1 < argc && ParseName(argv[i + 1], kStoreFaults, &options.store.fault)) {
      ++i;
    } else if (arg == "--cms-error" && i + 1 < argc && ParseCount(argv[i + 1], &options.store.cmsError)) {
      ++i;
    } else if (arg == "--late-ok" && i + 1 < argc && ParseCount(argv[i + 1], &lateOkMs)) {
      options.store.lateOkDelay = std::chrono::milliseconds(lateOkMs);
      ++i;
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
  if (sampleSettings) tracker.PutMessages(sim::SampleSettingsMessages());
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
  // Said for the scripts that stop a sender mid-transfer.
  if (image.cancelledBySender)
    std::fprintf(stderr, "qzsim: the sender cancelled the transfer with CAN CAN after %zu bytes\n", image.data.size());
  if (!loaderImage.empty() && image.complete && !WriteFile(loaderImage, image.data)) {
    std::fprintf(stderr, "qzsim: cannot write %s: %s\n", loaderImage.c_str(), std::strerror(errno));
    return 1;
  }
  return 0;
}
