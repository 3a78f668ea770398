#include "platform/port_diagnosis.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>

#include "platform/serial_port.h"
#include "tests/support/device_holder.h"
#include "tests/support/pty_pair.h"

namespace {

namespace fs = std::filesystem;

// A pseudo-terminal whose slave side is the device.
class PtyDevice : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_FALSE(path_.empty()); }

  PtyPair pty_;
  const std::string path_ = pty_.path;
};

std::string WhyNotOpened(const std::string& path) {
  std::string why;
  platform::PortError error;
  EXPECT_FALSE(platform::SerialPort::Open(path, &error, &why)) << path;
  return why;
}

TEST_F(PtyDevice, HeldByASecondProcessNamesIt) {
  const DeviceHolder holder(path_, DeviceHolder::Lock::Exclusive);  // as the tool takes it
  ASSERT_GT(holder.Pid(), 0);
  EXPECT_EQ(WhyNotOpened(path_), path_ + ": in use by sleep (pid " + std::to_string(holder.Pid()) + ")");
}

// A second process that opened the device without any lock, as gpsd does, is
// named once this program holds the device; the far end of the line is not.
TEST_F(PtyDevice, AlsoOpenNamesASecondProcessWithoutALock) {
  const platform::PortHandle port = platform::SerialPort::Open(path_, nullptr);
  ASSERT_TRUE(port);
  EXPECT_EQ(platform::AlsoOpenIn(path_), "") << "this program alone";
  const struct {
    const char* legend;
    bool keepsMaster;
    bool named;
  } cases[] = {
      {"a program with the device open", false, true},
      {"the device's own end, which holds the master too (a simulated tracker)", true, false},
  };
  for (const auto& c : cases) {
    // The holder inherits the test's descriptors, the master among them.
    const DeviceHolder holder(path_, DeviceHolder::Lock::None, c.keepsMaster ? -1 : pty_.master);
    ASSERT_GT(holder.Pid(), 0) << c.legend;
    EXPECT_EQ(platform::AlsoOpenIn(path_),
              c.named ? path_ + ": also open in sleep (pid " + std::to_string(holder.Pid()) + "); stop it first" : "")
        << c.legend;
  }
}

TEST(PortDiagnosis, MissingDeviceMayBeUnplugged) {
  EXPECT_EQ(WhyNotOpened("/dev/qz-no-such-port"), "/dev/qz-no-such-port: no such device (unplugged?)");
}

// A running ModemManager is read from a process tree, what the device manager
// knows of the device from a database folder, both fakes.
class ModemManagerNote : public PtyDevice {
 protected:
  void SetUp() override {
    PtyDevice::SetUp();
    std::string pattern = (fs::temp_directory_path() / "qz-diagnosis-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    folders_ = {(root_ / "proc").string(), (root_ / "udev").string(), root_.string()};
    fs::create_directories(root_ / "udev");
    struct stat info {};
    ASSERT_EQ(stat(path_.c_str(), &info), 0);
    record_ = root_ / "udev" / ("c" + std::to_string(major(info.st_rdev)) + ":" + std::to_string(minor(info.st_rdev)));
    held_ = platform::SerialPort::Open(path_, nullptr);
    ASSERT_TRUE(held_);
  }
  void TearDown() override {
    fs::remove_all(root_);
    PtyDevice::TearDown();
  }
  void InstallCableRule(bool installed) {
    const fs::path folder = root_ / "usr/lib/udev/rules.d";
    fs::remove_all(folder);
    if (!installed) return;
    fs::create_directories(folder);
    std::ofstream(folder / "60-qz380test.rules") << "SUBSYSTEM==\"tty\", TAG+=\"uaccess\"\n";
  }
  void RunningProcess(const std::string& pid, const std::string& name) {
    fs::create_directories(root_ / "proc" / pid);
    std::ofstream(root_ / "proc" / pid / "comm") << name << "\n";
  }

  fs::path root_;
  platform::DiagnosisFolders folders_;
  fs::path record_;
  platform::PortHandle held_;
};

TEST_F(ModemManagerNote, GivenOnceWhileItRunsAndMayProbeTheDevice) {
  const std::string busy = path_ + ": in use by another program";
  const std::string rule = busy +
      "; ModemManager is probing it: to keep it away, put the udev rule 'SUBSYSTEM==\"tty\", "
      "ATTRS{idVendor}==\"0403\", ATTRS{idProduct}==\"6001\", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' into a file in "
      "/etc/udev/rules.d/ and plug the device in again";
  const std::string install = busy +
      "; ModemManager is probing it: the qz380test package's /usr/lib/udev/rules.d/60-qz380test.rules keeps it away; "
      "install the package and plug the cable in again";
  const std::string replug =
      busy + "; ModemManager is probing it: plug the cable in again so that /usr/lib/udev/rules.d/60-qz380test.rules keeps it away";
  const struct {
    const char* legend;
    const char* process;       // the name of the one process running
    const char* record;        // the device's record in the database; null: none
    bool ruleInstalled;        // the package's cable rule
    std::string said;
  } cases[] = {
      {"another maker's adapter, probed", "ModemManager", "E:ID_VENDOR_ID=0403\nE:ID_MODEL_ID=6001\n", false, rule},
      {"a cable without the package's rule", "ModemManager", "E:ID_VENDOR_ID=067b\nE:ID_MODEL_ID=2303\n", false, install},
      {"a cable plugged in before the rule came", "ModemManager", "E:ID_VENDOR_ID=067b\nE:ID_MODEL_ID=23a3\n", true, replug},
      {"told to leave the device alone", "ModemManager", "E:ID_VENDOR_ID=067b\nE:ID_MM_DEVICE_IGNORE=1\n", false, busy},
      {"a device the device manager does not know", "ModemManager", nullptr, false, busy},
      {"not running", "NetworkManager", "E:ID_VENDOR_ID=067b\n", false, busy},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_ / "proc");
    RunningProcess("812", c.process);
    fs::remove(record_);
    if (c.record != nullptr) std::ofstream(record_) << c.record;
    InstallCableRule(c.ruleInstalled);
    platform::PortDiagnosis diagnosis(folders_);
    EXPECT_EQ(diagnosis.WhyNotOpened(path_, EWOULDBLOCK), c.said) << c.legend;
    EXPECT_EQ(diagnosis.WhyNotOpened(path_, EWOULDBLOCK), busy) << c.legend << ": said once";
  }
  fs::remove_all(root_ / "proc");
  RunningProcess("812", "ModemManager");
  std::ofstream(record_) << "E:DEVNAME=" << path_ << "\n";
  const std::string byName = platform::PortDiagnosis(folders_).WhyNotOpened(path_, EWOULDBLOCK);
  EXPECT_NE(byName.find("'SUBSYSTEM==\"tty\", KERNEL==\"" + fs::path(path_).filename().string() + "\", ENV{"),
            std::string::npos)
      << "without the USB identity the rule names the device: " << byName;
}

// gpsd, seen holding the device or handed it by the device manager while its
// open files cannot be seen, with its own remedy.
TEST_F(ModemManagerNote, AlsoOpenInGpsdGivesItsRemedy) {
  const std::string stop = "; stop it first: sudo systemctl stop gpsd.socket gpsd";
  const struct {
    const char* legend;
    bool holdsIt;    // its fd folder links to the device
    bool fdsSeen;    // an fd folder this user may read
    bool handedIt;   // the device manager wants gpsd's hot-plug for the device
    std::string said;
  } cases[] = {
      {"seen holding it", true, true, false, path_ + ": also open in gpsd (pid 812)" + stop},
      {"its files unseen, handed the device", false, false, true,
       path_ + ": may also be open in gpsd (pid 812), to which the device manager handed it" + stop},
      {"its files unseen, not handed the device", false, false, false, ""},
      {"seen, not holding it", false, true, true, ""},
  };
  for (const auto& c : cases) {
    fs::remove_all(root_ / "proc");
    RunningProcess("812", "gpsd");
    if (c.fdsSeen) fs::create_directories(root_ / "proc/812/fd");
    if (c.holdsIt) fs::create_symlink(path_, root_ / "proc/812/fd/3");
    std::ofstream(record_) << "E:ID_VENDOR_ID=067b\n"
                           << (c.handedIt ? "E:SYSTEMD_WANTS=gpsdctl@ttyUSB0.service\n" : "");
    EXPECT_EQ(platform::PortDiagnosis(folders_).AlsoOpenIn(path_), c.said) << c.legend;
  }
}

// A cable the user may not open: the package's rule is the fix for the user at the seat.
TEST_F(ModemManagerNote, ACableThatMayNotBeOpenedNamesThePackagesRule) {
  std::ofstream(record_) << "E:ID_VENDOR_ID=067b\nE:ID_MODEL_ID=2303\n";
  const std::string rule = "/usr/lib/udev/rules.d/60-qz380test.rules";
  InstallCableRule(false);
  EXPECT_NE(platform::PortDiagnosis(folders_).WhyNotOpened(path_, EACCES).find(
                "; or install the qz380test package, whose " + rule + " lets the user at the seat open the cable"),
            std::string::npos);
  InstallCableRule(true);
  EXPECT_NE(platform::PortDiagnosis(folders_).WhyNotOpened(path_, EACCES).find(
                "; plug the cable in again so that " + rule + " lets the user at the seat open it"),
            std::string::npos);
  fs::remove(record_);
  EXPECT_EQ(platform::PortDiagnosis(folders_).WhyNotOpened(path_, EACCES).find("qz380test"), std::string::npos)
      << "not a cable the rule is for";
}

}  // namespace
