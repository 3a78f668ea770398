// The line station with simulated trackers at the real byte rate of their
// lines (qzsim --throttle, 115200 bit/s), each in a process of its own and on
// a socket of a simulated USB tree: eight units at once against one alone, the
// time from plug-in to recorded verdict, and what the station itself takes
// with sixteen units running. Run by bench/station.
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "res/settings_template.h"
#include "sim/usb_tree.h"
#include "station/station_window.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr char kImei[] = "354043051234567";  // every qzsim's
constexpr std::size_t kImageSize = 256 * 1024;

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A field of /proc/PID/stat (1 is the pid), the command's parentheses skipped.
std::string StatField(const std::string& pid, int field) {
  std::string stat;
  std::getline(std::ifstream("/proc/" + pid + "/stat"), stat);
  const std::size_t close = stat.rfind(')');
  if (close == std::string::npos) return {};
  std::istringstream fields(stat.substr(close + 2));
  std::string value;
  for (int i = 3; i <= field && fields >> value; ++i) {
  }
  return value;
}

double CpuSeconds(const std::string& pid) {
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  const std::string user = StatField(pid, 14), system = StatField(pid, 15);
  return user.empty() || system.empty() ? 0 : (std::stod(user) + std::stod(system)) / tick;
}

// A line of /proc/PID/status ("VmRSS", "VmHWM") in MiB.
double StatusMiB(const std::string& pid, const std::string& key) {
  std::ifstream status("/proc/" + pid + "/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind(key + ":", 0) == 0) return std::stod(line.substr(key.size() + 1)) / 1024;
  return 0;
}

// The units' programs: this process's children named qz380test.
std::vector<std::string> UnitPids() {
  std::vector<std::string> pids;
  const std::string self = std::to_string(getpid());
  DIR* proc = opendir("/proc");
  for (dirent* e; proc != nullptr && (e = readdir(proc)) != nullptr;) {
    const std::string pid = e->d_name;
    if (pid.find_first_not_of("0123456789") != std::string::npos || StatField(pid, 4) != self) continue;
    std::string name;
    std::getline(std::ifstream("/proc/" + pid + "/comm"), name);
    if (name == "qz380test") pids.push_back(pid);
  }
  if (proc != nullptr) closedir(proc);
  return pids;
}

// A simulated tracker in a process of its own (qzsim), on a socket of the tree.
class Tracker {
 public:
  Tracker(const std::string& qzsim, sim::UsbTree& tree, int number)
      : tree_(tree), location_("1-1." + std::to_string(number)), tty_("ttyUSB" + std::to_string(number - 1)) {
    int out[2];
    if (pipe(out) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      close(out[1]);
      execl(qzsim.c_str(), qzsim.c_str(), "--throttle", "--sample-settings", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string device;
    for (char c; read(out[0], &c, 1) == 1 && c != '\n';) device += c;
    close(out[0]);
    tree_.PointTty(tty_, device);
  }
  ~Tracker() {
    Unplug();
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  void Plug() {
    tree_.AddDevice(location_, "067b", "2303", "", tty_);
    tree_.AddPathName("pci-0000:00:14.0-usb-0:" + location_.substr(2) + ":1.0-port0", tty_);
  }
  void Unplug() {
    tree_.RemoveLinks(tty_);
    tree_.RemoveDevice(location_);
  }

 private:
  sim::UsbTree& tree_;
  const std::string location_;
  const std::string tty_;
  pid_t pid_ = -1;
};

struct Run {
  double wall = 0;              // from the plug-in to the last unit recorded
  std::vector<double> units;    // each from the plug-in to its record
  std::vector<double> programs; // each unit's program, from its start to its end
  int passed = 0;
  double stationCpu = 0;        // seconds, this process
  double stationRssMiB = 0;     // the most seen while units ran
  double unitsRssMiB = 0;       // the units' programs together, the most seen
  std::map<std::string, double> unitCpu;  // seconds of each unit's program, the last seen
  std::vector<std::string> failures;
};

// Plugs `count` trackers in at once and waits until every unit is recorded,
// each label given as soon as its unit asks for it.
Run RunUnits(const std::string& build, const std::string& recipeFile, int count) {
  std::string error;
  const std::optional<unit::Recipe> recipe = unit::ReadRecipe(recipeFile, &error);
  if (!recipe) {
    std::fprintf(stderr, "station_bench: %s\n", error.c_str());
    std::exit(1);
  }
  sim::UsbTree tree;
  std::vector<std::unique_ptr<Tracker>> trackers;
  for (int n = 1; n <= count; ++n) trackers.push_back(std::make_unique<Tracker>(build + "/qzsim", tree, n));

  Run run;
  Clock::time_point plugged;
  QEventLoop loop;
  station::StationOptions options;
  options.recipeFile = recipeFile;
  options.recipe = *recipe;
  options.program = build + "/qz380test";
  options.cables = [&tree] { return tree.Lister().List(); };
  options.recordUnit = [&](const station::Slot& slot) {
    run.units.push_back(Seconds(Clock::now() - plugged));
    run.programs.push_back(slot.seconds);
    if (slot.verdict == station::Slot::Verdict::Pass) {
      ++run.passed;
    } else {
      run.failures.push_back(slot.location + ": " + slot.reason);
    }
    if (static_cast<int>(run.units.size()) == count) loop.quit();
  };
  station::StationWindow window(std::move(options));
  window.show();
  QTimer labels;
  QObject::connect(&labels, &QTimer::timeout, [&] {
    for (const auto& slot : window.Logic().Slots())
      if (slot->labelWantedSince && slot->label.empty()) window.Logic().LabelScanned(kImei);
  });
  labels.start(20);
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    double rss = 0;
    const std::vector<std::string> units = UnitPids();
    for (const std::string& pid : units) {
      rss += StatusMiB(pid, "VmRSS");
      run.unitCpu[pid] = CpuSeconds(pid);
    }
    if (static_cast<int>(units.size()) == count) {
      run.stationRssMiB = std::max(run.stationRssMiB, StatusMiB("self", "VmRSS"));
      run.unitsRssMiB = std::max(run.unitsRssMiB, rss);
    }
  });
  watch.start(500);

  const double cpuBefore = CpuSeconds("self");
  plugged = Clock::now();
  for (const auto& tracker : trackers) tracker->Plug();
  QTimer::singleShot(std::chrono::minutes(10), &loop, &QEventLoop::quit);
  loop.exec();
  run.wall = Seconds(Clock::now() - plugged);
  run.stationCpu = CpuSeconds("self") - cpuBefore;
  window.Logic().EndUnits();
  return run;
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

std::string Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  char text[64];
  std::snprintf(text, sizeof text, "%.2f", values[values.size() / 2]);
  return text;
}

void Report(const char* what, const Run& run) {
  std::printf("%s: %d units, %d passed, wall %.2f s\n", what, static_cast<int>(run.units.size()), run.passed, run.wall);
  for (const std::string& failure : run.failures) std::printf("  failed %s\n", failure.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: station_bench BUILD_FOLDER\n");
    return 2;
  }
  const std::string build = argv[1];
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  char folderName[] = "/tmp/qz-station-bench-XXXXXX";
  if (mkdtemp(folderName) == nullptr) return 1;
  const std::string folder = folderName;
  std::mt19937 random(20);
  std::string image(kImageSize, '\0');
  for (char& c : image) c = static_cast<char>(random());
  Write(folder + "/fw.bin", image);
  Write(folder + "/profile.ini", std::string(res::SettingsFileTemplate()));
  Write(folder + "/full.ini", "[label]\nwait = 60\n[settings]\nprofile = profile.ini\n[firmware]\nimage = fw.bin\n");
  Write(folder + "/check.ini", "[check]\n");

  const Run alone = RunUnits(build, folder + "/full.ini", 1);
  Report("full recipe, one unit alone", alone);
  const Run eight = RunUnits(build, folder + "/full.ini", 8);
  Report("full recipe, eight at once", eight);
  std::printf("  each unit: %s s median, %.2f s the last\n", Median(eight.units).c_str(), eight.wall);

  // Each plug-in comes as the station starts to watch the cables, so a whole
  // period passes before it looks: the longest wait there is.
  std::vector<double> checks, programs;
  for (int i = 0; i < 5; ++i) {
    const Run check = RunUnits(build, folder + "/check.ini", 1);
    checks.push_back(check.wall);
    programs.push_back(check.programs.at(0));
  }
  std::printf("check only, plug-in to recorded verdict, 5 runs: median %s s, most %.2f s (the unit's program %s s)\n",
              Median(checks).c_str(), *std::max_element(checks.begin(), checks.end()), Median(programs).c_str());

  const Run sixteen = RunUnits(build, folder + "/full.ini", 16);
  Report("full recipe, sixteen at once", sixteen);
  std::printf("  station: CPU %.2f s in %.1f s (%.1f%% of one core), resident %.1f MiB\n", sixteen.stationCpu,
              sixteen.wall, 100 * sixteen.stationCpu / sixteen.wall, sixteen.stationRssMiB);
  double unitCpu = 0;
  for (const auto& [pid, seconds] : sixteen.unitCpu) unitCpu += seconds;
  std::printf("  units' programs: resident %.1f MiB together (%.1f MiB each), CPU %.2f s together (seen every 0.5 s)\n",
              sixteen.unitsRssMiB, sixteen.unitsRssMiB / 16, unitCpu);

  std::printf("ratio=%.3f\n", eight.wall / alone.wall);
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
  return alone.passed == 1 && eight.passed == 8 && sixteen.passed == 16 ? 0 : 1;
}
