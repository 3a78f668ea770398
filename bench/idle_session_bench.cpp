// An idle device session on the simulated tracker with a 1 Hz NMEA stream:
// how much CPU the tool uses, and how long a sentence takes from leaving the
// tracker to the repaint of the status panel. Run by bench/idle-session.
#include <dirent.h>
#include <pthread.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QPaintEvent>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>
#include <vector>

#include "app/main_dlg.h"
#include "res/dialog_builder.h"
#include "res/resource_ids.h"
#include "sim/nmea_scenario.h"
#include "sim/sim_tracker.h"

namespace {

using Clock = std::chrono::steady_clock;

// CPU seconds of this process's threads, those of the simulator and of the
// bench's own sender excluded.
double ToolCpuSeconds() {
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  double seconds = 0;
  DIR* tasks = opendir("/proc/self/task");
  for (dirent* e; tasks != nullptr && (e = readdir(tasks)) != nullptr;) {
    if (e->d_name[0] == '.') continue;
    const std::string dir = std::string("/proc/self/task/") + e->d_name;
    std::string name;
    std::getline(std::ifstream(dir + "/comm"), name);
    if (name.rfind("qzsim-", 0) == 0 || name == "bench-sender") continue;
    std::string stat;
    std::getline(std::ifstream(dir + "/stat"), stat);
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    unsigned long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
      if (i == 14) utime = std::stoul(field);
      if (i == 15) stime = std::stoul(field);
    }
    seconds += (utime + stime) / tick;
  }
  if (tasks != nullptr) closedir(tasks);
  return seconds;
}

// Times of the paints that cover the status panel.
class PanelPaints : public QObject {
 public:
  explicit PanelPaints(const app::CMainDlg& dialog) : dialog_(dialog) {}
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const app::PanelRect r = dialog_.PanelArea();
      const QRect panel(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1));
      if (!r.IsAllZero() && static_cast<QPaintEvent*>(event)->region().intersects(panel)) {
        std::lock_guard guard(lock);
        times.push_back(Clock::now());
      }
    }
    return false;
  }
  std::mutex lock;
  std::vector<Clock::time_point> times;

 private:
  const app::CMainDlg& dialog_;
};

}  // namespace

int main(int argc, char** argv) {
  const int seconds = argc > 1 ? std::atoi(argv[1]) : 60;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  platform::UiCalls* ui = nullptr;
  platform::UiCalls calls([&] { QMetaObject::invokeMethod(&app, [&] { ui->ServePending(); }, Qt::QueuedConnection); });
  ui = &calls;

  sim::TrackerOptions options;
  sim::SimTracker tracker(options);
  if (!tracker.Start()) return 1;
  app::CMainDlg dialog(calls, app::ExtraPorts{{tracker.DevicePath()}});
  // Tall enough that the status panel, below the visible area, gets painted.
  dialog.setFixedSize(700, 400);
  PanelPaints paints(dialog);
  dialog.installEventFilter(&paints);
  dialog.show();
  auto* start = res::Control<QPushButton>(&dialog, res::IDC_BTN_START);
  start->click();
  if (start->text() != "Stop") {
    std::fprintf(stderr, "idle_session_bench: the simulated tracker was not found\n");
    return 1;
  }

  std::vector<Clock::time_point> sent;
  std::atomic<bool> stop{false};
  std::thread sender([&] {
    pthread_setname_np(pthread_self(), "bench-sender");
    sim::NmeaScenario scenario;
    for (int s = 0; s < seconds && !stop; ++s) {
      sent.push_back(Clock::now());
      tracker.SendFromTracker(sim::ScenarioSecond(scenario, scenario.startUtc + s, true));
      std::this_thread::sleep_until(sent.front() + std::chrono::seconds(s + 1));
    }
  });

  const double cpuBefore = ToolCpuSeconds();
  QElapsedTimer wall;
  wall.start();
  QTimer::singleShot(seconds * 1000 + 500, &app, &QApplication::quit);
  app.exec();
  const double cpu = ToolCpuSeconds() - cpuBefore;
  const double elapsed = wall.elapsed() / 1000.0;
  stop = true;
  sender.join();
  start->click();  // Stop

  std::vector<double> latencies;
  {
    std::lock_guard guard(paints.lock);
    for (const Clock::time_point& s : sent) {
      auto paint = std::lower_bound(paints.times.begin(), paints.times.end(), s);
      if (paint != paints.times.end())
        latencies.push_back(std::chrono::duration<double, std::milli>(*paint - s).count());
    }
  }
  if (latencies.empty()) {
    std::fprintf(stderr, "idle_session_bench: no panel repaint seen\n");
    return 1;
  }
  std::sort(latencies.begin(), latencies.end());
  std::printf("seconds=%.1f sentences_seconds=%zu repaints=%zu\n", elapsed, sent.size(), latencies.size());
  std::printf("cpu=%.3f s (%.2f%% of one core)\n", cpu, 100.0 * cpu / elapsed);
  std::printf("latency median=%.0f ms max=%.0f ms\n", latencies[latencies.size() / 2], latencies.back());
  return 0;
}
