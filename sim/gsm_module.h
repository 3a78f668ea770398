#pragma once
#include <optional>
#include <string>
#include <string_view>

#include "sim/message_store.h"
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
  // The tracker's own version text: 'F' first, at most 21 characters.
  std::string firmwareVersion = "FW:QZ381 V2.05 261001";
};

// The tracker's command interpreter: a Siemens-style GSM module with echo on,
// plus the tracker's own "qz+" commands. A command ends at a carriage return and
// is answered, echo included, in one write. The tracker puts the line
// "GSMATResp!" before everything the GSM module sends, so the answers to "at"
// commands start with it; the answers to "qz+" commands are its own and unmarked.
class GsmModule {
 public:
  GsmModule(AnswerMode mode, ModuleIdentity identity, StoreOptions store)
      : mode_(mode), identity_(std::move(identity)), storeOptions_(store) {}

  void OnInput(std::string_view bytes, TrackerLink& link);
  void OnTick(Clock::time_point now, TrackerLink& link);
  // True when the next byte starts a command line: nothing typed yet, no
  // message text being entered and no write's answer held back.
  bool AwaitsCommand() const { return line_.empty() && !store_.TakingText() && !lateWrite_; }

  MessageStore& Store() { return store_; }
  const MessageStore& Store() const { return store_; }
  void SetStoreFault(StoreFault fault) { storeOptions_.fault = fault; }

 private:
  void OnCommand(const std::string& command, TrackerLink& link);
  // The answer text after the echo to a lower-case command other than a store command.
  std::string Answer(const std::string& lowered, TrackerState& state) const;
  // Sends what the module says, with the marker when `marked`; the late-OK
  // fault holds back the final OK of what the store says (`fromStore`).
  void Reply(const std::string& text, bool marked, bool fromStore, TrackerLink& link);

  // A write's answer held back by the late-write fault, and what came meanwhile.
  struct LateAnswer {
    Clock::time_point due;
    std::string bytes;
  };
  std::optional<LateAnswer> lateWrite_;
  std::string held_;

  const AnswerMode mode_;
  const ModuleIdentity identity_;
  StoreOptions storeOptions_;
  MessageStore store_;
  bool ignoreCr_ = false;  // the carriage return that follows a message's Ctrl-Z
  std::string line_;
  bool sawTwo_ = false;
  bool awake_ = false;
  Clock::time_point nextChatter_{};
};

}  // namespace sim
