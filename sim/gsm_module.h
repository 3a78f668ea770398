#pragma once
#include <string>
#include <string_view>

#include "sim/pty_line.h"
#include "sim/tracker_link.h"

namespace sim {

// How the simulated GSM module answers, for tests of the device check.
enum class AnswerMode {
  Prompt,              // answers every command at once
  Silent,              // never answers
  AfterSecondAttempt,  // ignores everything until it has had "2" and then "at\r"
  Split,               // answers in pieces far enough apart to land in separate reads
  Chatty,              // never answers, and never stops sending
};

struct ModuleIdentity {
  std::string imei = "354043051234567";
  std::string firmwareVersion = "QZ381 V2.05 2026-10-01";
};

// The tracker's command interpreter: a Siemens-style GSM module with echo on,
// plus the tracker's own "qz+" commands. A command ends at a carriage return and
// is answered, echo included, in one write.
class GsmModule {
 public:
  GsmModule(AnswerMode mode, ModuleIdentity identity) : mode_(mode), identity_(std::move(identity)) {}

  void OnInput(std::string_view bytes, TrackerLink& link);
  void OnTick(Clock::time_point now, TrackerLink& link);
  bool CommandLineEmpty() const { return line_.empty(); }

 private:
  void OnCommand(const std::string& command, TrackerLink& link);
  // The answer text after the echo, or empty for a command that changes the state only.
  std::string Answer(const std::string& command, TrackerState& state) const;

  const AnswerMode mode_;
  const ModuleIdentity identity_;
  std::string line_;
  bool sawTwo_ = false;
  bool awake_ = false;
  Clock::time_point nextChatter_{};
};

}  // namespace sim
