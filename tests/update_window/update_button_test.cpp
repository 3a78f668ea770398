#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <csignal>
#include <cstdio>
#include <unistd.h>

#include "app/main_dlg.h"
#include "platform/port_names.h"
#include "platform/stop_requests.h"
#include "platform/tick.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "sim/sim_tracker.h"
#include "tests/support/qt_test_env.h"

namespace {

std::string WriteImage(const QTemporaryDir& folder, const std::string& name, std::size_t size,
                       const std::string& extension = ".bin") {
  const std::string path = folder.filePath(QString::fromStdString(name + extension)).toStdString();
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 131 + i / 7) & 0xFF);
  FILE* f = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return path;
}

std::string ReadFile(const std::string& path) {
  std::string bytes;
  FILE* f = std::fopen(path.c_str(), "rb");
  for (int c; f != nullptr && (c = std::fgetc(f)) != EOF;) bytes += static_cast<char>(c);
  if (f != nullptr) std::fclose(f);
  return bytes;
}

class UpdateButtonTest : public ::testing::Test {
 protected:
  void Open(sim::TrackerOptions options = {}) {
    tracker_ = std::make_unique<sim::SimTracker>(options);
    ASSERT_TRUE(tracker_->Start());
    platform::SetPortAlias("COM3", tracker_->DevicePath());
    dialog_ = std::make_unique<app::CMainDlg>(TestUiCalls(), app::ExtraPorts{{"COM3:"}});
    dialog_->show();
  }
  void TearDown() override {
    dialog_.reset();
    platform::ClearPortAliases();
  }
  // Presses Update with the chooser answering the path; empty: the user cancels.
  void PressUpdate(const std::string& choice) {
    dialog_->SetFirmwareChooser([this, choice](QWidget* owner) {
      ++choosers_;
      EXPECT_EQ(owner, dialog_.get());
      return QString::fromStdString(choice);
    });
    Update()->click();
  }
  QPushButton* Update() const { return res::Control<QPushButton>(dialog_.get(), res::IDC_BTN_UPDATE); }
  res::RichEditControl* StatusBox() const { return res::Control<res::RichEditControl>(dialog_.get(), res::IDC_RICH_STATUS); }
  QString Status() const { return StatusBox()->toPlainText(); }
  bool StartAndScanEnabled() const {
    return res::FindControl(dialog_.get(), res::IDC_BTN_START)->isEnabled() && res::FindControl(dialog_.get(), res::IDC_BTN_SCAN)->isEnabled();
  }

  std::unique_ptr<sim::SimTracker> tracker_;
  std::unique_ptr<app::CMainDlg> dialog_;
  // The file dialog lists the images' folder: a private one, so it sees nothing of other tests.
  QTemporaryDir images_;
  int choosers_ = 0;  // times the chooser was asked
};

TEST_F(UpdateButtonTest, CancellingTheFileDialogChangesNothing) {
  Open();
  PressUpdate("");
  EXPECT_EQ(choosers_, 1);
  platform::Sleep(200);
  EXPECT_TRUE(tracker_->ToolWrites().empty()) << "no byte sent";
  EXPECT_TRUE(Status().isEmpty());
  EXPECT_TRUE(StartAndScanEnabled());
}

TEST_F(UpdateButtonTest, ImageChosenForCom3ArrivesWhole) {
  Open();
  dialog_->ShowSessionMessage("Device does not found!!");  // as a Start before it left the caption
  const std::string image = WriteImage(images_, "qz-update", 5000);
  PressUpdate(image);
  EXPECT_FALSE(StartAndScanEnabled()) << "disabled while the update runs";
  EXPECT_TRUE(Update()->isEnabled());
  ASSERT_TRUE(WaitUntil([&] { return Status().contains("Update"); }, 2000));
  ASSERT_TRUE(WaitUntil([&] { return StartAndScanEnabled(); }, 30000)) << Status().toStdString();
  EXPECT_EQ(Status(), "Updating ...\nUpdate Succeed\n");
  EXPECT_EQ(dialog_->windowTitle(), "QZ_381ConfigTools - Update Succeed") << "the outcome in place of the progress";
  ASSERT_TRUE(tracker_->WaitForLoadedImage(1000));
  EXPECT_EQ(tracker_->LoaderImage().data, ReadFile(image));
  EXPECT_EQ(tracker_->ToolWrites().front().bytes.substr(0, 1), "1") << "the loader was asked for first";
}

// The loader, once asked for, waits for an image and answers nothing else:
// an image that cannot be sent must not make the tracker start it.
TEST_F(UpdateButtonTest, ImageThatCannotBeSentFailsWithoutTouchingTheTracker) {
  Open();
  QDir folder(images_.path());
  const QString deep = QString(120, 'd') + "/" + QString(120, 'e');
  ASSERT_TRUE(folder.mkpath(deep));
  const struct {
    const char* legend;
    std::string image;
  } cases[] = {
      {"a path of 260 bytes or more", WriteImage(images_, deep.toStdString() + "/qz-long-path", 1000)},
      {"a path too long for the header block", WriteImage(images_, std::string(110, 'w'), 1000)},
  };
  for (const auto& c : cases) {
    PressUpdate(c.image);
    ASSERT_TRUE(WaitUntil([&] { return StartAndScanEnabled(); }, 5000)) << c.legend;
    EXPECT_TRUE(Status().endsWith("Update Failed, Please Check COM Port or Device\n")) << c.legend;
    platform::Sleep(100);
    EXPECT_TRUE(tracker_->ToolWrites().empty()) << c.legend << ": no update request";
  }
}

// The one test that drives Qt's own file dialog, as a user would.
TEST_F(UpdateButtonTest, RealFileDialogCancelsOrTakesAnImageListedUnderAllFiles) {
  Open();
  QString title;
  QStringList filters;
  WhenModalOpens([&](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    title = chooser->windowTitle();
    filters = chooser->nameFilters();
    chooser->reject();
  });
  Update()->click();
  EXPECT_EQ(title, "Open a firmware file for QZ380");
  EXPECT_EQ(filters, (QStringList{"Firmware Files (*.bin)", "All Files (*.*)"}));
  platform::Sleep(200);
  EXPECT_TRUE(tracker_->ToolWrites().empty()) << "cancelled: no byte sent";
  EXPECT_TRUE(Status().isEmpty());

  const std::string image = WriteImage(images_, "qz380-image", 3000, "");
  WriteImage(images_, "qz380-image", 10);  // the .bin beside it
  bool listedUnderBin = true, listedUnderAll = false;
  WhenModalOpens([&](QWidget* modal) {
    auto* chooser = qobject_cast<QFileDialog*>(modal);
    ASSERT_NE(chooser, nullptr);
    chooser->setDirectory(images_.path());
    // The filter's effect shows only in the dialog's own list and type box.
    auto* files = chooser->findChild<QFileSystemModel*>();
    auto* types = chooser->findChild<QComboBox*>("fileTypeCombo");
    ASSERT_TRUE(files != nullptr && types != nullptr);
    const auto listed = [&] {
      const QModelIndex folder = files->index(images_.path());
      for (int row = 0; row < files->rowCount(folder); ++row)
        if (files->fileName(files->index(row, 0, folder)) == "qz380-image") return true;
      return false;
    };
    ASSERT_TRUE(WaitUntil([&] { return files->rowCount(files->index(images_.path())) > 0; }, 5000));
    listedUnderBin = listed();
    types->setCurrentIndex(1);
    emit types->activated(1);  // as a user's choice
    listedUnderAll = WaitUntil(listed, 5000);
    // A name box that has the focus ignores selectFile: take the focus away first.
    if (QWidget* focused = chooser->focusWidget()) focused->clearFocus();
    chooser->selectFile(QString::fromStdString(image));
    QMetaObject::invokeMethod(chooser, "accept");
    if (chooser->isVisible()) {
      ADD_FAILURE() << "the file dialog did not take " << image;
      chooser->reject();
    }
  });
  Update()->click();
  EXPECT_FALSE(listedUnderBin);
  EXPECT_TRUE(listedUnderAll);
  ASSERT_TRUE(WaitUntil([&] { return StartAndScanEnabled(); }, 30000)) << Status().toStdString();
  EXPECT_EQ(Status(), "Updating ...\nUpdate Succeed\n");
  ASSERT_TRUE(tracker_->WaitForLoadedImage(1000));
  EXPECT_EQ(tracker_->LoaderImage().data, ReadFile(image));
}

TEST_F(UpdateButtonTest, SecondUpdateWhileOneRunsFailsAloneAndTheFirstGoesOn) {
  sim::TrackerOptions options;
  options.throttle = true;  // 100 KiB take about 9 s on the line
  Open(options);
  const std::string first = WriteImage(images_, "qz-first", 100 * 1024), second = WriteImage(images_, "qz-second", 1000);
  PressUpdate(first);
  ASSERT_TRUE(WaitUntil([&] { return dialog_->windowTitle().contains("Updating"); }, 10000)) << "progress shown";
  PressUpdate(second);
  ASSERT_TRUE(WaitUntil([&] { return Status().contains("Update Failed") && StartAndScanEnabled(); }, 10000))
      << "the second worker failed and enabled them again: " << Status().toStdString();
  EXPECT_FALSE(Status().contains("Succeed")) << "the first is still running";
  ASSERT_TRUE(WaitUntil([&] { return Status().contains("Update Succeed"); }, 40000)) << Status().toStdString();
  EXPECT_EQ(Status(), "Updating ...\nUpdating ...\nUpdate Failed, Please Check COM Port or Device\nUpdate Succeed\n");
  ASSERT_TRUE(tracker_->WaitForLoadedImage(1000));
  EXPECT_EQ(tracker_->LoaderImage().data, ReadFile(first));
}

TEST_F(UpdateButtonTest, ClosingTheDialogLetsTheRunningUpdateFinish) {
  sim::TrackerOptions options;
  options.throttle = true;
  Open(options);
  const std::string image = WriteImage(images_, "qz-closed", 20 * 1024);  // about 2 s on the line
  PressUpdate(image);
  ASSERT_TRUE(WaitUntil([&] { return dialog_->windowTitle().contains("Updating"); }, 10000));
  dialog_->reject();  // Esc or the close box
  EXPECT_TRUE(dialog_->UpdateRunning());
  EXPECT_TRUE(dialog_->WaitForUpdates(30000));
  EXPECT_FALSE(dialog_->UpdateRunning());
  EXPECT_EQ(Status(), "Updating ...\nUpdate Succeed\n");
  ASSERT_TRUE(tracker_->WaitForLoadedImage(1000));
  EXPECT_EQ(tracker_->LoaderImage().data, ReadFile(image));
}

// A stop request from outside (SIGTERM) cancels what the close lets finish.
TEST_F(UpdateButtonTest, AStopRequestCancelsTheRunningUpdate) {
  sim::TrackerOptions options;
  options.throttle = true;
  Open(options);
  const std::string image = WriteImage(images_, "qz-stopped", 60 * 1024);  // about 6 s on the line
  PressUpdate(image);
  ASSERT_TRUE(WaitUntil([&] { return dialog_->windowTitle().contains("Updating") && !dialog_->windowTitle().contains(" 0%"); },
                        10000))
      << "the transfer under way";
  ASSERT_TRUE(platform::InstallStopRequests());
  const auto sent = std::chrono::steady_clock::now();
  raise(SIGTERM);
  ASSERT_TRUE(WaitUntil([&] { return StartAndScanEnabled(); }, 10000));
  EXPECT_LT(std::chrono::steady_clock::now() - sent, std::chrono::seconds(3));
  EXPECT_EQ(Status(), "Updating ...\nUpdate Failed, Please Check COM Port or Device\n");
  EXPECT_TRUE(WaitUntil([&] { return tracker_->LoaderImage().cancelledBySender; }, 5000)) << "CAN CAN between packets";
}

TEST_F(UpdateButtonTest, TrackerThatNeverAnswersEndsInTheRedFailureText) {
  sim::TrackerOptions options;
  options.loader.fault = sim::LoaderFault::NeverOpens;
  Open(options);
  const std::string image = WriteImage(images_, "qz-silent", 100);
  const auto start = std::chrono::steady_clock::now();
  PressUpdate(image);
  ASSERT_TRUE(WaitUntil([&] { return StartAndScanEnabled(); }, 40000));
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
  EXPECT_GE(seconds, 29) << "after the handshake wait";
  EXPECT_EQ(Status(), "Updating ...\nUpdate Failed, Please Check COM Port or Device\n");
  EXPECT_TRUE(dialog_->windowTitle().startsWith("QZ_381ConfigTools - Update Failed, Please Check COM Port or Device"))
      << dialog_->windowTitle().toStdString();
  QTextCursor last(StatusBox()->document()->lastBlock().previous());
  last.movePosition(QTextCursor::NextCharacter);
  EXPECT_EQ(last.charFormat().foreground().color(), QColor(255, 0, 0));
}

}  // namespace
