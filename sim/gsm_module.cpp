#include "sim/gsm_module.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <optional>
#include <utility>

namespace sim {
namespace {

constexpr std::size_t kMaxCommandLength = 512;
constexpr char kCtrlZ = 0x1A;
constexpr char kMarker[] = "GSMATResp!\r\n";

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Ok() { return "\r\nOK\r\n"; }
std::string WithOk(const std::string& body) { return "\r\n" + body + "\r\n\r\nOK\r\n"; }

}  // namespace

void GsmModule::OnInput(std::string_view bytes, TrackerLink& link) {
  for (char c : bytes) {
    if (lateWrite_) {
      held_ += c;  // busy with a write: taken once its answer is out
      continue;
    }
    if (store_.TakingText()) {
      // Every byte up to Ctrl-Z or ESC is message text, a '2' at its start included.
      std::optional<std::string> answer = store_.TakeTextByte(c, storeOptions_);
      if (!answer) continue;
      ignoreCr_ = c == kCtrlZ;
      const bool late = c == kCtrlZ && (storeOptions_.fault == StoreFault::LateWrite ||
                                        storeOptions_.fault == StoreFault::LateWriteOvertaken);
      if (!late) {
        if (storeOptions_.fault != StoreFault::Silent) Reply(*answer, true, true, link);
      } else if (storeOptions_.fault == StoreFault::LateWriteOvertaken) {
        link.SendLater(storeOptions_.lateWriteDelay, kMarker + *answer);
      } else {
        lateWrite_ = LateAnswer{Clock::now() + storeOptions_.lateWriteDelay, kMarker + *answer};
      }
      continue;
    }
    if (std::exchange(ignoreCr_, false) && c == '\r') continue;  // a text ends in Ctrl-Z and CR: no empty command
    if (c == '\r') {
      std::string command;
      command.swap(line_);
      OnCommand(command, link);
    } else if (c == '\n') {
      // The line feed after a receiver sentence's carriage return ends nothing.
    } else if (line_.empty() && c == '2') {
      sawTwo_ = true;  // the second attempt of the device check wakes a sleepy module
    } else if (line_.size() < kMaxCommandLength) {
      line_ += c;
    }
  }
}

void GsmModule::OnCommand(const std::string& command, TrackerLink& link) {
  const std::string c = Lower(command);
  switch (mode_) {
    case AnswerMode::Silent:
    case AnswerMode::Chatty:
      return;
    case AnswerMode::AfterSecondAttempt:
      if (!awake_) {
        if (!(sawTwo_ && c == "at")) return;
        awake_ = true;
      }
      break;
    case AnswerMode::Prompt:
    case AnswerMode::Split:
      break;
  }
  const std::optional<std::string> storeAnswer = store_.Answer(command, c, storeOptions_);
  if (storeOptions_.fault == StoreFault::Silent && (storeAnswer || c == "at+gsn" || c == "qz+fwv")) return;
  const std::string answer = storeAnswer ? *storeAnswer : Answer(c, link.MutableState());
  Reply(command + "\r" + answer, c.starts_with("at"), storeAnswer.has_value(), link);
}

void GsmModule::Reply(const std::string& text, bool marked, bool fromStore, TrackerLink& link) {
  const std::string marker = marked && storeOptions_.fault != StoreFault::NoMarker ? kMarker : "";
  const std::size_t cut = text.rfind("\r\nOK\r\n");
  if (cut == std::string::npos) {
    link.Send(marker + text);
  } else if (fromStore && storeOptions_.fault == StoreFault::LateOk) {
    // The final OK comes as an answer of its own, after the tool has stopped waiting.
    if (cut > 0) link.Send(marker + text.substr(0, cut));
    link.SendLater(storeOptions_.lateOkDelay, marker + text.substr(cut));
  } else if (mode_ == AnswerMode::Split && cut > 0) {
    // Everything but the final result code now, that code later, so the two
    // never share one read of the tool's 50 ms polls.
    link.Send(marker + text.substr(0, cut));
    link.SendLater(std::chrono::milliseconds(200), text.substr(cut));
  } else {
    link.Send(marker + text);
  }
}

std::string GsmModule::Answer(const std::string& lowered, TrackerState& state) const {
  if (lowered == "at") return Ok();
  if (lowered == "ati") return WithOk("SIEMENS\r\nMC55i\r\nREVISION 03.02");
  if (lowered == "at+gsn") return WithOk(identity_.imei);
  if (lowered == "qz+fwv") return WithOk(identity_.firmwareVersion);
  struct Switch {
    const char* command;
    bool TrackerState::*flag;
    bool value;
  };
  static const Switch kSwitches[] = {
      {"qz+gpson", &TrackerState::gpsOn, true},
      {"qz+gpsoff", &TrackerState::gpsOn, false},
      {"qz+gsmon", &TrackerState::gsmOn, true},
      {"qz+gsmoff", &TrackerState::gsmOn, false},
      {"at^ssync=1", &TrackerState::gsmLedOn, true},
      {"qz+statusledon", &TrackerState::statusLedOn, true},
      {"qz+statusledoff", &TrackerState::statusLedOn, false},
      {"qz+vibon", &TrackerState::vibrationOn, true},
      {"qz+viboff", &TrackerState::vibrationOn, false},
      {"qz+epo", &TrackerState::passThrough, true},
  };
  for (const Switch& s : kSwitches) {
    if (lowered == s.command) {
      state.*s.flag = s.value;
      return Ok();
    }
  }
  if (lowered.empty()) return "";
  return "\r\nERROR\r\n";
}

void GsmModule::OnTick(Clock::time_point now, TrackerLink& link) {
  if (lateWrite_ && now >= lateWrite_->due) {
    link.Send(lateWrite_->bytes);
    lateWrite_.reset();
    OnInput(std::exchange(held_, {}), link);
  }
  if (mode_ != AnswerMode::Chatty || now < nextChatter_) return;
  nextChatter_ = now + std::chrono::milliseconds(20);
  link.Send("$GPTXT,01,01,02,CHATTY TRACKER STREAM 0123456789 ABCDEFGHIJ*00\r\n");
}

}  // namespace sim
