#pragma once
#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/find_prolific_ports.h"
#include "sim/sim_tracker.h"
#include "sim/usb_tree.h"

namespace station {

// What can be wrong with a simulated tracker.
enum class SimulatedFault {
  None,
  Silent,       // it never answers
  AltersStore,  // its message store keeps each text one character short
  NoisyLoader,  // its firmware loader puts a stray byte before every reply
  NoFix,        // its GPS receiver never gets a fix
  SlowFix,      // its GPS receiver gets one only after kSlowFixSeconds
};
inline constexpr SimulatedFault kSimulatedFaults[] = {SimulatedFault::None,        SimulatedFault::Silent,
                                                      SimulatedFault::AltersStore, SimulatedFault::NoisyLoader,
                                                      SimulatedFault::NoFix,       SimulatedFault::SlowFix};
inline constexpr int kSlowFixSeconds = 40;
// "none", "silent", "alters-store", "noisy-loader", "no-fix", "slow-fix".
const char* FaultName(SimulatedFault fault);
std::optional<SimulatedFault> FaultNamed(std::string_view name);

// The line station's simulated trackers (--simulate N): each sits on a socket
// of a simulated USB hub, a fake sysfs and by-path tree in a folder of its own
// that the station looks at in place of the system's, and is plugged in and
// pulled out from the "Simulated devices" window or by lines written to the
// control FIFO. Each plug-in is a fresh unit, as on a line: a new tracker at
// the real byte rate of its line, with the four sample settings messages, the
// fault chosen for the socket and the socket's own IMEI. Free of widgets; on
// the user-interface thread.
class StationSimulation : public QObject {
 public:
  struct Socket {
    int number = 0;                               // 1 to N, as the window and the control lines name it
    std::string location;                         // its place in the USB tree, "1-1.3"
    std::string imei;                             // of every unit plugged into it, so a script knows its label
    SimulatedFault fault = SimulatedFault::None;  // of the unit plugged in next
    std::string tty;                              // while plugged in: the tty the "kernel" gave it
    std::unique_ptr<sim::SimTracker> tracker;     // while plugged in
  };

  // `changed` is called after each change of a socket (from the window or a
  // control line), for the window and for the station to look at the cables.
  StationSimulation(int count, std::function<void()> changed);
  ~StationSimulation() override;

  // Makes the USB tree and the control FIFO; false, with *error, when either cannot be made.
  bool Start(std::string* error);
  app::UsbSerialSource Cables() const;
  const std::string& ControlPath() const { return controlPath_; }
  const std::vector<Socket>& Sockets() const { return sockets_; }

  // Plugs a new unit into the socket; false, with *error, when its
  // pseudo-terminal cannot be made. A socket already plugged stays as it is.
  bool Plug(int number, std::string* error);
  void Unplug(int number);
  void SetFault(int number, SimulatedFault fault);
  // Where "label" and "scan" lines type their label, as a keyboard-style scanner does.
  void SetTyping(std::function<void(const std::string& label)> type) { type_ = std::move(type); }

  // Carries out one control line: "plug N", "unplug N", "fault N NAME",
  // "label TEXT" (typed as a keyboard-style scanner) or "scan N" (socket N's
  // label). Returns what is wrong with it, empty when it was done.
  std::string Command(std::string_view line);

 private:
  void ReadControl();

  std::vector<Socket> sockets_;
  const std::function<void()> changed_;
  std::function<void(const std::string&)> type_;
  sim::UsbTree tree_;
  std::string folder_;
  std::string controlPath_;
  int control_ = -1;
  std::unique_ptr<QSocketNotifier> controlReady_;
  std::string pending_;  // an unfinished control line
};

}  // namespace station
