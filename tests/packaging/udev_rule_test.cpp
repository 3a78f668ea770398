#include "platform/udev_rule.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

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

// The name the helper looks for is the one the package installs.
TEST(CableRuleFile, IsThePackagedOne) {
  EXPECT_EQ(std::string(platform::kCableRulePath), std::string("/usr/lib/udev/rules.d/") + platform::kCableRuleName);
  EXPECT_TRUE(fs::is_regular_file(fs::path(QZ_SOURCE_DIR) / "packaging" / platform::kCableRuleName));
}

}  // namespace
