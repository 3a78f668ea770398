/*
 * Simulates a row of USB sockets whose trackers can be plugged, unplugged and made faulty while
 * the station runs. Plugging starts a tracker on a pseudo-terminal and enters it in a simulated
 * USB tree, which the station lists through Cables. Control lines written to a FIFO, once Start
 * has made it, go from ReadControl to Command, which plugs, unplugs, sets a fault or types a
 * label. A socket counts as plugged while it holds a tracker, and its tty name is set and cleared
 * along with it.
 */
#include "station/station_simulation.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>

#include "session/check_digit.h"
#include "sim/sample_settings.h"

namespace station {

namespace {

// In bytes. ReadControl holds both a finished line and the unfinished rest to it.
constexpr std::size_t kMaxControlLine = 1024;

// Indexed by the value of SimulatedFault, so the names must stay in the order of its enumerators.
constexpr const char* kFaultNames[] = {"none", "silent", "alters-store", "noisy-loader", "no-fix", "slow-fix"};

// Socket 1's is the simulated tracker's usual IMEI; each socket after it the next serial number.
std::string ImeiOfSocket(int number) {
  // Socket 1 gives 3455 + 1 = 3456, which makes 14 digits; the check digit is the fifteenth.
  const std::string digits = "3540430512" + std::to_string(3455 + number);
  return digits + session::LuhnCheckDigit(digits);
}

sim::TrackerOptions OptionsFor(const StationSimulation::Socket& socket) {
  sim::TrackerOptions options;
  options.throttle = true;
  options.identity.imei = socket.imei;
  switch (socket.fault) {
    case SimulatedFault::None: break;
    case SimulatedFault::Silent: options.answerMode = sim::AnswerMode::Silent; break;
    case SimulatedFault::AltersStore: options.store.fault = sim::StoreFault::AltersText; break;
    case SimulatedFault::NoisyLoader: options.loader.fault = sim::LoaderFault::StrayBytes; break;
    case SimulatedFault::NoFix: options.gps.scenario.secondsToFirstFix = sim::NmeaScenario::kNeverFixes; break;
    case SimulatedFault::SlowFix: options.gps.scenario.secondsToFirstFix = kSlowFixSeconds; break;
  }
  return options;
}

// Takes the next word off the front of rest: "plug 3" gives "plug" and leaves " 3". When nothing
// is left, the clamps to size() turn npos into an empty word. The result points into the caller's
// text.
std::string_view Word(std::string_view* rest) {
  const std::size_t start = std::min(rest->find_first_not_of(" \t"), rest->size());
  const std::size_t end = std::min(rest->find_first_of(" \t", start), rest->size());
  const std::string_view word = rest->substr(start, end - start);
  rest->remove_prefix(end);
  return word;
}

// Strips a carriage return as well, which Word would keep as part of a word.
std::string_view Trimmed(std::string_view text) {
  const std::size_t start = text.find_first_not_of(" \t\r");
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(" \t\r") - start + 1);
}

}  // namespace

const char* FaultName(SimulatedFault fault) { return kFaultNames[static_cast<int>(fault)]; }

std::optional<SimulatedFault> FaultNamed(std::string_view name) {
  for (const SimulatedFault fault : kSimulatedFaults)
    if (name == FaultName(fault)) return fault;
  return std::nullopt;
}

StationSimulation::StationSimulation(int count, std::function<void()> changed) : changed_(std::move(changed)) {
  for (int number = 1; number <= count; ++number) {
    Socket socket;
    socket.number = number;
    socket.location = "1-1." + std::to_string(number);
    socket.imei = ImeiOfSocket(number);
    sockets_.push_back(std::move(socket));
  }
}

// The trackers first, then the tree and the control FIFO go with their folders.
StationSimulation::~StationSimulation() {
  // The notifier goes before the descriptor it watches is closed. The trackers are then dropped
  // directly rather than through Unplug, so changed_ is not called during destruction.
  controlReady_.reset();
  for (Socket& socket : sockets_) socket.tracker.reset();
  if (control_ >= 0) ::close(control_);
  std::error_code ignored;
  if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
}

bool StationSimulation::Start(std::string* error) {
  if (tree_.Root().empty()) {
    *error = "no folder for the simulated USB tree";
    return false;
  }
  std::string folder = (std::filesystem::temp_directory_path() / "qz-station-XXXXXX").string();
  if (::mkdtemp(folder.data()) == nullptr) {
    *error = "no folder for the control FIFO";
    return false;
  }
  // Kept before the FIFO is made, so the destructor removes the folder even if the next step
  // fails.
  folder_ = folder;
  controlPath_ = folder_ + "/control";
  // Opened for writing too, so the FIFO never reads as ended between two
  // writers (each echo opens and closes it).
  if (::mkfifo(controlPath_.c_str(), 0600) != 0 ||
      (control_ = ::open(controlPath_.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC)) < 0) {
    *error = controlPath_ + ": cannot be made";
    return false;
  }
  controlReady_ = std::make_unique<QSocketNotifier>(control_, QSocketNotifier::Read);
  connect(controlReady_.get(), &QSocketNotifier::activated, this, &StationSimulation::ReadControl);
  return true;
}

app::UsbSerialSource StationSimulation::Cables() const {
  return [lister = tree_.Lister()] { return lister.List(); };
}

// Numbers start at 1, and at() throws for one outside the sockets. A socket already plugged is a
// success that changes nothing. The new tracker stays local until it has started, so a failure
// leaves the socket unplugged.
bool StationSimulation::Plug(int number, std::string* error) {
  Socket& socket = sockets_.at(static_cast<std::size_t>(number - 1));
  if (socket.tracker) return true;
  auto tracker = std::make_unique<sim::SimTracker>(OptionsFor(socket));
  tracker->PutMessages(sim::SampleSettingsMessages());
  if (!tracker->Start()) {
    *error = "no pseudo-terminal for tracker " + std::to_string(number);
    return false;
  }
  // The lowest ttyUSB number free, as the kernel gives them.
  for (int n = 0; socket.tty.empty(); ++n) {
    const std::string tty = "ttyUSB" + std::to_string(n);
    // With ttyUSB0 and ttyUSB2 in use, this settles on ttyUSB1. Unplugged sockets have an empty
    // tty and so hold no name.
    if (std::none_of(sockets_.begin(), sockets_.end(), [&](const Socket& s) { return s.tty == tty; })) socket.tty = tty;
  }
  tree_.PointTty(socket.tty, tracker->DevicePath());
  tree_.AddDevice(socket.location, "067b", "2303", "", socket.tty);
  // Drops the leading "1-": location "1-1.2" gives "usb-0:1.2:1.0-port0" at the end.
  tree_.AddPathName("pci-0000:00:14.0-usb-0:" + socket.location.substr(2) + ":1.0-port0", socket.tty);
  socket.tracker = std::move(tracker);
  changed_();
  return true;
}

// Does nothing for an empty socket. The tty name is cleared last because removing its links needs
// it; clearing it frees the name for the next plug.
void StationSimulation::Unplug(int number) {
  Socket& socket = sockets_.at(static_cast<std::size_t>(number - 1));
  if (!socket.tracker) return;
  tree_.RemoveLinks(socket.tty);
  tree_.RemoveDevice(socket.location);
  socket.tracker->Unplug();
  socket.tracker.reset();
  socket.tty.clear();
  changed_();
}

// Takes effect at the next Plug: a tracker already running keeps the options it was built with.
void StationSimulation::SetFault(int number, SimulatedFault fault) {
  sockets_.at(static_cast<std::size_t>(number - 1)).fault = fault;
  changed_();
}

// Carries out one control line and returns an empty string, or says what is wrong with it. "label"
// is handled before any number is read, since its text is free and may hold spaces.
std::string StationSimulation::Command(std::string_view line) {
  std::string_view rest = Trimmed(line);
  const std::string_view verb = Word(&rest);
  if (verb == "label") {
    const std::string_view label = Trimmed(rest);
    if (label.empty()) return "label needs the label's text";
    if (type_) type_(std::string(label));
    return {};
  }
  const std::string_view numberText = Word(&rest);
  int number = 0;
  const auto [end, failed] = std::from_chars(numberText.data(), numberText.data() + numberText.size(), number);
  // The whole word must be a number in range: "3x" stops short of the end, while an empty or
  // overflowing one fails in from_chars.
  const bool numbered = failed == std::errc() && end == numberText.data() + numberText.size() && number >= 1 &&
                        number <= static_cast<int>(sockets_.size());
  // Checked ahead of the number, so an unknown verb is answered with the list of control lines.
  if (verb != "plug" && verb != "unplug" && verb != "fault" && verb != "scan") {
    return "not a control line (plug N, unplug N, fault N NAME, label TEXT, scan N)";
  }
  if (!numbered) return std::string(verb) + " needs a tracker's number, 1 to " + std::to_string(sockets_.size());
  if (verb == "fault") {
    const std::optional<SimulatedFault> fault = FaultNamed(Trimmed(rest));
    if (!fault) return "fault N takes none, silent, alters-store, noisy-loader, no-fix or slow-fix";
    SetFault(number, *fault);
    return {};
  }
  if (!Trimmed(rest).empty()) return std::string(verb) + " N takes nothing more";
  std::string error;
  if (verb == "plug" && !Plug(number, &error)) return error;
  if (verb == "unplug") Unplug(number);
  // The socket need not be plugged for its IMEI to be typed.
  if (verb == "scan" && type_) type_(sockets_[static_cast<std::size_t>(number - 1)].imei);
  return {};
}

void StationSimulation::ReadControl() {
  char buffer[4096];
  // The descriptor is non-blocking, so read fails once the FIFO is empty and ends the loop instead
  // of stalling the thread. A line that arrives in pieces waits in pending_ for its newline.
  for (ssize_t n; (n = ::read(control_, buffer, sizeof buffer)) > 0;)
    pending_.append(buffer, static_cast<std::size_t>(n));
  for (std::size_t end; (end = pending_.find('\n')) != std::string::npos;) {
    const std::string line = pending_.substr(0, end);
    pending_.erase(0, end + 1);
    if (Trimmed(line).empty()) continue;
    const std::string wrong = line.size() > kMaxControlLine ? "too long" : Command(line);
    if (!wrong.empty()) {
      std::fprintf(stderr, "qz380test: %s: '%.80s': %s\n", controlPath_.c_str(), line.c_str(), wrong.c_str());
    }
  }
  if (pending_.size() > kMaxControlLine) pending_.clear();  // a line too long to be one
}

}  // namespace station
