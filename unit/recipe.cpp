#include "unit/recipe.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <map>
#include <set>

#include "firmware/send_file.h"
#include "platform/small_file.h"
#include "records/file_digest.h"

namespace unit {

namespace {

constexpr std::size_t kMaxRecipeBytes = 64 * 1024;
constexpr std::uint32_t kMaxSeconds = 24 * 60 * 60;

const char* const kStepNames[] = {"check", "label", "gps", "settings", "firmware"};

// Paths are UTF-8 inside the program, whatever the system's own encoding.
std::filesystem::path PathOf(const std::string& utf8) { return std::u8string(utf8.begin(), utf8.end()); }
std::string Utf8Of(const std::filesystem::path& path) {
  const std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::string Trimmed(std::string_view text) {
  const auto blank = [](unsigned char c) { return std::isspace(c) != 0; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return std::string(text);
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

// The reader of one recipe: each problem is "FILE:LINE: text".
class Reader {
 public:
  Reader(std::string path, Recipe* recipe) : path_(std::move(path)), recipe_(*recipe) {}

  bool Read(std::string_view text, std::string* error) {
    error_ = error;
    std::size_t number = 0;
    for (std::size_t start = 0; start <= text.size(); ++number) {
      line_ = number + 1;
      const std::size_t end = std::min(text.find('\n', start), text.size());
      std::string_view line = text.substr(start, end - start);
      start = end + 1;
      if (const std::size_t comment = line.find('#'); comment != std::string_view::npos) line = line.substr(0, comment);
      const std::string content = Trimmed(line);
      if (content.empty()) continue;
      if (!(content.front() == '[' ? Section(content) : Key(content))) return false;
      if (end == text.size()) break;
    }
    return Finish();
  }

 private:
  bool Fail(const std::string& what, std::size_t line = 0) {
    *error_ = path_ + ":" + std::to_string(line != 0 ? line : line_) + ": " + what;
    return false;
  }

  bool Section(const std::string& content) {
    if (content.back() != ']') return Fail("a section is written [name]");
    section_ = Lower(Trimmed(std::string_view(content).substr(1, content.size() - 2)));
    if (!seen_.insert(section_).second) return Fail("[" + section_ + "] is given twice");
    if (section_ == "recipe") return true;
    const auto* step = std::find(std::begin(kStepNames), std::end(kStepNames), section_);
    if (step == std::end(kStepNames)) {
      return Fail("unknown section [" + section_ + "] (known: recipe, check, label, gps, settings, firmware)");
    }
    if (section_ == "check" && !recipe_.steps.empty()) return Fail("[check] comes before every other step");
    recipe_.steps.push_back(static_cast<Recipe::Step>(step - std::begin(kStepNames)));
    sectionLines_[section_] = line_;
    return true;
  }

  bool Key(const std::string& content) {
    const std::size_t eq = content.find('=');
    if (eq == std::string::npos) return Fail("expected name = value");
    const std::string name = Lower(Trimmed(std::string_view(content).substr(0, eq)));
    const std::string value = Trimmed(std::string_view(content).substr(eq + 1));
    if (section_.empty()) return Fail("'" + name + "' before any section");
    if (name != "scanner" && !keys_.insert(section_ + "." + name).second) {
      return Fail("'" + name + "' is given twice in [" + section_ + "]");
    }
    keyLines_[section_ + "." + name] = line_;
    if (section_ == "recipe") return RecipeKey(name, value);
    if (section_ == "label") return LabelKey(name, value);
    if (section_ == "gps") return GpsKey(name, value);
    if (section_ == "settings" && name == "profile") return Path(value, &recipe_.settings.profileFile);
    if (section_ == "firmware") return FirmwareKey(name, value);
    return Unknown(name);
  }

  bool Unknown(const std::string& name) { return Fail("unknown key '" + name + "' in [" + section_ + "]"); }

  bool RecipeKey(const std::string& name, const std::string& value) {
    if (name == "name") {
      if (value.empty()) return Fail("name needs a text");
      recipe_.name = value;
      return true;
    }
    if (name == "unit-time") return Seconds(value, &recipe_.unitSeconds);
    if (name == "scanner") {
      const std::size_t blank = value.find_first_of(" \t");
      if (blank == std::string::npos) return Fail("scanner = SLOT PORT, as in: scanner = 1-1.2 /dev/ttyACM0");
      const Recipe::Scanner scanner{value.substr(0, blank), Trimmed(std::string_view(value).substr(blank))};
      // One scanner a slot, one slot a scanner: a label must have one place to go.
      for (const Recipe::Scanner& other : recipe_.scanners) {
        if (other.slot == scanner.slot) return Fail("slot " + scanner.slot + " has a scanner already");
        if (other.port == scanner.port) return Fail("scanner " + scanner.port + " is bound to slot " + other.slot + " already");
      }
      recipe_.scanners.push_back(scanner);
      return true;
    }
    return Unknown(name);
  }

  bool LabelKey(const std::string& name, const std::string& value) {
    if (name == "required") return YesNo(value, &recipe_.label.required);
    if (name == "wait") return Seconds(value, &recipe_.label.waitSeconds);
    return Unknown(name);
  }

  bool GpsKey(const std::string& name, const std::string& value) {
    Recipe::Gps& gps = recipe_.gps;
    if (name == "fix") {
      const std::string fix = Lower(value);
      if (fix != "2d" && fix != "3d") return Fail("fix is 2D or 3D, not '" + value + "'");
      gps.fix = fix == "2d" ? Recipe::Fix::TwoD : Recipe::Fix::ThreeD;
      return true;
    }
    if (name == "satellites") return Number(value, 0, 12, &gps.satellites);
    if (name == "snr") return Number(value, 0, 99, &gps.snr);
    if (name == "within") return Seconds(value, &gps.withinSeconds);
    if (name == "cold-start") return YesNo(value, &gps.coldStart);
    return Unknown(name);
  }

  bool FirmwareKey(const std::string& name, const std::string& value) {
    Recipe::Firmware& firmware = recipe_.firmware;
    if (name == "image") return Path(value, &firmware.imageFile);
    if (name == "unless-version") {
      firmware.unlessVersion = value;
      return true;
    }
    if (name == "sha256") {
      const std::string hex = Lower(value);
      if (hex.size() != 64 || hex.find_first_not_of("0123456789abcdef") != std::string::npos) {
        return Fail("sha256 is 64 hexadecimal digits");
      }
      firmware.sha256 = hex;
      return true;
    }
    return Unknown(name);
  }

  bool YesNo(const std::string& value, bool* out) {
    const std::string v = Lower(value);
    if (v != "yes" && v != "no") return Fail("yes or no, not '" + value + "'");
    *out = v == "yes";
    return true;
  }

  bool Number(const std::string& value, int low, int high, int* out) {
    if (value.empty() || value.size() > 9 || value.find_first_not_of("0123456789") != std::string::npos ||
        std::stoi(value) < low || std::stoi(value) > high) {
      return Fail("a whole number from " + std::to_string(low) + " to " + std::to_string(high) + ", not '" + value +
                  "'");
    }
    *out = std::stoi(value);
    return true;
  }

  bool Seconds(const std::string& value, std::uint32_t* out) {
    int seconds = 0;
    if (!Number(value, 1, static_cast<int>(kMaxSeconds), &seconds)) return false;
    *out = static_cast<std::uint32_t>(seconds);
    return true;
  }

  // A path as written, taken from the recipe's folder when relative, and made
  // absolute, so that reports and records name the very file used.
  bool Path(const std::string& value, std::string* out) {
    if (value.empty()) return Fail("a file is needed");
    const std::filesystem::path written = PathOf(value);
    const std::filesystem::path found = written.is_absolute() ? written : PathOf(path_).parent_path() / written;
    std::error_code noWorkingFolder;
    const std::filesystem::path absolute = std::filesystem::absolute(found, noWorkingFolder);
    *out = Utf8Of(noWorkingFolder ? found : absolute.lexically_normal());
    return true;
  }

  std::size_t KeyLine(const std::string& key, const std::string& section) const {
    const auto at = keyLines_.find(key);
    return at != keyLines_.end() ? at->second : sectionLines_.at(section);
  }

  bool Has(Recipe::Step step) const {
    return std::find(recipe_.steps.begin(), recipe_.steps.end(), step) != recipe_.steps.end();
  }

  // What the sections' keys name, once all are read.
  bool Finish() {
    if (!Has(Recipe::Step::Check)) recipe_.steps.insert(recipe_.steps.begin(), Recipe::Step::Check);
    if (Has(Recipe::Step::Settings)) {
      if (recipe_.settings.profileFile.empty()) return Fail("[settings] needs profile = FILE", sectionLines_["settings"]);
      std::string why;
      const std::optional<settings::SettingsProfile> profile = settings::ReadProfile(recipe_.settings.profileFile, &why);
      if (!profile) return Fail("profile: " + why, KeyLine("settings.profile", "settings"));
      recipe_.settings.profile = *profile;
    }
    if (Has(Recipe::Step::Firmware)) {
      Recipe::Firmware& firmware = recipe_.firmware;
      if (firmware.imageFile.empty()) return Fail("[firmware] needs image = FILE", sectionLines_["firmware"]);
      const std::size_t imageLine = KeyLine("firmware.image", "firmware");
      std::string why;
      if (!firmware::ImageCanBeSent(firmware.imageFile.c_str(), &why)) return Fail("image: " + why, imageLine);
      const std::optional<records::FileDigest> digest = records::DigestFile(firmware.imageFile);
      if (!digest) return Fail("image: " + firmware.imageFile + " cannot be read", imageLine);
      if (!firmware.sha256.empty() && digest->sha256 != firmware.sha256) {
        return Fail("image " + firmware.imageFile + " has the SHA-256 " + digest->sha256 + ", not the one named here",
                    KeyLine("firmware.sha256", "firmware"));
      }
    }
    return true;
  }

  const std::string path_;
  Recipe& recipe_;
  std::string* error_ = nullptr;
  std::size_t line_ = 0;
  std::string section_;
  std::set<std::string> seen_;
  std::set<std::string> keys_;
  std::map<std::string, std::size_t> keyLines_;
  std::map<std::string, std::size_t> sectionLines_;
};

}  // namespace

const char* StepName(Recipe::Step step) { return kStepNames[static_cast<int>(step)]; }

std::optional<Recipe> ReadRecipe(const std::string& path, std::string* error) {
  error->clear();
  const std::optional<std::string> text = platform::ReadSmallFile(path, kMaxRecipeBytes, "recipe", error);
  if (!text) return std::nullopt;
  Recipe recipe;
  recipe.name = Utf8Of(PathOf(path).stem());
  if (!Reader(path, &recipe).Read(*text, error)) return std::nullopt;
  // The digest of the very bytes parsed: a file changed meanwhile cannot be
  // recorded under the checksum of another text.
  recipe.sha256 = QCryptographicHash::hash(QByteArrayView(text->data(), static_cast<qsizetype>(text->size())),
                                           QCryptographicHash::Sha256)
                      .toHex()
                      .toStdString();
  return recipe;
}

}  // namespace unit
