#include "platform/port_diagnosis.h"

#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <system_error>
#include <vector>

#include "platform/udev_rule.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

std::string GroupName(gid_t gid) {
  group entry{}, *found = nullptr;
  char buffer[4096];
  if (::getgrgid_r(gid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->gr_name;
  return std::to_string(gid);
}

std::string UserName(uid_t uid) {
  passwd entry{}, *found = nullptr;
  char buffer[4096];
  if (::getpwuid_r(uid, &entry, buffer, sizeof buffer, &found) == 0 && found != nullptr) return found->pw_name;
  return std::to_string(uid);
}

std::optional<struct stat> Status(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return info;
}

std::string FirstLine(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

bool IsNumber(const std::string& name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) { return std::isdigit(static_cast<unsigned char>(c)); });
}

// The processes, by number, in the folder of running processes.
std::vector<long> ProcessIds(const fs::path& processes) {
  std::vector<long> ids;
  std::error_code error;
  for (fs::directory_iterator it(processes, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (IsNumber(name) && name.size() < 10) ids.push_back(std::stol(name));
  }
  std::sort(ids.begin(), ids.end());
  return ids;
}

// The pseudo-terminals' slave devices (majors 136 to 143) and their numbers.
bool IsPtySlave(dev_t device) { return major(device) >= 136 && major(device) <= 143; }
unsigned PtyIndex(dev_t device) { return (major(device) - 136) * 256 + minor(device); }

// What a process shows of the device: whether it can be seen at all (its open
// files may be another user's), whether it has the device open, and whether
// it holds the master side of the pseudo-terminal the device is the slave of
// (the system shows a master's number as "tty-index" in its fdinfo).
struct Holding {
  bool seen = false;
  bool device = false;
  bool master = false;
};

Holding HoldingOf(const fs::path& process, dev_t device) {
  Holding holding;
  std::error_code error;
  fs::directory_iterator it(process / "fd", error);
  holding.seen = !error;
  for (fs::directory_iterator end; !error && it != end; it.increment(error)) {
    std::optional<struct stat> file = Status(it->path().string());
    if (!file || !S_ISCHR(file->st_mode)) continue;
    if (file->st_rdev == device) holding.device = true;
    if (IsPtySlave(device) && file->st_rdev == makedev(5, 2)) {  // the pseudo-terminal multiplexer, ptmx
      std::ifstream info(process / "fdinfo" / it->path().filename());
      for (std::string line; std::getline(info, line);) {
        if (line.rfind("tty-index:", 0) == 0 && std::stoul(line.substr(10)) == PtyIndex(device)) holding.master = true;
      }
    }
  }
  return holding;
}

// "A (pid 1)", "A (pid 1) and B (pid 2)", "A (pid 1), B (pid 2) and C (pid 3)".
std::string Listed(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " and " : ", ";
    text += items[i];
  }
  return text;
}

// What Debian's gpsd package asks for when stopping it: its socket unit
// would start it again at the next client.
constexpr char kStopGpsd[] = "sudo systemctl stop gpsd.socket gpsd";

std::string Octal(mode_t mode) {
  char text[8];
  std::snprintf(text, sizeof text, "%04o", static_cast<unsigned>(mode & 07777));
  return text;
}

// The device manager's properties of a character device, "NAME=value" each;
// nothing when it does not know the device.
std::optional<std::vector<std::string>> DeviceProperties(const fs::path& database, dev_t device) {
  std::ifstream in(database / ("c" + std::to_string(major(device)) + ":" + std::to_string(minor(device))));
  if (!in) return std::nullopt;
  std::vector<std::string> properties;
  for (std::string line; std::getline(in, line);)
    if (line.rfind("E:", 0) == 0) properties.push_back(line.substr(2));
  return properties;
}

std::string Property(const std::vector<std::string>& properties, const std::string& name) {
  for (const std::string& p : properties)
    if (p.rfind(name + "=", 0) == 0) return p.substr(name.size() + 1);
  return "";
}

// The USB vendor of the PL2303 cables the package's rule is for.
constexpr char kCableVendor[] = "067b";

bool IsHex(const std::string& text) {
  return !text.empty() && text.size() <= 4 &&
         std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

}  // namespace

PortDiagnosis::PortDiagnosis(DiagnosisFolders folders) : folders_(std::move(folders)) {}

PortDiagnosis& PortDiagnosis::System() {
  static PortDiagnosis diagnosis;
  return diagnosis;
}

std::string PortDiagnosis::WhyNotOpened(const std::string& devicePath, int systemError) {
  const std::string device = devicePath + ": ";
  switch (systemError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
    case ENOTDIR:
      return device + "no such device (unplugged?)";
    case EACCES:
    case EPERM: {
      std::optional<struct stat> info = Status(devicePath);
      if (!info) return device + "permission denied";
      const std::string group = GroupName(info->st_gid);
      // Membership is the fix only where the group may read and write.
      std::string why = info->st_gid != 0 && (info->st_mode & 060) == 060
                            ? "permission denied; add the user to group " + group + " and log in again"
                            : "permission denied (owner " + UserName(info->st_uid) + ", group " + group + ", mode " +
                                  Octal(info->st_mode) + ")";
      if (IsCable(devicePath)) {
        why += CableRuleInstalled(folders_.rulesRoot)
                   ? std::string("; plug the cable in again so that ") + kCableRulePath + " lets the user at the seat open it"
                   : std::string("; or install the qz380test package, whose ") + kCableRulePath +
                         " lets the user at the seat open the cable";
      }
      return device + why;
    }
    case EBUSY:
    case EWOULDBLOCK:
      return device + WhyHeld(devicePath) + ModemManagerNote(devicePath);
    default:
      return device + std::strerror(systemError);
  }
}

// "in use by NAME (pid N)" for a process that has the device open, another
// process rather than this one; "in use by another program" when none shows.
std::string PortDiagnosis::WhyHeld(const std::string& devicePath) {
  std::optional<struct stat> info = Status(devicePath);
  if (!info || !S_ISCHR(info->st_mode)) return "in use by another program";
  const fs::path processes = folders_.processes;
  std::optional<long> holder;
  for (long pid : ProcessIds(processes)) {
    if (!HoldingOf(processes / std::to_string(pid), info->st_rdev).device) continue;
    holder = pid;
    if (pid != ::getpid()) break;
  }
  if (!holder) return "in use by another program";
  return "in use by " + FirstLine(processes / std::to_string(*holder) / "comm") + " (pid " + std::to_string(*holder) +
         ")";
}

// ModemManager opens every port the device manager does not tell it to leave
// alone and sends it modem commands for a while, holding it exclusively.
std::string PortDiagnosis::ModemManagerNote(const std::string& devicePath) {
  if (modemManagerNoted_) return "";
  std::optional<struct stat> info = Status(devicePath);
  if (!info || !S_ISCHR(info->st_mode)) return "";
  std::optional<std::vector<std::string>> properties = DeviceProperties(folders_.deviceDatabase, info->st_rdev);
  if (!properties || Property(*properties, "ID_MM_DEVICE_IGNORE") == "1") return "";
  const fs::path processes = folders_.processes;
  const std::vector<long> pids = ProcessIds(processes);
  if (std::none_of(pids.begin(), pids.end(), [&](long pid) {
        return FirstLine(processes / std::to_string(pid) / "comm") == "ModemManager";
      }))
    return "";
  if (modemManagerNoted_.exchange(true)) return "";
  const std::string vendor = Property(*properties, "ID_VENDOR_ID");
  if (vendor == kCableVendor) {
    return CableRuleInstalled(folders_.rulesRoot)
               ? std::string("; ModemManager is probing it: plug the cable in again so that ") + kCableRulePath +
                     " keeps it away"
               : std::string("; ModemManager is probing it: the qz380test package's ") + kCableRulePath +
                     " keeps it away; install the package and plug the cable in again";
  }
  const std::string product = Property(*properties, "ID_MODEL_ID");
  std::error_code error;
  std::string match = "KERNEL==\"" + fs::canonical(devicePath, error).filename().string() + "\"";
  if (IsHex(vendor) && IsHex(product))
    match = "ATTRS{idVendor}==\"" + vendor + "\", ATTRS{idProduct}==\"" + product + "\"";
  return "; ModemManager is probing it: to keep it away, put the udev rule 'SUBSYSTEM==\"tty\", " + match +
         ", ENV{ID_MM_DEVICE_IGNORE}=\"1\"' into a file in /etc/udev/rules.d/ and plug the device in again";
}

std::string PortDiagnosis::AlsoOpenIn(const std::string& devicePath) {
  std::optional<struct stat> info = Status(devicePath);
  if (!info || !S_ISCHR(info->st_mode)) return "";
  const fs::path processes = folders_.processes;
  std::vector<std::string> seen;    // have it open
  std::vector<std::string> unseen;  // a gpsd handed the device, whose open files this user may not see
  bool gpsd = false;
  for (long pid : ProcessIds(processes)) {
    if (pid == ::getpid()) continue;
    const fs::path process = processes / std::to_string(pid);
    const Holding holding = HoldingOf(process, info->st_rdev);
    const std::string name = FirstLine(process / "comm");
    const std::string named = name + " (pid " + std::to_string(pid) + ")";
    if (holding.device && !holding.master) {
      seen.push_back(named);
    } else if (!holding.seen && name == "gpsd" && HandedToGpsd(info->st_rdev)) {
      unseen.push_back(named);
    } else {
      continue;
    }
    gpsd = gpsd || name == "gpsd";
  }
  if (seen.empty() && unseen.empty()) return "";
  std::string text = devicePath + ": ";
  if (!seen.empty()) text += "also open in " + Listed(seen);
  if (!unseen.empty()) {
    text += (seen.empty() ? "" : "; ") + std::string("may also be open in ") + Listed(unseen) +
            ", to which the device manager handed it";
  }
  text += seen.size() + unseen.size() == 1 ? "; stop it first" : "; stop them first";
  if (gpsd) text += std::string(": ") + kStopGpsd;
  return text;
}

bool PortDiagnosis::HandedToGpsd(dev_t device) const {
  std::optional<std::vector<std::string>> properties = DeviceProperties(folders_.deviceDatabase, device);
  return properties && Property(*properties, "SYSTEMD_WANTS").find("gpsdctl@") != std::string::npos;
}

bool PortDiagnosis::IsCable(const std::string& devicePath) const {
  std::optional<struct stat> info = Status(devicePath);
  if (!info || !S_ISCHR(info->st_mode)) return false;
  std::optional<std::vector<std::string>> properties = DeviceProperties(folders_.deviceDatabase, info->st_rdev);
  return properties && Property(*properties, "ID_VENDOR_ID") == kCableVendor;
}

std::string AlsoOpenIn(const std::string& devicePath) { return PortDiagnosis::System().AlsoOpenIn(devicePath); }

}  // namespace platform
