#include "settings/settings_profile.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#endif

#include <filesystem>
#include <fstream>
#include <sstream>

#include "res/resource_ids.h"
#include "settings/message_format.h"
#include "settings/settings_view.h"
#include "tests/settings/fake_config.h"
#include "tests/settings/sample_profile.h"
#include "tests/support/temp_folder.h"

namespace {

std::optional<settings::SettingsProfile> Parse(const std::string& text, std::string* error) {
  return settings::ParseProfile(text, "p.ini", error);
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

class TempDir {
 public:
  std::string operator/(const std::string& name) const { return folder_ / name; }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      names.push_back(entry.path().filename().string());
    }
    return names;
  }

 private:
  TempFolder folder_{"qz-profile-"};
};

TEST(SettingsProfile, IsWrittenInTheTemplatesFormByteForByte) {
  std::string error;
  const auto fromTemplate = Parse(std::string(res::SettingsFileTemplate()), &error);
  ASSERT_TRUE(fromTemplate) << error;
  EXPECT_EQ(settings::ProfileText(*fromTemplate), res::SettingsFileTemplate()) << "the template's own values";
  EXPECT_EQ(fromTemplate->values.parkTime, "60");
  EXPECT_EQ(fromTemplate->values.sleepReturnTimes, "0")
      << "\"Sleep retrun times\" as the template spells it";

  const auto sample = Parse(SampleProfileText(), &error);
  ASSERT_TRUE(sample) << error;
  EXPECT_EQ(sample->values.userName, " Bench \"QZ\" 1 ") << "values exactly as typed";
  EXPECT_EQ(sample->values.gprsDns1, "");
  EXPECT_EQ(settings::ProfileText(*sample), SampleProfileText());

  const auto device = Parse(WithLine(SampleProfileText(), "DEVICE=", "DEVICE=QZ381"), &error);
  ASSERT_TRUE(device) << error;
  EXPECT_EQ(*device, *sample) << "the device key is no setting";
  EXPECT_EQ(settings::ProfileText(*device), SampleProfileText()) << "and is written empty";
}

TEST(SettingsProfile, ReadsOtherLineEndsAndOrders) {
  std::string error;
  const auto sample = Parse(SampleProfileText(), &error);
  ASSERT_TRUE(sample) << error;
  std::string lf = SampleProfileText();
  for (std::size_t at; (at = lf.find("\r\n")) != std::string::npos;) lf.erase(at, 1);
  const std::string fourth = "[MESSAGE 4]\r\nGPRS server address=203.0.113.10\r\n";
  std::string reordered = SampleProfileText();
  reordered.erase(reordered.find(fourth));
  const struct {
    const char* legend;
    std::string text;
  } cases[] = {
      {"LF line ends, as an editor may save them", lf},
      {"empty lines between the sections", WithLine(SampleProfileText(), "[MESSAGE 2]", "\r\n\r\n[MESSAGE 2]")},
      {"the sections and keys in another order", fourth + WithLine(reordered, "GPRS apn=", "") +
                                                     "GPRS apn=internet.example\r\n"},
      {"no line end after the last line", SampleProfileText().substr(0, SampleProfileText().size() - 2)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    const auto read = Parse(c.text, &error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, *sample);
  }
}

TEST(SettingsProfile, RefusesAnythingButTheTemplatesKeysAndValuesASetTakes) {
  const std::string sample = SampleProfileText();
  std::string noFourth = sample;
  noFourth.erase(noFourth.find("[MESSAGE 4]"));
  const struct {
    const char* legend;
    std::string text;
    std::string error;
  } cases[] = {
      {"an unknown key", WithLine(sample, "Echo=", "Echo=0\r\nColour=red"), "p.ini:21: unknown key in [MESSAGE 1]"},
      {"a space before the equals sign", WithLine(sample, "GPRS apn=", "GPRS apn =x"),
       "p.ini:31: unknown key in [MESSAGE 3]"},
      {"the key spelt otherwise than the template spells it", WithLine(sample, "Sleep retrun", "Sleep return times=0"),
       "p.ini:11: unknown key in [MESSAGE 1]"},
      {"a key of another section", WithLine(sample, "GPRS port=", "Echo=0"), "p.ini:30: unknown key in [MESSAGE 3]"},
      {"a missing section", noFourth, "p.ini:35: missing section [MESSAGE 4]"},
      {"a missing key", WithLine(sample, "GPRS dns2=", ""), "p.ini:29: [MESSAGE 3] lacks \"GPRS dns2\""},
      {"a key twice", WithLine(sample, "GPRS apn=", "GPRS apn=a\r\nGPRS apn=b"), "p.ini:32: \"GPRS apn\" given twice"},
      {"a section twice", sample + "[MESSAGE 2]\r\n", "p.ini:38: section [MESSAGE 2] given twice"},
      {"an unknown section", WithLine(sample, "[MESSAGE 4]", "[MESSAGE 5]"), "p.ini:36: unknown section"},
      {"a line that is neither", WithLine(sample, "GPRS dns1=", "GPRS dns1 8.8.8.8"),
       "p.ini:34: neither a [section] nor a key=value line"},
      {"a key before any section", "Echo=0\r\n" + sample, "p.ini:1: a key=value line before any section"},
      {"an empty file", "", "p.ini:1: missing section [QZ DEVICE SETTING]"},
      {"a comma, which a Set refuses", WithLine(sample, "GPRS apn=", "GPRS apn=a,b"),
       "p.ini:31: Invalid character in GPRS apn"},
      {"a control character in the password", WithLine(sample, "GPRS user password=", "GPRS user password=pw\x1B"),
       "p.ini:33: Invalid character in GPRS user password"},
      {"a byte outside ASCII", WithLine(sample, "User name=", "User name=caf\xC3\xA9"),
       "p.ini:12: Invalid character in User name"},
      {"no report mode", WithLine(sample, "Report mode=", "Report mode="),
       "p.ini:14: Report mode is empty, which a Set refuses (\"Load first\")"},
      {"a message too long, at its section", WithLine(sample, "GPRS apn=", "GPRS apn=" + std::string(130, 'a')),
       "p.ini:29: Message 3 too long"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.legend);
    std::string error;
    EXPECT_FALSE(Parse(c.text, &error));
    EXPECT_EQ(error, c.error);
    EXPECT_EQ(error.find("pw-Secret"), std::string::npos) << "a line's text is never repeated";
  }
  std::string error;
  EXPECT_FALSE(settings::ReadProfile("/tmp/qz-no-such-profile.ini", &error));
  EXPECT_EQ(error, "/tmp/qz-no-such-profile.ini: No such file or directory");
}

// What is not a profile file is refused at once, without reading it whole.
TEST(SettingsProfile, ReadsOnlyAFileOfAProfilesSize) {
  TempFolder folder;
  const std::string large = folder.Path() + "/large.ini";
  std::ofstream(large, std::ios::binary) << SampleProfileText() << std::string(64 * 1024, ';');
  struct Case {
    const char* legend;
    std::string path;
    std::string error;
  };
  std::vector<Case> cases = {
      {"far larger than a profile", large, large + ": larger than a profile can be (64 KiB)"},
  // Windows refuses to open a folder as a file at all ("Permission denied").
#ifndef _WIN32
      {"a folder", folder.Path(), folder.Path() + ": not a regular file"},
      {"an endless device", "/dev/zero", "/dev/zero: not a regular file"},
#endif
  };
#ifndef _WIN32
  const std::string pipe = folder.Path() + "/pipe.ini";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  cases.push_back({"a named pipe nobody writes to, which would block an open", pipe, pipe + ": not a regular file"});
#endif
  for (const Case& c : cases) {
    SCOPED_TRACE(c.legend);
    std::string error;
    EXPECT_FALSE(settings::ReadProfile(c.path, &error));
    EXPECT_EQ(error, c.error);
  }
}

// A folder holding an older profile, for the sample profile to be written over.
struct OlderProfile {
  OlderProfile() { std::ofstream(path) << "an older profile"; }
  TempDir folder;
  const std::string path = folder / "line-3.ini";
  std::string error;
  const settings::SettingsProfile sample = Parse(SampleProfileText(), &error).value();
};

// The mode is Linux's: a Windows file has none, and one made in the user's
// folders is the user's alone by the folder's rights.
TEST(SettingsProfile, IsWrittenWithMode0600OverAnOlderFile) {
  OlderProfile older;
  const std::string& path = older.path;
  TempDir& folder = older.folder;
  std::string error;
#ifndef _WIN32
  ASSERT_EQ(chmod(path.c_str(), 0644), 0);
  const mode_t mask = umask(0);  // a lax umask does not widen it
#endif
  const bool written = settings::WriteProfile(path, older.sample, &error);
#ifndef _WIN32
  umask(mask);
#endif
  ASSERT_TRUE(written) << error;
#ifndef _WIN32
  struct stat info {};
  ASSERT_EQ(stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);
#endif
  EXPECT_EQ(ReadAll(path), SampleProfileText());
  EXPECT_EQ(folder.Names(), std::vector<std::string>{"line-3.ini"}) << "no temporary file is left";

  EXPECT_FALSE(WriteProfile(folder / "missing/p.ini", older.sample, &error));
#ifdef _WIN32
  EXPECT_EQ(error.rfind(folder / "missing/p.ini" + ": cannot be written (", 0), 0u) << error;
#else
  EXPECT_EQ(error, folder / "missing/p.ini" + ": cannot be written (No such file or directory)");
#endif
}

#ifndef _WIN32
// A disk that takes fewer bytes than asked (here a file size limit, as a full
// disk does): the write fails and the older profile stays whole.
TEST(SettingsProfile, AShortWriteFailsAndLeavesTheOlderFile) {
  OlderProfile older;
  const std::string& path = older.path;
  std::string error;
  rlimit before{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
  rlimit small = before;
  small.rlim_cur = 100;  // of the profile's 654 bytes and more
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = settings::WriteProfile(path, older.sample, &error);
  setrlimit(RLIMIT_FSIZE, &before);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_FALSE(written);
  EXPECT_EQ(error, path + ": cannot be written (File too large)");
  EXPECT_EQ(ReadAll(path), "an older profile");
  EXPECT_EQ(older.folder.Names(), std::vector<std::string>{"line-3.ini"}) << "no temporary file is left";
}
#endif

// As the dialog opens a profile: the fields emptied as Load empties them, then the profile's values shown.
void ShowAfterClearing(FakeControls& fields, const settings::SettingsValues& values) {
  for (int k = 1; k <= settings::kMessageCount; ++k) {
    for (int id : settings::GroupClearedControls(k)) fields.SetText(id, {});
  }
  settings::ShowValues(fields, values);
}

TEST(SettingsProfile, ShowingOneSetsEveryFieldAndTheListsFollow) {
  std::string error;
  const auto sample = Parse(SampleProfileText(), &error);
  ASSERT_TRUE(sample) << error;
  FakeControls fields;
  settings::ShowValues(fields, settings::LoadStartValues());  // a value in many fields that the profile leaves empty or changes
  fields.texts[res::IDC_EDIT_GPRS_DNS1] = "9.9.9.9";
  fields.texts[res::IDC_COMBO_REPORT_MODE] = "typed";
  ShowAfterClearing(fields, sample->values);
  EXPECT_EQ(settings::ValuesShown(fields), sample->values) << "every field, empty ones included";
  EXPECT_EQ(fields.texts[res::IDC_EDIT_SLEEP_TIME], "60");
  EXPECT_EQ(fields.texts[res::IDC_EDIT_GPRS_DNS1], "");
  EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_MODE), 5) << "Motion: mode 16";
  EXPECT_EQ(fields.Enabled(res::IDC_EDIT_PARK_TIME), "on") << "and its rules";
  EXPECT_EQ(fields.Enabled(res::IDC_COMBO_SOS_REPORT_METHOD), "off");
  EXPECT_EQ(fields.Row(res::IDC_COMBO_TIME_ZONE), 22) << "+5.45";
  EXPECT_EQ(fields.Row(res::IDC_COMBO_REPORT_METHOD), 3);
  EXPECT_EQ(fields.Row(res::IDC_COMBO_SOS_REPORT_METHOD), 3);

  FakeControls unknownMode;
  unknownMode.texts[res::IDC_COMBO_REPORT_MODE] = "SMS Period: mode 1";
  settings::SettingsProfile seven = *sample;
  seven.values.reportMode = "7";
  ShowAfterClearing(unknownMode, seven.values);
  EXPECT_EQ(unknownMode.texts[res::IDC_COMBO_REPORT_MODE], "") << "a mode no row has leaves the list empty, as Load does";
}

}  // namespace
