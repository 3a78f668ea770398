// The GPRS password goes to the tracker and into a profile the user saves,
// and nowhere else: a whole run with it, in the window and without one, and
// then every file the run left, every output and the session log are searched
// for it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "res/dialog_builder.h"
#include "res/service_view.h"
#include "tests/session/recorded_session.h"
#include "tests/settings/config_window.h"
#include "tests/settings/sample_profile.h"
#include "tests/support/child_process.h"
#include "tests/support/context_menu.h"

namespace {

// The files below the folder that hold the text, profiles/ left out.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
  std::vector<std::string> holding;
  for (auto it = std::filesystem::recursive_directory_iterator(folder);
       it != std::filesystem::recursive_directory_iterator(); ++it) {
    if (it->path().filename() == "profiles") {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file() && ReadWholeFile(it->path()).find(text) != std::string::npos) {
      holding.push_back(it->path());
    }
  }
  return holding;
}

TEST_F(RecordedSessionTest, GprsPasswordReachesOnlyTheTrackerAndTheSavedProfile) {
  const std::string profiles = folder_ / "profiles";
  std::filesystem::create_directory(profiles);
  std::ofstream(profiles + "/given.ini", std::ios::binary) << SampleProfileText();
  std::string error;
  const std::optional<settings::SettingsProfile> profile = settings::ReadProfile(profiles + "/given.ini", &error);
  ASSERT_TRUE(profile) << error;

  OpenRecorded();
  std::string savedIn;
  dialog_->SetSettingsProfile(*profile);  // as --profile does
  dialog_->SetConfigDialogSetup([&](settings::CConfigDlg& config) {
    config.SetProfileChooser(
        [&](QWidget*, settings::CConfigDlg::ProfileUse) { return QString::fromStdString(profiles + "/saved.ini"); });
    config.SetSavedReport([&](QWidget*, const QString& where) { savedIn = where.toStdString(); });
  });
  dialog_->SetLogFileChooser([&](QWidget*) { return QString::fromStdString(folder_ / "session.log"); });
  StartSession();
  WhenModalOpens([&](QWidget* config) {
    Press(config, res::IDC_BTN_SET);
    EXPECT_TRUE(CommandEnds(config));
    EXPECT_EQ(ShownText(config, res::IDC_EDIT_STATE), "OK");
    Press(config, res::IDC_BTN_LOAD);
    EXPECT_TRUE(CommandEnds(config));
    EXPECT_EQ(ShownText(config, res::IDC_EDIT_GPRS_PASSWORD), kSamplePassword) << "loaded back from the tracker";
    PickFromContextMenu(config, QPoint(40, 560), "Save profile...");
    Press(config, res::IDC_BTN_EXIT);
  });
  Click(res::IDC_BTN_SETTING);
  Click(res::IDC_BTN_SAVE_LOG);
  Click(res::IDC_BTN_START);
  ASSERT_EQ(tracker_->StoredMessages().size(), 4u);
  EXPECT_EQ(tracker_->StoredMessages()[2].text, SampleProfileMessages()[2]) << "the tracker has it";
  EXPECT_NE(ReadWholeFile(profiles + "/saved.ini").find(kSamplePassword), std::string::npos) << "the saved profile too";
  EXPECT_EQ(savedIn, profiles + "/saved.ini");
  const records::UnitRecord r = Only();
  ASSERT_EQ(r.settings.size(), 2u) << "the Set and the Load";
  EXPECT_EQ(r.settings[0].messages[2], "5000,internet.example,,***,,,\r");
  EXPECT_FALSE(Log().contains(kSamplePassword)) << Log().toStdString();
  const std::string device = tracker_->DevicePath();
  TearDown();  // the window closes and its records are stored

  // The line script's Set and the exports, with their outputs in the folder.
  int number = 0;
  for (const std::vector<std::string>& run : std::vector<std::vector<std::string>>{
           {"--set-settings", device, profiles + "/saved.ini"},
           {"--records-export", folder_ / "records.csv"},
           {"--records-export", folder_ / "records.json"}}) {
    ChildOptions options;
    options.outputFile = folder_ / ("output-" + std::to_string(++number) + ".txt");
    options.environment = {"XDG_DATA_HOME=" + folder_ / "data", "XDG_CONFIG_HOME=" + folder_ / "config"};
    std::vector<std::string> argv = {QZ_BUILD_DIR "/qz380test", "--records", folder_ / "records.sqlite"};
    argv.insert(argv.end(), run.begin(), run.end());
    EXPECT_EQ(RunChild(argv, options, 90000), 0) << ReadWholeFile(options.outputFile);
  }
  EXPECT_NE(ReadWholeFile(folder_ / "records.json").find("***"), std::string::npos);
  EXPECT_NE(ReadWholeFile(folder_ / "records.csv").find("***"), std::string::npos);
  EXPECT_NE(ReadWholeFile(folder_ / "session.log").find("Device found!!"), std::string::npos) << "the log was saved";
  EXPECT_EQ(FilesHolding(folder_.Path(), kSamplePassword), std::vector<std::string>{})
      << "the records file, its exports, the saved log and every output";
  EXPECT_EQ(FilesHolding(qEnvironmentVariable("XDG_CONFIG_HOME").toStdString(), kSamplePassword),
            std::vector<std::string>{})
      << "the remembered settings of the window and its file dialogs";
}

}  // namespace
