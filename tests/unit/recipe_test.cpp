#include "unit/recipe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "records/file_digest.h"
#include "tests/settings/sample_profile.h"
#include "tests/support/temp_folder.h"

namespace {

class RecipeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ofstream(folder_ / "line.ini", std::ios::binary) << SampleProfileText();
    std::ofstream(folder_ / "fw.bin", std::ios::binary) << std::string(1000, 'x');
    imageSha_ = records::DigestFile(folder_ / "fw.bin")->sha256;
  }
  std::optional<unit::Recipe> Read(const std::string& text, std::string* error) {
    std::ofstream(folder_ / "r.ini", std::ios::binary) << text;
    return unit::ReadRecipe(folder_ / "r.ini", error);
  }

  TempFolder folder_;
  std::string imageSha_;
};

TEST_F(RecipeTest, StepsRunInTheOrderWrittenWithTheCheckFirst) {
  std::string error;
  const std::optional<unit::Recipe> recipe = Read(
      "# line 7's recipe\n"
      "[recipe]\nname = Line 7 QZ381\nunit-time = 300\nscanner = 1-1.2 /dev/ttyACM0\n\n"
      "[firmware]\nimage = fw.bin   # beside the recipe\nsha256 = " + imageSha_ + "\nunless-version = FW:QZ381 V2.05 261001\n"
      "[label]\r\nrequired = no\r\nwait = 20\r\n"
      "[gps]\nfix = 2d\nsatellites = 5\nsnr = 30\nwithin = 90\ncold-start = yes\n"
      "[settings]\nprofile = line.ini\n",
      &error);
  ASSERT_TRUE(recipe) << error;
  using Step = unit::Recipe::Step;
  EXPECT_EQ(recipe->steps, (std::vector<Step>{Step::Check, Step::Firmware, Step::Label, Step::Gps, Step::Settings}));
  EXPECT_EQ(recipe->name, "Line 7 QZ381");
  EXPECT_EQ(recipe->unitSeconds, 300u);
  ASSERT_EQ(recipe->scanners.size(), 1u);
  EXPECT_EQ(recipe->scanners[0].slot, "1-1.2");
  EXPECT_EQ(recipe->scanners[0].port, "/dev/ttyACM0");
  EXPECT_EQ(recipe->firmware.imageFile, folder_ / "fw.bin") << "relative to the recipe's folder";
  EXPECT_EQ(recipe->firmware.unlessVersion, "FW:QZ381 V2.05 261001");
  EXPECT_FALSE(recipe->label.required);
  EXPECT_EQ(recipe->label.waitSeconds, 20u);
  EXPECT_EQ(recipe->gps.fix, unit::Recipe::Fix::TwoD);
  EXPECT_EQ(recipe->gps.satellites, 5);
  EXPECT_EQ(recipe->gps.snr, 30);
  EXPECT_EQ(recipe->gps.withinSeconds, 90u);
  EXPECT_TRUE(recipe->gps.coldStart);
  EXPECT_EQ(recipe->settings.profile, *settings::ReadProfile(folder_ / "line.ini", &error));
  EXPECT_EQ(recipe->sha256, records::DigestFile(folder_ / "r.ini")->sha256);

  // Read by a relative name from its own folder, the recipe still names its
  // files absolutely, as reports and records show them.
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(folder_.Path());
  const std::optional<unit::Recipe> relative = unit::ReadRecipe("r.ini", &error);
  std::filesystem::current_path(before);
  ASSERT_TRUE(relative) << error;
  EXPECT_TRUE(std::filesystem::path(relative->firmware.imageFile).is_absolute()) << relative->firmware.imageFile;
  EXPECT_TRUE(std::filesystem::equivalent(relative->firmware.imageFile, folder_ / "fw.bin"));

  const std::optional<unit::Recipe> empty = Read("", &error);
  ASSERT_TRUE(empty) << error;
  EXPECT_EQ(empty->steps, std::vector<Step>{Step::Check}) << "an empty recipe checks the device";
  EXPECT_EQ(empty->name, "r") << "the file's name";
}

TEST_F(RecipeTest, ProblemsAreRefusedWithTheirLine) {
  const struct {
    const char* legend;
    std::string text;
    std::string error;  // after "FILE:"
  } cases[] = {
      {"unknown section", "[check]\n[flash]\n", "2: unknown section [flash]"},
      {"unknown key", "[gps]\nfix = 3D\nspeed = 5\n", "3: unknown key 'speed' in [gps]"},
      {"a key outside a section", "fix = 3D\n", "1: 'fix' before any section"},
      {"no equals sign", "[label]\nrequired\n", "2: expected name = value"},
      {"a step twice", "[gps]\n[label]\n[gps]\n", "3: [gps] is given twice"},
      {"a key twice", "[label]\nwait = 5\nwait = 6\n", "3: 'wait' is given twice in [label]"},
      {"check after a step", "[label]\n[check]\n", "2: [check] comes before every other step"},
      {"a bad fix", "[gps]\nfix = 4D\n", "2: fix is 2D or 3D, not '4D'"},
      {"two scanners for a slot", "[recipe]\nscanner = 1-1.2 /dev/ttyACM0\nscanner = 1-1.2 /dev/ttyACM1\n",
       "3: slot 1-1.2 has a scanner already"},
      {"a scanner for two slots", "[recipe]\nscanner = 1-1.2 /dev/ttyACM0\nscanner = 1-1.3 /dev/ttyACM0\n",
       "3: scanner /dev/ttyACM0 is bound to slot 1-1.2 already"},
      {"seconds that are not a number", "[label]\nwait = soon\n", "2: a whole number from 1 to 86400"},
      {"too many satellites", "[gps]\nsatellites = 13\n", "2: a whole number from 0 to 12"},
      {"yes or no", "[label]\nrequired = maybe\n", "2: yes or no, not 'maybe'"},
      {"a settings step without its profile", "[settings]\n", "1: [settings] needs profile = FILE"},
      {"a profile that is not there", "[settings]\nprofile = none.ini\n", "2: profile: "},
      {"an image that is not there", "[firmware]\nimage = none.bin\n", "2: image: "},
      {"a malformed checksum", "[firmware]\nimage = fw.bin\nsha256 = 12ab\n", "3: sha256 is 64 hexadecimal digits"},
      {"a wrong checksum", "[firmware]\nimage = fw.bin\nsha256 = " + std::string(64, '0') + "\n",
       "3: image " + (folder_ / "fw.bin") + " has the SHA-256 " + imageSha_},
  };
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(Read(c.text, &error)) << c.legend;
    EXPECT_EQ(error.rfind((folder_ / "r.ini") + ":" + c.error, 0), 0u) << c.legend << ": " << error;
  }
}

}  // namespace
