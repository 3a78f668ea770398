#include "settings/settings_profile.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <vector>

#include "platform/private_file.h"
#include "platform/small_file.h"
#include "res/resource_ids.h"
#include "res/settings_template.h"
#include "settings/set_refusal.h"

namespace settings {

namespace {

// A section of the template: its header line and its keys in order. Section 0
// is the device's; section k (1 to 4) holds the keys of message k.
struct TemplateSection {
  std::string_view header;
  std::vector<std::string_view> keys;
};

// Calls line(text) for each line of the text, without its line end (LF, or CR
// LF); a last line without a line end counts too.
template <typename Line>
void ForEachLine(std::string_view text, Line line) {
  while (!text.empty()) {
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view one = text.substr(0, end);
    if (one.ends_with('\r')) one.remove_suffix(1);
    line(one);
    text.remove_prefix(std::min(end + 1, text.size()));
  }
}

bool IsHeader(std::string_view line) { return line.starts_with('[') && line.ends_with(']'); }

const std::vector<TemplateSection>& TemplateSections() {
  static const std::vector<TemplateSection> sections = [] {
    std::vector<TemplateSection> all;
    ForEachLine(res::SettingsFileTemplate(), [&](std::string_view line) {
      if (IsHeader(line)) {
        all.push_back({line, {}});
      } else {
        all.back().keys.push_back(line.substr(0, line.find('=')));
      }
    });
    return all;
  }();
  return sections;
}

// The field of key `index` of section `section`; null for the device's key.
const SettingsField* FieldOf(std::size_t section, std::size_t index) {
  return section == 0 ? nullptr : &MessageFields(static_cast<int>(section))[index];
}

// A profile is under 1 KiB; reading a much larger file whole (a device, a
// wrong choice in the file dialog) would only use up memory.
constexpr std::size_t kMaxProfileBytes = 64 * 1024;

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

std::optional<SettingsProfile> ParseProfile(std::string_view text, const std::string& name, std::string* error) {
  const std::vector<TemplateSection>& sections = TemplateSections();
  int number = 0;  // of the line being read
  std::string problem;
  auto fail = [&](int line, const std::string& what) {
    *error = name + ":" + std::to_string(line) + ": " + what;
    return std::nullopt;
  };
  // Where each section and each key stood; 0 while not seen.
  std::vector<int> sectionLine(sections.size(), 0);
  std::vector<std::vector<int>> keyLine;
  for (const TemplateSection& s : sections) keyLine.emplace_back(s.keys.size(), 0);
  std::map<int, int> lineOfControl;
  SettingsProfile profile;
  int current = -1;
  int problemLine = 0;
  ForEachLine(text, [&](std::string_view line) {
    ++number;
    if (!problem.empty() || line.empty()) return;
    const auto fault = [&](std::string what) {
      problem = std::move(what);
      problemLine = number;
    };
    if (IsHeader(line)) {
      current = -1;
      for (std::size_t s = 0; s < sections.size(); ++s) {
        if (sections[s].header == line) current = static_cast<int>(s);
      }
      if (current < 0) return fault("unknown section");
      if (sectionLine[current] != 0) return fault("section " + std::string(line) + " given twice");
      sectionLine[current] = number;
      return;
    }
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) return fault("neither a [section] nor a key=value line");
    if (current < 0) return fault("a key=value line before any section");
    const TemplateSection& section = sections[current];
    const std::string_view key = line.substr(0, equals);
    std::size_t index = 0;
    while (index < section.keys.size() && section.keys[index] != key) ++index;
    if (index == section.keys.size()) return fault("unknown key in " + std::string(section.header));
    if (keyLine[current][index] != 0) return fault(Quoted(key) + " given twice");
    keyLine[current][index] = number;
    if (const SettingsField* field = FieldOf(current, index)) {
      profile.values.*field->value = std::string(line.substr(equals + 1));
      lineOfControl[field->controlId] = number;
    }
  });
  if (!problem.empty()) return fail(problemLine, problem);
  for (std::size_t s = 0; s < sections.size(); ++s) {
    if (sectionLine[s] == 0) return fail(std::max(number, 1), "missing section " + std::string(sections[s].header));
    for (std::size_t i = 0; i < sections[s].keys.size(); ++i) {
      if (keyLine[s][i] == 0) {
        return fail(sectionLine[s], std::string(sections[s].header) + " lacks " + Quoted(sections[s].keys[i]));
      }
    }
  }
  // What a Set would refuse, at the line of the field or of the message's section.
  if (const std::optional<SetRefusal> refusal = FindSetRefusal(profile.values)) {
    switch (refusal->kind) {
      case SetRefusal::Kind::NotLoaded:
        return fail(lineOfControl[refusal->controlId], "Report mode is empty, which a Set refuses (\"Load first\")");
      case SetRefusal::Kind::InvalidCharacter:
        return fail(lineOfControl[refusal->controlId], refusal->text);
      case SetRefusal::Kind::TooLong:
        return fail(sectionLine[static_cast<std::size_t>(refusal->message)], refusal->text);
    }
  }
  return profile;
}

std::optional<SettingsProfile> ReadProfile(const std::string& path, std::string* error) {
  const std::optional<std::string> text = platform::ReadSmallFile(path, kMaxProfileBytes, "profile", error);
  if (!text) return std::nullopt;
  return ParseProfile(*text, path, error);
}

std::string ProfileText(const SettingsProfile& profile) {
  const std::vector<TemplateSection>& sections = TemplateSections();
  std::string text;
  for (std::size_t s = 0; s < sections.size(); ++s) {
    text.append(sections[s].header).append("\r\n");
    for (std::size_t i = 0; i < sections[s].keys.size(); ++i) {
      text.append(sections[s].keys[i]).append("=");
      if (const SettingsField* field = FieldOf(s, i)) text.append(profile.values.*field->value);
      text.append("\r\n");
    }
  }
  return text;
}

bool WriteProfile(const std::string& path, const SettingsProfile& profile, std::string* error) {
  std::string why;
  if (platform::WritePrivateFile(path, ProfileText(profile), &why)) return true;
  *error = path + ": cannot be written (" + why + ")";
  return false;
}

}  // namespace settings
