#include "platform/udev_rule.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A folder standing for /, with rule files put where udev looks.
class CableRule : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "qz-udev-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path Put(const char* folder, const std::string& text) {
    const fs::path file = root_ / folder / platform::kCableRuleName;
    fs::create_directories(file.parent_path());
    std::ofstream(file) << text;
    return file;
  }
  void Mask(const char* folder) {
    const fs::path file = root_ / folder / platform::kCableRuleName;
    fs::create_directories(file.parent_path());
    fs::create_symlink("/dev/null", file);
  }

  fs::path root_;
};

constexpr char kRule[] = "SUBSYSTEM==\"tty\", TAG+=\"uaccess\"\n";

TEST_F(CableRule, InstalledWhereverUdevReadsIt) {
  EXPECT_FALSE(platform::CableRuleInstalled(root_));
  Put("usr/lib/udev/rules.d", kRule);
  EXPECT_TRUE(platform::CableRuleInstalled(root_));
  fs::remove_all(root_ / "usr");
  Put("lib/udev/rules.d", kRule);
  EXPECT_TRUE(platform::CableRuleInstalled(root_));
  Put("etc/udev/rules.d", "# the administrator's own version\n" + std::string(kRule));
  EXPECT_TRUE(platform::CableRuleInstalled(root_));
}

TEST_F(CableRule, AnAdministratorsMaskOrEmptyFileTurnsThePackagedOneOff) {
  Put("usr/lib/udev/rules.d", kRule);
  Mask("etc/udev/rules.d");
  EXPECT_FALSE(platform::CableRuleInstalled(root_));
  fs::remove_all(root_ / "etc");
  Put("run/udev/rules.d", "");
  EXPECT_FALSE(platform::CableRuleInstalled(root_));
  fs::remove_all(root_ / "run");
  // A mask in a folder udev reads after the package's hides nothing.
  Mask("lib/udev/rules.d");
  EXPECT_TRUE(platform::CableRuleInstalled(root_));
}

TEST_F(CableRule, ADanglingLinkIsNoRule) {
  fs::create_directories(root_ / "etc/udev/rules.d");
  fs::create_symlink(root_ / "nowhere.rules", root_ / "etc/udev/rules.d" / platform::kCableRuleName);
  Put("usr/lib/udev/rules.d", kRule);
  EXPECT_FALSE(platform::CableRuleInstalled(root_));
}

// The rule lines of a packaged rule file, comments and blank lines left out.
std::vector<std::string> RuleLines(const std::string& name) {
  std::ifstream in(fs::path(QZ_SOURCE_DIR) / "packaging" / name);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);)
    if (!line.empty() && line[0] != '#') lines.push_back(line);
  return lines;
}

// The text of the key's match, ATTRS{idProduct}=="..." -> "...".
std::string Matched(const std::string& rule, const std::string& key) {
  const std::size_t at = rule.find(key + "==\"");
  if (at == std::string::npos) return "";
  const std::size_t from = at + key.size() + 3;
  return rule.substr(from, rule.find('"', from) - from);
}

// gpsd's rule (Debian 12: /lib/udev/rules.d/60-gpsd.rules; 25-gpsd.rules
// elsewhere) asks for gpsdctl@ with ENV{SYSTEMD_WANTS}="gpsdctl@%k.service".
// udev reads the files of all its folders in the order of their names, so
// the package's rule must sort after gpsd's to clear that, and it must cover
// the cables the cable rule is for.
TEST(CableRuleFile, KeepsGpsdsHotPlugAwayFromTheSameCables) {
  const char kGpsdRule[] = "60-qz380test-gpsd.rules";
  for (const char* gpsd : {"60-gpsd.rules", "25-gpsd.rules"}) EXPECT_GT(std::string(kGpsdRule), gpsd);
  const std::vector<std::string> cable = RuleLines(platform::kCableRuleName);
  const std::vector<std::string> away = RuleLines(kGpsdRule);
  ASSERT_EQ(cable.size(), 1u);
  ASSERT_EQ(away.size(), 1u);
  for (const char* key : {"SUBSYSTEM", "ATTRS{idVendor}", "ATTRS{idProduct}"}) {
    EXPECT_NE(Matched(away[0], key), "") << key;
    EXPECT_EQ(Matched(away[0], key), Matched(cable[0], key)) << key;
  }
  EXPECT_EQ(Matched(away[0], "ENV{SYSTEMD_WANTS}"), "gpsdctl@*") << "only gpsd's request";
  EXPECT_TRUE(away[0].ends_with(", ENV{SYSTEMD_WANTS}=\"\"")) << "cleared: " << away[0];
}

// The name the helper looks for is the one the package installs.
TEST(CableRuleFile, IsThePackagedOne) {
  EXPECT_EQ(std::string(platform::kCableRulePath), std::string("/usr/lib/udev/rules.d/") + platform::kCableRuleName);
  EXPECT_TRUE(fs::is_regular_file(fs::path(QZ_SOURCE_DIR) / "packaging" / platform::kCableRuleName));
}

}  // namespace
