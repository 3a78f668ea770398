#include "res/settings_template.h"

#include <gtest/gtest.h>

#include <string>

#include "settings/settings_values.h"

namespace {

// The template is CR LF lines: the device section, then one section per
// message with its fields' keys in position order.
TEST(SettingsTemplate, SectionsAndKeysFollowTheMessages) {
  const std::string_view text = res::SettingsFileTemplate();
  EXPECT_EQ(text.size(), 654u);
  std::string expected = "[QZ DEVICE SETTING]\r\nDEVICE=\r\n";
  for (int k = 1; k <= settings::kMessageCount; ++k) {
    expected += "[MESSAGE " + std::to_string(k) + "]\r\n";
    for (const settings::SettingsField& field : settings::MessageFields(k)) {
      const std::size_t key = text.find(std::string("\r\n") + field.name + "=");
      ASSERT_NE(key, std::string_view::npos) << field.name;
      const std::size_t end = text.find("\r\n", key + 2);
      expected += std::string(text.substr(key + 2, end - key));
    }
  }
  EXPECT_EQ(text, expected) << "no other line, no blank line, nothing after the last CR LF";
  EXPECT_NE(text.find("\r\nSleep retrun times=0\r\n"), std::string_view::npos);
  EXPECT_NE(text.find("\r\nPark time=60\r\n"), std::string_view::npos) << "60 here, although Load puts in 30";
  EXPECT_NE(text.find("\r\nUser name=User name\r\n"), std::string_view::npos);
  EXPECT_NE(text.find("\r\n[MESSAGE 3]\r\nGPRS port=5000\r\nGPRS apn=\r\n"), std::string_view::npos);
}

}  // namespace
