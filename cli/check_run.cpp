/*
 * Runs one device session without a window and turns its course into a verdict and an exit code.
 * The session's threads report to observers: one notes under a lock what the check waits for, the
 * others print or record. Meanwhile the calling thread serves the calls the session posts, until
 * the IMEI is there, the session ends, a stop is requested or the time is up. The outcome is then
 * judged in a fixed order and reported before the session is stopped.
 */
#include "cli/check_run.h"

#include <mutex>

#include "cli/session_output.h"
#include "platform/port_names.h"
#include "platform/stop_requests.h"
#include "platform/usb_serial_devices.h"
#include "serial/com_port.h"
#include "session/device_session.h"
#include "session/posted_calls.h"

namespace cli {

namespace {

// How long the tracker has to answer "at+gsn" once the device check passed.
constexpr std::uint32_t kImeiWaitMs = 5000;

// What the check waits for, told from the session's threads.
class Progress : public session::ISessionObserver {
 public:
  void DeviceAnswered(const session::DeviceAnswer& answer) override {
    std::lock_guard guard(lock_);
    // A failure "no answer" with the cause "timeout" becomes "no answer - timeout"; without a
    // cause the failure stands alone.
    if (!answer.found) failure_ = answer.cause.empty() ? answer.failure : answer.failure + " - " + answer.cause;
  }
  void ImeiRead(const std::string& imei) override {
    std::lock_guard guard(lock_);
    // An empty IMEI does not count, so the wait goes on.
    if (!imei.empty()) imeiRead_ = true;
  }
  bool ImeiRead() {
    std::lock_guard guard(lock_);
    return imeiRead_;
  }
  std::string Failure() {
    std::lock_guard guard(lock_);
    return failure_;
  }

 private:
  std::mutex lock_;
  bool imeiRead_ = false;
  std::string failure_;
};

// The stable name of a USB cable's port, as the port list would show it.
std::string StableNameOf(const std::string& name) {
  const std::optional<std::string> path = platform::DevicePathForPort(name);
  if (!path) return {};
  // Compares the paths both names lead to, since one device can be named in more than one way.
  // Without a match the name stays empty.
  for (const platform::UsbSerialDevice& device : platform::UsbSerialLister().List()) {
    if (platform::DevicePathForPort(device.tty) == path) return device.byIdName;
  }
  return {};
}

}  // namespace

int RunCheck(const std::string& port, const std::optional<std::string>& label, bool json,
             std::shared_ptr<session::ISessionObserver> record) {
  platform::InstallStopRequests();
  // Declared before the session, whose host keeps a reference to it.
  session::PostedCalls calls;
  const auto session = std::make_shared<session::DeviceSession>(session::SessionHost{
      [](platform::WorkerThread& thread, std::uint32_t ms) { return thread.Wait(ms); },
      [&calls](std::function<void()> fn) { calls.Post(std::move(fn)); }});
  session->SetScannerPort("");
  const auto progress = std::make_shared<Progress>();
  session->AddObserver(progress);
  if (json) {
    session->AddObserver(std::make_shared<SessionJsonLines>());
  } else {
    session->AddObserver(std::make_shared<SessionLogLines>());
  }
  if (record) session->AddObserver(record);

  // Prints the verdict only as JSON; otherwise the result shows in the exit code alone.
  const auto verdict = [json](bool pass, const std::string& reason) {
    if (json) PrintLine(JsonLine().Text("event", "verdict").Text("verdict", pass ? "pass" : "fail").Latin1("reason", reason).Line());
    return pass ? 0 : 1;
  };
  const std::string name = serial::PortNameFromSelection(port);
  // A failed start has no session to stop. Its reason is what the observer noted while Start ran.
  if (!session->Start({name, StableNameOf(name)})) return verdict(false, progress->Failure());

  platform::Event& stop = platform::StopRequested();
  // A wait of 0 ms only looks at the event and does not block.
  const auto stopped = [&] { return stop.Wait(0) == platform::kEventSignalled; };
  calls.RunUntil([&] { return progress->ImeiRead() || !session->Running() || stopped(); }, kImeiWaitMs);
  // A lost port has ended the session through the posted Stop; a request from outside ends it now.
  bool pass = false;
  std::string reason;
  // The order decides which reason wins: a stop request comes before a lost port, and a session
  // that has ended fails even if its IMEI was read.
  if (stopped()) {
    reason = "stopped by " + platform::StopRequestName();
  } else if (!session->Running()) {
    reason = serial::kPortLostText;
  } else if (!progress->ImeiRead()) {
    reason = "no IMEI within " + std::to_string(kImeiWaitMs / 1000) + " s";
  } else if (label) {
    pass = session->CheckLabel(*label).matched;
    reason = pass ? "the label matches the IMEI" : "the label does not match the IMEI";
  } else {
    pass = true;
    reason = "the tracker answered with its IMEI";
  }
  // Before Stop, so that the verdict is printed ahead of what the observers print about the
  // session's end.
  const int code = verdict(pass, reason);
  session->Stop(stopped() ? session::EndReason::Signal : session::EndReason::User);
  return code;
}

}  // namespace cli
