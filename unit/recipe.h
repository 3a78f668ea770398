#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "settings/settings_profile.h"

namespace unit {

// What a line station does with each unit, read from a recipe file: an INI
// file of one section per step, run in the order given, with `name = value`
// keys; "#" starts a comment. [check] comes first whether written or not.
struct Recipe {
  enum class Step { Check, Label, Gps, Settings, Firmware };
  enum class Fix { TwoD, ThreeD };

  struct Label {
    bool required = true;
    std::uint32_t waitSeconds = 30;
  };
  struct Gps {
    Fix fix = Fix::ThreeD;
    int satellites = 4;
    int snr = 0;  // each satellite counted needs at least this; 0: any signal
    std::uint32_t withinSeconds = 120;
    bool coldStart = false;
  };
  struct Settings {
    std::string profileFile;  // absolute: a relative one is from the recipe's folder
    settings::SettingsProfile profile;
  };
  struct Firmware {
    std::string imageFile;     // absolute, as profileFile
    std::string sha256;        // lower-case hex; empty when the recipe names none
    std::string unlessVersion;  // empty: always updated
  };
  // A label scanner on a serial port of its own, bound to one slot.
  struct Scanner {
    std::string slot;
    std::string port;
  };

  std::string name;      // [recipe] name, else the file's name without its extension
  std::string sha256;    // of the recipe's text as it was read
  std::vector<Step> steps;  // Check first
  Label label;
  Gps gps;
  Settings settings;
  Firmware firmware;
  std::uint32_t unitSeconds = 600;  // a unit that takes longer is ended as timed out
  std::vector<Scanner> scanners;
};

// The step's name as the recipe and the JSON lines write it ("check", "gps").
const char* StepName(Recipe::Step step);

// Reads and checks a recipe: every section and key known and given once,
// every value of its kind, the files it names there (paths relative to the
// recipe's folder), a profile a Set takes, an image that can be sent and
// whose SHA-256, when given, is the one named. Nothing on the first problem,
// with *error "FILE:LINE: what is wrong".
std::optional<Recipe> ReadRecipe(const std::string& path, std::string* error);

}  // namespace unit
