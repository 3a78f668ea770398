#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "sim/device_thread.h"
#include "sim/gps_receiver.h"
#include "sim/firmware_loader.h"
#include "sim/gsm_module.h"
#include "sim/message_store.h"
#include "sim/pty_line.h"
#include "sim/tracker_link.h"

namespace sim {

struct TrackerOptions {
  AnswerMode answerMode = AnswerMode::Prompt;
  // Bytes cross at the real byte rate of the line speed instead of at once.
  bool throttle = false;
  ModuleIdentity identity;
  // How the GSM module's message store fails, and the timing of its faults.
  StoreOptions store;
  GpsOptions gps;
  // The firmware loader that the byte "1" on an empty command line starts.
  LoaderOptions loader;
};

// A virtual QZ381 tracker on a pseudo-terminal: the tool opens DevicePath() as
// its serial port. The tracker runs on its own thread; every public call is
// safe from any thread.
class SimTracker final : private TrackerLink {
 public:
  static constexpr std::uint32_t kTrackerSpeed = 115200;

  explicit SimTracker(TrackerOptions options = {});
  ~SimTracker();
  SimTracker(const SimTracker&) = delete;
  SimTracker& operator=(const SimTracker&) = delete;

  // Creates the pseudo-terminal and starts the tracker. False when no
  // pseudo-terminal could be made.
  bool Start();
  void Stop();

  // The tool's end of the line: a symbolic link, in a folder of its own, to
  // the pseudo-terminal of the moment, so the name stays across re-plugging.
  std::string DevicePath() const { return devicePath_; }
  // Pulls the cable: the pseudo-terminal goes, so the tool's port has hung up
  // when it returns, and what the tracker sends meanwhile is lost. The tracker itself keeps
  // running. PlugIn gives it a new pseudo-terminal behind the same name;
  // false when none could be made.
  void Unplug();
  bool PlugIn();
  bool Plugged() const;
  // The speed the tool has set on its end of the line.
  std::uint32_t ToolLineSpeed() const;

  // Everything the tracker took in at a matching speed, in order.
  std::string Received() const;
  void ClearReceived();
  // True once Received() holds the text, false after the time-out.
  bool WaitForReceived(std::string_view text, std::uint32_t milliseconds) const;

  // Everything the tool wrote, understood or not, in the pieces the tracker
  // read it, with when and at which speed the tool sent it.
  struct ToolWrite {
    Clock::time_point at;
    std::uint32_t toolSpeed;
    std::string bytes;
  };
  std::vector<ToolWrite> ToolWrites() const;

  // Sends text as the tracker would, for reports such as "Key INT\r\n".
  void SendFromTracker(std::string text);
  // The tracker's reports of a key press and of its vibration sensor.
  void SendKeyReport() { SendFromTracker("Key INT\r\n"); }
  void SendVibrationReport() { SendFromTracker("Vibration\r\n"); }
  TrackerState State() const;

  // The GSM module's message store, in index order.
  std::vector<StoredMessage> StoredMessages() const;
  // Puts each message into the place its index names, over what that place
  // holds; false, and nothing stored, when an index lies outside 1 to 20.
  bool PutMessages(const std::vector<StoredMessage>& messages);
  void SetStoreFault(StoreFault fault);

  // What the firmware loader has received so far.
  LoadedImage LoaderImage() const;
  // True once the loader has received a whole batch, false after the time-out.
  bool WaitForLoadedImage(std::uint32_t milliseconds) const;

 private:
  struct Scheduled {
    Clock::time_point due;
    std::string bytes;
  };

  // TrackerLink, called on the tracker's thread with lock_ held.
  void Send(std::string_view bytes) override { line_.Queue(bytes); }
  void SendLater(Clock::duration delay, std::string bytes) override;
  TrackerState& MutableState() override { return state_; }

  void Run();
  // Points the device path at the pseudo-terminal of the moment.
  bool PointLink();
  // Hands input to the GSM module, or to the loader once a "1" where a command
  // would start (not within a message text) has started it.
  void DispatchInput(std::string_view input);
  int PollTimeoutMicroseconds() const;

  const TrackerOptions options_;
  mutable std::mutex lock_;
  mutable std::condition_variable receivedChanged_;
  std::condition_variable pollEnded_;
  PtyLine line_;
  GsmModule gsm_;
  GpsReceiver gps_;
  FirmwareLoader loader_;
  TrackerState state_;
  std::string received_;
  std::vector<ToolWrite> toolWrites_;
  std::vector<Scheduled> scheduled_;
  std::string linkFolder_;
  std::string devicePath_;
  bool plugged_ = false;
  bool pollingLine_ = false;  // the tracker's thread waits in a poll that holds the line open
  DeviceThread thread_;
};

}  // namespace sim
