// The line station with simulated trackers plugged into a simulated USB tree:
// from plug-in to recorded verdict without a click; and its window, sixteen
// tiles of it on a small screen.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTextDocument>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "records/record_export.h"
#include "sim/label_scanner.h"
#include "sim/sim_tracker.h"
#include "sim/usb_tree.h"
#include "station/station_records.h"
#include "station/station_window.h"
#include "tests/station/station_slots.h"
#include "tests/support/qt_test_env.h"
#include "tests/support/scanner_keys.h"
#include "tests/support/temp_folder.h"

namespace {

// The IMEI of a tracker plugged in with default options. Two such trackers carry the same one, so
// a label with it fits whichever slot takes it.
constexpr char kImei[] = "354043051234567";

// A simulated tracker on a socket of the simulated hub.
struct Plugged {
  // Owned here, and kept after Unplug, so the indexes of plugged_ stay the order of plugging for
  // the whole test.
  std::unique_ptr<sim::SimTracker> tracker;
  std::string location;
  std::string tty;
};

class StationTest : public ::testing::Test {
 protected:
  // Writes the recipe to a file, reads it back and opens the window on it. The file has to exist,
  // since the units are given its path and read it themselves. `more` runs last and so can replace
  // any option set here, such as the program or the lister.
  void OpenWith(const std::string& recipeText, const std::function<void(station::StationOptions&)>& more = {}) {
    std::ofstream(folder_ / "r.ini", std::ios::binary) << recipeText;
    std::string error;
    const std::optional<unit::Recipe> recipe = unit::ReadRecipe(folder_ / "r.ini", &error);
    ASSERT_TRUE(recipe) << error;
    station::StationOptions options;
    options.recipeFile = folder_ / "r.ini";
    options.recipe = *recipe;
    options.program = QZ_BUILD_DIR "/qz380test";
    // Lists the tree anew at each call, so the next look of the station sees what Plug and Unplug
    // changed.
    options.cables = [this] { return tree_.Lister().List(); };
    // A copy, because the slot itself goes when its cable is pulled, while the tests read the
    // records afterwards.
    options.recordUnit = [this](const station::Slot& slot) { recorded_.push_back(slot); };
    if (more) more(options);
    window_ = std::make_unique<station::StationWindow>(std::move(options));
    window_->show();
  }
  void Plug(const std::string& location, sim::TrackerOptions options = {}) {
    // The number comes from how many were plugged in so far: ttyUSB90, then ttyUSB91. As plugged_
    // does not shrink, a socket used a second time gets a new tty name.
    Plugged p{std::make_unique<sim::SimTracker>(options), location, "ttyUSB9" + std::to_string(plugged_.size())};
    ASSERT_TRUE(p.tracker->Start());
    tree_.AddDevice(location, "067b", "2303", "", p.tty);
    tree_.PointTty(p.tty, p.tracker->DevicePath());
    // The path name leaves out the bus: "1-1.2" without its first two characters is "1.2", giving
    // "...-usb-0:1.2:1.0-port0".
    tree_.AddPathName("pci-0000:00:14.0-usb-0:" + location.substr(2) + ":1.0-port0", p.tty);
    plugged_.push_back(std::move(p));
    // Has the station look now, after the device, its tty and its path name are all in the tree,
    // so a test can check the slots as soon as Plug returns.
    Logic().FollowCables();
  }
  // Takes the order of plugging, not the place of the tile: after plugging 1-1.2 and then 1-1.1,
  // index 1 is the tracker at 1-1.1.
  void Unplug(std::size_t index) {
    Plugged& p = plugged_[index];
    tree_.RemoveLinks(p.tty);
    tree_.RemoveDevice(p.location);
    p.tracker->Unplug();
    // Tells the station at once, but a slot may outlast this call while its unit is being ended,
    // so the tests wait for it to go.
    Logic().FollowCables();
  }
  station::Station& Logic() { return window_->Logic(); }
  const station::Slot* SlotAt(const std::string& location) { return FindSlot(Logic(), location); }
  bool Waiting(const std::string& location) { return WaitsForLabel(Logic(), location); }
  std::string Describe(const std::string& location) { return DescribeSlot(Logic(), location); }
  void Scan(const std::string& label) { TypeKeys(window_.get(), QString::fromStdString(label), 10); }

  TempFolder folder_;
  sim::UsbTree tree_;
  std::vector<Plugged> plugged_;
  // Declared after the tree and the trackers and so destroyed before them: its lister reads tree_
  // and its units talk to the trackers.
  std::unique_ptr<station::StationWindow> window_;
  std::vector<station::Slot> recorded_;
};

TEST_F(StationTest, PluggedTrackersAreTestedAndEachLabelGoesToTheFirstPluggedInWithoutOne) {
  OpenWith("[label]\nwait = 30\n");
  // The higher socket goes first, so that order of plugging and order of tiles differ and the
  // checks can tell which of the two was used.
  Plug("1-1.2");
  Plug("1-1.1");
  ASSERT_EQ(Logic().Slots().size(), 2u);
  EXPECT_EQ(Logic().Slots()[0]->location, "1-1.1") << "tiles in the order of the hub's sockets";

  // Scanned while both still check their trackers: the first plugged in takes
  // it, as the operator scans the labels in the order of plugging.
  Scan(kImei);
  EXPECT_EQ(SlotAt("1-1.2")->label, kImei) << "the slot that has waited longest for one";
  EXPECT_TRUE(SlotAt("1-1.1")->label.empty());
  // The first unit must have its verdict before the second label is scanned; only so is
  // recorded_[0] sure to be the unit at 1-1.2.
  ASSERT_TRUE(WaitUntil([&] { return SlotAt("1-1.2")->verdict != station::Slot::Verdict::Running; }, 15000))
      << Describe("1-1.2");
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.1"); }, 15000)) << Describe("1-1.1");
  // Differs from the tracker's IMEI in the last digit alone, 0 for 7, which is enough to fail the
  // unit.
  Scan("354043051234560");
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 2; }, 15000));

  const station::Slot& passed = *SlotAt("1-1.2");
  EXPECT_EQ(passed.verdict, station::Slot::Verdict::Pass);
  EXPECT_EQ(passed.imei, kImei);
  EXPECT_EQ(passed.exitCode, 0);
  const station::Slot& failed = *SlotAt("1-1.1");
  EXPECT_EQ(failed.verdict, station::Slot::Verdict::Fail);
  EXPECT_EQ(failed.reason, "label: label 354043051234560 is not the IMEI 354043051234567");
  EXPECT_EQ(failed.exitCode, 1);
  ASSERT_TRUE(recorded_[0].recordJson) << "the unit's record came with it";
  EXPECT_EQ(records::RecordOfJson(QJsonDocument::fromJson(QByteArray::fromStdString(*recorded_[0].recordJson)).object()).imei,
            kImei);
  EXPECT_EQ(Logic().Passes(), 1);
  EXPECT_EQ(Logic().Fails(), 1);
  // Tiles stand in socket order: [1] is 1-1.2, plugged in first and passed, and [0] is 1-1.1,
  // which failed.
  EXPECT_EQ(window_->Tiles()[1]->Verdict(), "PASS");
  EXPECT_EQ(window_->Tiles()[0]->Verdict(), "FAIL");
  // Both units have their verdicts by now, so no slot can take this label and it must end up in
  // the notice.
  Scan(kImei);
  const auto notices = window_->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](QLabel* notice) {
    return notice->isVisible() && notice->text() == QString("Label %1: no unit is waiting for one").arg(kImei);
  })) << "a label no unit took is shown, not lost unseen";
  SaveScreenshot(window_.get(), "station_two_units");

  Unplug(1);
  ASSERT_TRUE(WaitUntil([&] { return Logic().Slots().size() == 1; }, 3000)) << "the tile goes with its cable";
  EXPECT_EQ(Logic().Slots()[0]->location, "1-1.2");
}

TEST_F(StationTest, UnpluggedBeforeItsVerdictIsRecordedAsUnplugged) {
  // The long wait keeps the unit asking for a label, without a verdict, until the cable is pulled.
  OpenWith("[label]\nwait = 60\n");
  Plug("1-1.3");
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.3"); }, 15000));
  Unplug(0);
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 1; }, 15000));
  // endedAs is filled when the run was cut short from outside; it stays empty for a program that
  // ended by itself.
  EXPECT_EQ(recorded_[0].endedAs, "unplugged");
  EXPECT_EQ(recorded_[0].verdict, station::Slot::Verdict::Fail);
  EXPECT_EQ(recorded_[0].reason, "unplugged");
  ASSERT_TRUE(WaitUntil([&] { return Logic().Slots().empty(); }, 3000));
}

TEST_F(StationTest, UnlockingIsAskedAndNotedInTheRecordsThatFollow) {
  // With no label required and a short wait, the unit goes on by itself, so each plug-in leads to
  // a record without a scan.
  OpenWith("[label]\nrequired = no\nwait = 1\n");
  int asked = 0;
  // Stands in for the question to the user: the count is 1 at the first click, which means no, and
  // 2 at the second, which means yes.
  window_->SetConfirm([&](QWidget*) { return ++asked == 2; });
  Plug("1-1.4");
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 1; }, 15000));
  // One button serves both uses: while the station is locked it asks to unlock, and after that the
  // same button opens the recipe chooser.
  auto* unlock = window_->findChild<QPushButton*>();
  ASSERT_NE(unlock, nullptr);
  unlock->click();
  EXPECT_FALSE(Logic().Unlocked()) << "the user said no";
  unlock->click();
  EXPECT_TRUE(Logic().Unlocked());
  EXPECT_EQ(unlock->text(), "Open recipe...");
  // Another recipe for the units from now on: a bad one is refused and the old one stays.
  std::ofstream(folder_ / "bad.ini", std::ios::binary) << "[gps]\nfix = 4D\n";
  std::ofstream(folder_ / "other.ini", std::ios::binary) << "[recipe]\nname = other\n";
  std::string chosen = folder_ / "bad.ini";
  // Holds `chosen` by reference, so setting the variable anew decides what the next click picks.
  window_->SetRecipeChooser([&](QWidget*) { return QString::fromStdString(chosen); });
  unlock->click();
  // "4D" is not a fix the recipe allows, so the file is refused as a whole. The name "r" comes
  // from r.ini, as that recipe gives none.
  EXPECT_EQ(Logic().Recipe().name, "r");
  chosen = folder_ / "other.ini";
  unlock->click();
  EXPECT_EQ(Logic().Recipe().name, "other");
  Unplug(0);
  // The old slot must be gone before the socket is used again, so that the second plug-in gets a
  // slot and a unit of its own.
  ASSERT_TRUE(WaitUntil([&] { return Logic().Slots().empty(); }, 3000));
  Plug("1-1.4");
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 2; }, 15000));
  // Both records are made only now, with the station unlocked and on the other recipe. That this
  // one still says locked and "r" shows that a slot keeps the recipe and lock state of its own
  // run.
  const records::UnitRecord before = station::RecordOfUnit(recorded_[0], {});
  const records::UnitRecord after = station::RecordOfUnit(recorded_[1], {});
  EXPECT_FALSE(before.recipeUnlocked);
  EXPECT_EQ(before.recipeName, "r");
  EXPECT_TRUE(after.recipeUnlocked);
  EXPECT_EQ(after.recipeName, "other") << "each record names the recipe its unit was run with";
  EXPECT_NE(after.recipeSha256, before.recipeSha256);
}

TEST_F(StationTest, ACableBeyondTheSlotsWaitsForAFreeOne) {
  // One slot for two cables; the long label wait keeps the first unit in it until the test pulls
  // its cable.
  OpenWith("[label]\nwait = 60\n", [](station::StationOptions& options) { options.maxSlots = 1; });
  Plug("1-1.2");
  Plug("1-1.3");
  ASSERT_EQ(Logic().Slots().size(), 1u);
  EXPECT_EQ(Logic().Slots()[0]->location, "1-1.2");
  EXPECT_EQ(Logic().CablesBeyondSlots(), 1);
  const auto notices = window_->findChildren<QLabel*>();
  EXPECT_TRUE(std::any_of(notices.begin(), notices.end(), [](QLabel* notice) {
    return notice->isVisible() && notice->text() == "1 cable beyond the 1 slots waits untested until a slot is free";
  }));
  Unplug(0);
  // The number of slots is 1 before and after, so only the location tells that the second cable
  // has moved in.
  ASSERT_TRUE(WaitUntil([&] { return Logic().Slots().size() == 1 && Logic().Slots()[0]->location == "1-1.3"; }, 15000))
      << "its unit starts once the slot is free";
  EXPECT_EQ(Logic().CablesBeyondSlots(), 0);
}

TEST_F(StationTest, TheDaysCountsStartAgainAtMidnight) {
  QDate day(2027, 1, 4);
  // The station asks this function for the date, and it reads `day` by reference, so moving `day`
  // on is midnight for the station.
  OpenWith("[label]\n", [&](station::StationOptions& options) { options.today = [&] { return day; }; });
  Logic().AddToday(2, 1);
  EXPECT_EQ(std::make_pair(Logic().Passes(), Logic().Fails()), std::make_pair(2, 1));
  day = day.addDays(1);
  // No unit is run and no call is made here: the station has to notice the new date by itself
  // while events are processed.
  EXPECT_TRUE(WaitUntil([&] { return Logic().Passes() == 0 && Logic().Fails() == 0; }, 3000));
}

TEST_F(StationTest, ARecipeChangedOnDiskWhileLockedIsRefusedByTheUnit) {
  OpenWith("[label]\nrequired = no\nwait = 1\n");
  // Rewritten after the station read it. The text is a valid recipe, with a wait of 2 instead of
  // 1, so the unit refuses it only for being changed.
  std::ofstream(folder_ / "r.ini", std::ios::binary) << "[label]\nrequired = no\nwait = 2\n";
  Plug("1-1.8");
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 1; }, 15000)) << Describe("1-1.8");
  const station::Slot& refused = recorded_[0];
  // Exit code 2 sets a unit that refused to run apart from one that was tested and failed, which
  // exits with 1.
  EXPECT_EQ(refused.exitCode, 2);
  EXPECT_EQ(refused.verdict, station::Slot::Verdict::Fail);
  EXPECT_TRUE(refused.endedAs.empty()) << "it ended by itself: no crash";
  EXPECT_EQ(refused.reason, "qz380test: " + std::string(folder_ / "r.ini") +
                                ": changed since the station read it; unlock the station and open it again");
  // The record carries the checksum of the recipe the station read, not that of the file as it is
  // on disk now.
  EXPECT_EQ(station::RecordOfUnit(refused, {}).recipeSha256, Logic().Recipe().sha256);
}

TEST_F(StationTest, TheUnlockQuestionTakesEnterForNo) {
  OpenWith("[label]\nwait = 1\n");
  QString asked;
  // Set up before the click, because the click does not return until the question is answered. The
  // text is taken here too, as the box is gone afterwards.
  WhenModalOpens([&](QWidget* modal) {
    // A modal window that is not a message box leaves the text empty, and the check of its
    // beginning then fails.
    asked = qobject_cast<QMessageBox*>(modal) != nullptr ? qobject_cast<QMessageBox*>(modal)->text() : QString();
    SaveScreenshot(modal, "station_unlock_question");
    // The Enter a label scanner ends its label with.
    QTest::keyClick(modal, Qt::Key_Return);
  });
  window_->findChild<QPushButton*>()->click();
  EXPECT_TRUE(asked.startsWith("The recipe is locked so that every unit is tested alike. Unlock it?")) << asked.toStdString();
  EXPECT_FALSE(Logic().Unlocked());
}

// Whether Qt shows the label's text as it is, never taking it for markup.
bool ShownAsTyped(const QLabel* label) {
  // Plain text is shown as it is. With automatic format Qt guesses from the text, so "PASS" is
  // fine but "<b>L42</b>" would be drawn bold and lose its tags. Every other format counts as
  // markup.
  return label->textFormat() == Qt::PlainText ||
         (label->textFormat() == Qt::AutoText && !Qt::mightBeRichText(label->text()));
}

TEST_F(StationTest, OutsideTextsAreShownAsTheyCame) {
  OpenWith("[recipe]\nname = <u>Line 2</u>\n[label]\nwait = 30\n");
  Plug("1-1.2");
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.2"); }, 15000)) << Describe("1-1.2");
  // Not the tracker's IMEI, so the unit fails and quotes the label in its reason; that puts the
  // text on the tile in two places.
  Scan("<b>L42</b>");
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 1; }, 15000)) << Describe("1-1.2");
  // The only unit has been recorded, so this label finds no taker and goes to the notice.
  Scan("<i>L43</i>");
  QApplication::processEvents();
  SaveScreenshot(window_.get(), "station_outside_texts");
  const struct {
    const char* legend;
    const char* shown;  // the start of what the window shows
  } cases[] = {
      {"the recipe's name", "Recipe: <u>Line 2</u>"},
      {"a label its unit took, on the tile", "IMEI: 354043051234567   label: <b>L42</b>"},
      {"why the unit failed, on the tile", "label: label <b>L42</b> is not"},
      {"a label no unit took, in the notice", "Label <i>L43</i>: no unit is waiting for one"},
  };
  const auto labels = window_->findChildren<QLabel*>();
  for (const auto& c : cases) {
    // text() returns the same characters whether or not Qt draws them as markup, so finding the
    // label is only half the check and its format is looked at below.
    const auto shown = std::find_if(labels.begin(), labels.end(),
                                    [&](const QLabel* label) { return label->isVisible() && label->text().startsWith(c.shown); });
    ASSERT_NE(shown, labels.end()) << c.legend;
    EXPECT_TRUE(ShownAsTyped(*shown)) << c.legend;
  }
}

TEST_F(StationTest, AScannerOfItsOwnGivesItsSlotTheLabelAndKeyboardLabelsGoElsewhere) {
  sim::SimLabelScanner scanner;
  // Started before the window opens, since its device path has to be written into the recipe that
  // binds it to 1-1.5.
  ASSERT_TRUE(scanner.Start());
  OpenWith("[recipe]\nscanner = 1-1.5 " + scanner.DevicePath() + "\n[label]\nwait = 30\n");
  Plug("1-1.5");
  // The bound slot must be waiting before the other is even plugged in. By order alone it would
  // then be first in line for a keyboard label, so only the binding can keep it from taking one.
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.5"); }, 15000)) << Describe("1-1.5");
  Plug("1-1.6");
  ASSERT_TRUE(WaitUntil([&] { return Waiting("1-1.6"); }, 15000)) << Describe("1-1.6");

  Scan(kImei);
  EXPECT_EQ(SlotAt("1-1.6")->label, kImei) << "the bound slot waited longer, but takes no keyboard label";
  EXPECT_TRUE(SlotAt("1-1.5")->label.empty());
  scanner.Scan(kImei);
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 2; }, 15000)) << Describe("1-1.5");
  for (const station::Slot& slot : recorded_) {
    EXPECT_EQ(slot.verdict, station::Slot::Verdict::Pass) << slot.location << ": " << slot.reason;
    EXPECT_EQ(slot.label, kImei) << slot.location << ": shown on its tile";
  }
}

TEST_F(StationTest, AUnitPastItsTimeAndTheGraceIsEndedAndRecordedAsTimedOut) {
  // A program that hangs, deaf to the station's request to end.
  const std::string hang = folder_ / "hang";
  // An ignored signal stays ignored across exec, so the sleep is deaf to TERM as well. Its 60
  // seconds outlast the 20 the test waits, so the program cannot end by itself first. The stream
  // is closed at the end of the statement, with the script complete on disk.
  std::ofstream(hang) << "#!/bin/sh\ntrap '' TERM\nexec sleep 60\n";
  std::filesystem::permissions(hang, std::filesystem::perms::owner_all);
  // One second of unit time and one of grace, so the run cannot be over in less than two.
  OpenWith("[recipe]\nunit-time = 1\n", [&](station::StationOptions& options) {
    options.program = hang;
    options.unitGraceSeconds = 1;
  });
  // Taken before the plug-in, so the time measured includes the whole run and the lower limit of
  // two seconds holds.
  const auto plugged = std::chrono::steady_clock::now();
  Plug("1-1.7");
  ASSERT_TRUE(WaitUntil([&] { return recorded_.size() == 1; }, 20000)) << Describe("1-1.7");
  EXPECT_GE(std::chrono::steady_clock::now() - plugged, std::chrono::seconds(2)) << "not before its time and the grace";
  const station::Slot& ended = recorded_[0];
  EXPECT_EQ(ended.verdict, station::Slot::Verdict::Fail);
  EXPECT_EQ(ended.reason, "timed out");
  EXPECT_EQ(ended.exitCode, -1) << "killed";
  // The script prints nothing, so this record is built from what the station itself knows of the
  // slot.
  const records::UnitRecord record = station::RecordOfUnit(ended, {});
  EXPECT_EQ(record.endReason, "timed out");
  EXPECT_EQ(record.verdict, records::kFail);
  EXPECT_EQ(record.slot, "1-1.7");
  SaveScreenshot(window_.get(), "station_timed_out");
}


// A unit's program for the window's tests, a shell script: half its firmware
// image sent, it waits for the file `go`; then a unit on a hub's first socket
// passes, on its second fails, on its third sends on and on its fourth waits
// for a label, both running still.
std::string WriteTransferringUnit(const std::filesystem::path& folder) {
  const std::string program = folder / "unit";
  // Takes hub and socket from the --slot argument: 1-1.3.2 loses "1-1." to become 3.2, which gives
  // hub 3 and socket 2, and the IMEI ends in 32. Each event is one line of JSON on standard
  // output. Sockets 1 and 2 exit inside the case; 3 and 4 fall through to the sleep, which keeps
  // them running while the window is measured.
  std::ofstream(program) << "#!/bin/sh\n"
                            "while [ $# -gt 0 ]; do [ \"$1\" = --slot ] && slot=$2; shift; done\n"
                            "hub=${slot#1-1.}; hub=${hub%.*}; socket=${slot##*.}\n"
                            "say() { printf '%s\\n' \"$1\"; }\n"
                            "say '{\"event\":\"imei\",\"imei\":\"3540430512345'$hub$socket'\"}'\n"
                            "say '{\"event\":\"step_started\",\"step\":\"firmware\"}'\n"
                            "say '{\"event\":\"progress\",\"step\":\"firmware\",\"sent\":131072,\"total\":262144}'\n"
                            "while [ ! -e '" + (folder / "go").string() + "' ]; do sleep 0.05; done\n"
                            "case $socket in\n"
                            "1) say '{\"event\":\"verdict\",\"verdict\":\"pass\",\"reason\":\"\"}'; exit 0;;\n"
                            "2) say '{\"event\":\"verdict\",\"verdict\":\"fail\",\"reason\":\"firmware: the loader did not "
                            "answer the block at 0x20000 within 5 s after 3 tries\"}'; exit 1;;\n"
                            "3) say '{\"event\":\"progress\",\"step\":\"firmware\",\"sent\":245760,\"total\":262144}';;\n"
                            "4) say '{\"event\":\"step_started\",\"step\":\"label\"}'; say '{\"event\":\"label_wanted\"}';;\n"
                            "esac\n"
                            "exec sleep 60\n";
  // The station starts the file as a program, so it needs the right to execute.
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
  return program;
}

// Sixteen cables: four hubs of four sockets each.
std::vector<platform::UsbSerialDevice> SixteenCables() {
  std::vector<platform::UsbSerialDevice> cables;
  for (int hub = 1; hub <= 4; ++hub)
    for (int socket = 1; socket <= 4; ++socket) {
      const std::string location = "1-1." + std::to_string(hub) + "." + std::to_string(socket);
      // The number of cables so far gives the tty, ttyUSB0 to ttyUSB15. There are no trackers
      // behind these names, which is enough for the script, as it opens no port.
      cables.push_back({"067b", "2303", "", "ttyUSB" + std::to_string(cables.size()), "", location,
                        "/dev/serial/by-path/pci-0000:00:14.0-usb-0:" + location.substr(2) + ":1.0-port0"});
    }
  return cables;
}

TEST_F(StationTest, SixteenTilesFitTheLinesScreenWhateverTheyShow) {
  const std::string program = WriteTransferringUnit(folder_.Path());
  OpenWith("[recipe]\nname = QZ380 line 2\nunit-time = 300\n[check]\n[label]\nwait = 30\n[gps]\nfix = 3D\nsatellites = 4\n",
           [&](station::StationOptions& options) {
    options.program = program;
    // A fixed list in place of the simulated tree: all sixteen cables are there from the first
    // look, and Plug is not used.
    options.cables = SixteenCables;
  });
  const auto& units = Logic().Slots();
  ASSERT_TRUE(WaitUntil([&] {
    // The total comes with the progress event, so above zero means that the unit has reported its
    // half-sent image and is now held until `go` exists.
    return units.size() == 16 && std::all_of(units.begin(), units.end(), [](const auto& s) { return s->total > 0; });
  }, 15000));
  QApplication::processEvents();
  SaveScreenshot(window_.get(), "station_sixteen_transferring");
  // A 1366 x 768 screen, less a title bar and a taskbar.
  EXPECT_LE(window_->width(), 1366);
  EXPECT_LE(window_->height(), 700);
  EXPECT_LE(window_->minimumSizeHint().height(), 700) << "room for the tiles however the window is sized";
  // The height of a tile in the middle of a transfer, kept as the measure for every tile once they
  // show different things.
  const int transferring = window_->Tiles()[0]->minimumSizeHint().height();

  // Passed, failed, sending on, and waiting for a label; then a label too long for a tile.
  std::ofstream(folder_ / "go") << "";
  // Eight records are sockets 1 and 2 of the four hubs. The last character of a location is its
  // socket, so the second condition holds the test until every socket 4 asks for its label; the
  // units on socket 3 have no further state to wait for.
  ASSERT_TRUE(WaitUntil([&] {
    return recorded_.size() == 8 && std::all_of(units.begin(), units.end(), [](const auto& s) {
             return s->location.back() != '4' || s->labelWantedSince;
           });
  }, 15000));
  const std::string longLabel = "LOT-2024-11-QZ380-LINE2-PALLET-0042-CARTON-17";
  Scan(longLabel);
  QApplication::processEvents();
  const auto lines = window_->findChildren<QLabel*>();
  // 0x2026 is the ellipsis that marks the cut; the tooltip has to end in the whole label.
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QLabel* line) {
    return line->text().endsWith(QChar(0x2026)) && line->toolTip().endsWith(QString::fromStdString(longLabel));
  })) << "a label too long for its tile is cut and shown whole where the pointer rests";
  SaveScreenshot(window_.get(), "station_sixteen");
  // Tiles must need the same height whatever they show, or the window would grow in the middle of
  // a batch, when a unit ends or asks for a label.
  for (const station::SlotTile* tile : window_->Tiles())
    EXPECT_EQ(tile->minimumSizeHint().height(), transferring) << "a tile showing " << tile->Verdict().toStdString();
  // Measured a second time, as verdicts, a long reason and the long label have replaced the
  // progress shown before.
  EXPECT_LE(window_->width(), 1366);
  EXPECT_LE(window_->height(), 700);
  // The tiles run hub by hub, so [0] and [1] are sockets 1 and 2 of the first hub, the one that
  // passes and the one that fails.
  EXPECT_EQ(window_->Tiles()[0]->Verdict(), "PASS");
  EXPECT_EQ(window_->Tiles()[1]->Verdict(), "FAIL");
}

}  // namespace
