#pragma once
#include <mutex>
#include <string>
#include <string_view>

#include "cli/json_line.h"
#include "session/session_observer.h"

namespace cli {

// What the runs without a window print on standard output, from whichever
// thread: each line whole, in the order the calls came.
void PrintLine(const std::string& text);
inline void PrintLine(const JsonLine& line) { PrintLine(line.Line()); }

// The session log as lines: the pieces a line is appended in ("Get IMEI : ",
// then the label) are joined, and each line ends in a line feed.
class SessionLogLines : public session::ISessionObserver {
 public:
  ~SessionLogLines() override;
  void SessionLogged(std::string_view text, platform::COLORREF colour) override;

 private:
  std::mutex lock_;
  std::string pending_;
  bool lineEnded_ = false;
};

// The session as JSON lines: session_started, device_found, imei, label and
// session_ended.
class SessionJsonLines : public session::ISessionObserver {
 public:
  void SessionStarted(const session::PortEntry& port) override;
  void DeviceAnswered(const session::DeviceAnswer& answer) override;
  void ImeiRead(const std::string& imei) override;
  void LabelCompared(const session::LabelComparison& comparison) override;
  void SessionEnded(session::EndReason reason) override;
};

}  // namespace cli
