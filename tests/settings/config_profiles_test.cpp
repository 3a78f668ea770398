// Settings profiles in the configuration dialog: its context menu saves the
// fields and opens a profile; an opening profile is put in after the opening
// sequence; a saved profile is stored in a tracker with --set-settings.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <fstream>
#include <map>

#include "res/dialog_builder.h"
#include "res/dialog_templates.h"
#include "tests/records/records_fixture.h"
#include "tests/settings/config_dialog_fixture.h"
#include "tests/settings/sample_profile.h"
#include "tests/support/child_process.h"
#include "tests/support/context_menu.h"

namespace {

// The dialog's file choosers answer `path`; its reports of a problem and of
// a saved profile are kept.
struct ProfileSeams {
  explicit ProfileSeams(std::string chosen) : path(std::move(chosen)) {}

  std::string path;
  QStringList problems;
  QStringList saved;

  void Install(settings::CConfigDlg& dialog) {
    dialog.SetProfileChooser([this](QWidget*, settings::CConfigDlg::ProfileUse) { return QString::fromStdString(path); });
    dialog.SetProblemReport([this](QWidget*, settings::CConfigDlg::ProfileUse, const QString& text) { problems << text; });
    dialog.SetSavedReport([this](QWidget*, const QString& where) { saved << where; });
  }
};

// Right-clicks the dialog where it has no control and picks the item.
void PickFromTheMenu(QDialog* dialog, const QString& item, QStringList* items = nullptr,
                     const QString& screenshot = {}) {
  PickFromContextMenu(dialog, QPoint(40, 560), item, items, screenshot);
}

void Write(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// The dialog on a tracker with the sample settings, its profile seams in place.
class ConfigProfilesTest : public ConfigDialogTest {
 protected:
  void SetUp() override { Tracker(); }
  bool RunWithProfiles(const std::function<void(QDialog*)>& during) {
    return Run(during, QuickTiming(), [&](settings::CConfigDlg& d) { seams_.Install(d); });
  }

  TempFolder folder_;
  ProfileSeams seams_{folder_ / "p.ini"};
};

TEST_F(ConfigProfilesTest, SavesTheFieldsAsAProfileFromItsContextMenu) {
  ASSERT_TRUE(RunWithProfiles([&](QDialog* d) {
    Press(d, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(d));
    TypeInto(d, res::IDC_EDIT_USER_NAME, " Bench \"QZ\" 1 ");
    tracker_->ClearReceived();
    QStringList items;
    PickFromTheMenu(d, "Save profile...", &items, "config_dialog_context_menu");
    EXPECT_EQ(items, (QStringList{"Save profile...", "Open profile..."}));
    EXPECT_TRUE(seams_.problems.isEmpty()) << seams_.problems.join("\n").toStdString();
    EXPECT_EQ(seams_.saved, QStringList{QString::fromStdString(seams_.path)}) << "the dialog says where";
    QTest::qWait(200);
    EXPECT_EQ(Sent(), "") << "saving sends nothing";
    const QMenuBar* bar = res::DialogMenuBar(d);
    for (QAction* popup : bar->actions()) EXPECT_EQ(popup->text(), "") << "menu 132 keeps its blank titles";
  }));
  // The sample store's values with the name typed, in the template's form.
  std::string expected(res::SettingsFileTemplate());
  for (const auto& [key, value] : std::vector<std::pair<std::string, std::string>>{
           {"Check return number=", "1"},      {"Maximum GPS fixing time=", "5"},  {"Park time=", "60"},
           {"Park interval time=", "120"},     {"Park return times=", "1"},        {"Sleep time=", "120"},
           {"Sleep interval time=", "600"},    {"Sleep retrun times=", "10"},      {"User name=", " Bench \"QZ\" 1 "},
           {"Set time zone=", "+8.00"},        {"Report mode=", "22"},             {"Report interval time=", "60"},
           {"SMS report format=", "0"},        {"SMS report times=", "0"},         {"Sensitivity=", "20"},
           {"Report Method=", "3"},            {"Echo=", "1"},                     {"SOS number1=", "+15550100001"},
           {"SOS number2=", "+15550100002"},   {"SOS number3=", "+15550100003"},
           {"Default return number=", "+15550100004"},
           {"SMS return number=", "+15550100005"}, {"Park return number=", "+15550100006"},
           {"Sleep return number=", "+15550100007"}, {"GPRS port=", "6000"},     {"GPRS apn=", "internet.example"},
           {"GPRS username=", "tracker"},      {"GPRS user password=", "samplepw"}, {"GPRS dns1=", "8.8.8.8"},
           {"GPRS dns2=", "8.8.4.4"},          {"GPRS server address=", "203.0.113.10"},
       }) {
    expected = WithLine(expected, key, key + value);
  }
  EXPECT_EQ(ReadWholeFile(seams_.path), expected);
  struct stat info {};
  ASSERT_EQ(stat(seams_.path.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u) << "it holds the GPRS password";
}

TEST_F(ConfigProfilesTest, OpenedProfileSetsEveryFieldAndSendsNothing) {
  Write(seams_.path, SampleProfileText());
  ASSERT_TRUE(RunWithProfiles([&](QDialog* d) {
    Press(d, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(d));
    tracker_->ClearReceived();
    PickFromTheMenu(d, "Open profile...");
    EXPECT_TRUE(seams_.problems.isEmpty()) << seams_.problems.join("\n").toStdString();
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_USER_NAME), " Bench \"QZ\" 1 ");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_GPRS_USERNAME), "") << "an empty value empties the field the Load filled";
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_GPRS_DNS1), "");
    EXPECT_EQ(ShownText(d, res::IDC_COMBO_REPORT_MODE), "Motion: mode 16") << "the lists follow as after a Load";
    EXPECT_EQ(ShownText(d, res::IDC_COMBO_TIME_ZONE), "+5.45");
    EXPECT_EQ(ShownText(d, res::IDC_COMBO_SOS_REPORT_METHOD), "SMS+GPRS");
    EXPECT_TRUE(IsEnabled(d, res::IDC_COMBO_SOS_REPORT_METHOD)) << "enabled as a Load leaves it, whatever mode 16 disables";
    QTest::qWait(200);
    EXPECT_EQ(Sent(), "") << "opening sends nothing";
    EXPECT_TRUE(SaveScreenshot(d, "config_dialog_profile_opened"));

    // A profile a Set would refuse is reported with its line; nothing changes.
    Write(seams_.path, WithLine(SampleProfileText(), "GPRS apn=", "GPRS apn=a,b"));
    TypeInto(d, res::IDC_EDIT_GPRS_APN, "kept.example");
    PickFromTheMenu(d, "Open profile...");
    EXPECT_EQ(seams_.problems,
              QStringList{QString::fromStdString(seams_.path + ":31: Invalid character in GPRS apn")});
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_GPRS_APN), "kept.example");
    EXPECT_EQ(ShownText(d, res::IDC_EDIT_USER_NAME), " Bench \"QZ\" 1 ");
  }));
}

// The box that follows a save names the file.
TEST_F(ConfigProfilesTest, SavingSaysWhereTheProfileWent) {
  QString told;
  ASSERT_TRUE(Run(
      [&](QDialog* d) {
        Press(d, res::IDC_BTN_LOAD);
        ASSERT_TRUE(CommandEnds(d));
        QTimer box;
        QObject::connect(&box, &QTimer::timeout, [&] {
          if (auto* shown = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            box.stop();
            told = shown->text();
            SaveScreenshot(shown, "config_dialog_profile_saved");
            shown->accept();
          }
        });
        box.start(10);
        PickFromTheMenu(d, "Save profile...");
      },
      QuickTiming(), [&](settings::CConfigDlg& d) {
        d.SetProfileChooser([&](QWidget*, settings::CConfigDlg::ProfileUse) { return QString::fromStdString(seams_.path); });
      }));
  EXPECT_EQ(told, "Saved in " + QString::fromStdString(seams_.path));
  EXPECT_NE(ReadWholeFile(seams_.path), "");
}

// A profile and a Load of the same values leave the same controls enabled,
// and the profile's values show from their start as loaded ones do.
TEST_F(ConfigProfilesTest, OpenedProfileEnablesWhatALoadOfItsValuesEnables) {
  std::vector<sim::StoredMessage> messages;
  for (int k = 1; k <= 4; ++k) {
    messages.push_back({.index = k, .address = "+" + std::to_string(k), .text = SampleProfileMessages()[k - 1]});
  }
  ASSERT_TRUE(tracker_->PutMessages(messages));
  Write(seams_.path, SampleProfileText());
  // Which controls of the template are enabled, and where each edit's cursor stands.
  auto look = [](QDialog* d) {
    std::map<int, std::pair<bool, int>> seen;
    for (const res::ControlTemplate& c : res::ConfigDialogTemplate().controls) {
      if (c.id == res::IDC_STATIC) continue;
      auto* edit = qobject_cast<QLineEdit*>(res::FindControl(d, c.id));
      seen[c.id] = {IsEnabled(d, c.id), edit != nullptr ? edit->cursorPosition() : 0};
    }
    return seen;
  };
  std::map<int, std::pair<bool, int>> loaded, opened;
  ASSERT_TRUE(RunWithProfiles([&](QDialog* d) {
    Press(d, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(d));
    loaded = look(d);
    PickFromTheMenu(d, "Open profile...");
    opened = look(d);
    EXPECT_EQ(ShownText(d, res::IDC_COMBO_REPORT_MODE), "Motion: mode 16");
  }));
  EXPECT_EQ(opened, loaded);
  EXPECT_TRUE(loaded.at(res::IDC_COMBO_SOS_REPORT_METHOD).first) << "every field enabled after a Load";
  EXPECT_EQ(loaded.at(res::IDC_EDIT_GPRS_APN).second, 0) << "each value shown from its start";
}

TEST_F(ConfigProfilesTest, FieldsASetWouldRefuseAreNotSaved) {
  ASSERT_TRUE(RunWithProfiles([&](QDialog* d) {
    PickFromTheMenu(d, "Save profile...");  // never loaded: no report mode
    Press(d, res::IDC_BTN_LOAD);
    ASSERT_TRUE(CommandEnds(d));
    TypeInto(d, res::IDC_EDIT_GPRS_APN, "a,b");
    PickFromTheMenu(d, "Save profile...");
  }));
  const QString notSaved = "Not saved, as a Set would refuse these settings: ";
  EXPECT_EQ(seams_.problems, (QStringList{notSaved + "Load first", notSaved + "Invalid character in GPRS apn"}));
  EXPECT_EQ(ReadWholeFile(seams_.path), "") << "no file";
}

// With an opening profile the dialog is ready for Set once it has opened.
TEST_F(ConfigDialogTest, OpeningProfileIsReadyForSet) {
  Tracker();
  std::string error;
  const std::optional<settings::SettingsProfile> profile = settings::ParseProfile(SampleProfileText(), "p.ini", &error);
  ASSERT_TRUE(profile) << error;
  ASSERT_TRUE(Run(
      [&](QDialog* d) {
        EXPECT_EQ(ShownText(d, res::IDC_EDIT_FIRMWARE), "FW:QZ381 V2.05 261001") << "after the opening sequence";
        EXPECT_EQ(ShownText(d, res::IDC_EDIT_SERVER_ADDRESS), "203.0.113.10");
        EXPECT_EQ(Sent().find("at+cmgw"), std::string::npos);
        Press(d, res::IDC_BTN_SET);
        ASSERT_TRUE(CommandEnds(d));
        EXPECT_EQ(ShownText(d, res::IDC_EDIT_STATE), "OK");
      },
      QuickTiming(), [&](settings::CConfigDlg& d) { d.UseOpeningProfile(*profile); }));
  EXPECT_EQ(StoredTexts(*tracker_), SampleProfileMessages());
}

// A profile saved from the dialog and stored in the tracker by a line script.
TEST_F(ConfigProfilesTest, SavedProfileIsStoredWithSetSettings) {
  TempFolder& folder = folder_;
  Write(folder / "from.ini", SampleProfileText());
  ASSERT_TRUE(RunWithProfiles([&](QDialog* d) {
    seams_.path = folder / "from.ini";
    PickFromTheMenu(d, "Open profile...");
    TypeInto(d, res::IDC_EDIT_GPRS_DNS2, "9.9.9.9");
    seams_.path = folder / "line.ini";
    PickFromTheMenu(d, "Save profile...");
    EXPECT_TRUE(seams_.problems.isEmpty()) << seams_.problems.join("\n").toStdString();
  }));
  port_->Close();  // the session has ended: the script's run opens the port
  ChildOptions options;
  options.outputFile = folder / "out.txt";
  EXPECT_EQ(RunChild({QZ_BUILD_DIR "/qz380test", "--records", folder / "records.sqlite", "--set-settings",
                      tracker_->DevicePath(), folder / "line.ini"},
                     options, 90000),
            0)
      << ReadWholeFile(folder / "out.txt");
  std::vector<std::string> expected = SampleProfileMessages();
  expected[2] = "5000,internet.example,," + std::string(kSamplePassword) + ",,9.9.9.9,\r";
  EXPECT_EQ(StoredTexts(*tracker_), expected);
  EXPECT_TRUE(ReadWholeFile(folder / "out.txt").ends_with("Process : read message 4\nState : OK\n"))
      << ReadWholeFile(folder / "out.txt");
}

}  // namespace
