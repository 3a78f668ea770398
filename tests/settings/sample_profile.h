#pragma once
#include <string>
#include <utility>
#include <vector>

#include "res/settings_template.h"
#include "sim/sim_tracker.h"

// Profile texts for the tests, made from the settings template.

// The text with the line that begins with `key` replaced (or, with an empty
// replacement, removed along with its line end).
inline std::string WithLine(std::string text, const std::string& key, const std::string& replacement) {
  const std::size_t at = text.rfind("\n" + key) + 1;
  const std::size_t end = text.find("\r\n", at) + 2;
  return text.replace(at, end - at, replacement.empty() ? "" : replacement + "\r\n");
}

inline constexpr char kSamplePassword[] = "pw-Secret-81";

// A profile with a value in many fields, spaces and quotes kept as typed, and
// the GPRS password kSamplePassword.
inline std::string SampleProfileText() {
  std::string text(res::SettingsFileTemplate());
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"User name=", " Bench \"QZ\" 1 "},
           {"Report mode=", "16"},
           {"Set time zone=", "+5.45"},
           {"Report Method=", "3"},
           {"SOS number1=", "+15550100001"},
           {"GPRS apn=", "internet.example"},
           {"GPRS user password=", kSamplePassword},
           {"GPRS server address=", "203.0.113.10"},
       }) {
    text = WithLine(text, key, key + value);
  }
  return text;
}

// The four messages a Set of SampleProfileText() stores.
inline std::vector<std::string> SampleProfileMessages() {
  return {"1,3,60,30,0,60,30,0, Bench \"QZ\" 1 ,+5.45,16,30,1,0,10,3,0,\r", "+15550100001,,,,,,,\r",
          "5000,internet.example,," + std::string(kSamplePassword) + ",,,\r", "203.0.113.10,\r"};
}

// The texts the tracker's message store holds, in index order.
inline std::vector<std::string> StoredTexts(const sim::SimTracker& tracker) {
  std::vector<std::string> texts;
  for (const sim::StoredMessage& m : tracker.StoredMessages()) texts.push_back(m.text);
  return texts;
}
