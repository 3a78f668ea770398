#include "sim/gsm_module.h"

#include <algorithm>
#include <cctype>
#include <chrono>

namespace sim {
namespace {

constexpr std::size_t kMaxCommandLength = 512;

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

std::string Ok() { return "\r\nOK\r\n"; }
std::string WithOk(const std::string& body) { return "\r\n" + body + "\r\n\r\nOK\r\n"; }

}  // namespace

void GsmModule::OnInput(std::string_view bytes, TrackerLink& link) {
  for (char c : bytes) {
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
  switch (mode_) {
    case AnswerMode::Silent:
    case AnswerMode::Chatty:
      return;
    case AnswerMode::AfterSecondAttempt:
      if (!awake_) {
        if (!(sawTwo_ && Lower(command) == "at")) return;
        awake_ = true;
      }
      break;
    case AnswerMode::Prompt:
    case AnswerMode::Split:
      break;
  }
  const std::string echo = command + "\r";
  const std::string answer = Answer(command, link.MutableState());
  if (mode_ == AnswerMode::Split) {
    // Everything but the final result code now, that code later, so the two
    // never share one read of the tool's 50 ms polls.
    const std::size_t cut = answer.rfind("\r\nOK\r\n");
    if (cut != std::string::npos && cut > 0) {
      link.Send(echo + answer.substr(0, cut));
      link.SendLater(std::chrono::milliseconds(200), answer.substr(cut));
      return;
    }
  }
  link.Send(echo + answer);
}

std::string GsmModule::Answer(const std::string& command, TrackerState& state) const {
  const std::string c = Lower(command);
  if (c == "at") return Ok();
  if (c == "ati") return WithOk("SIEMENS\r\nMC55i\r\nREVISION 03.02");
  if (c == "at+gsn") return WithOk(identity_.imei);
  if (c == "qz+fwv") return WithOk(identity_.firmwareVersion);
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
    if (c == s.command) {
      state.*s.flag = s.value;
      return Ok();
    }
  }
  if (c.empty()) return "";
  return "\r\nERROR\r\n";
}

void GsmModule::OnTick(Clock::time_point now, TrackerLink& link) {
  if (mode_ != AnswerMode::Chatty || now < nextChatter_) return;
  nextChatter_ = now + std::chrono::milliseconds(20);
  link.Send("$GPTXT,01,01,02,CHATTY TRACKER STREAM 0123456789 ABCDEFGHIJ*00\r\n");
}

}  // namespace sim
