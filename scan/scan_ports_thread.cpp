#include "scan/scan_ports_thread.h"

#include <cstdio>

#include "platform/thread.h"
#include "platform/tick.h"
#include "serial/com_port.h"
#include "serial/device_check.h"

namespace scan {

std::atomic<bool> g_bScanRunning{false};

namespace {

constexpr std::size_t kLineBuffer = 64;
constexpr std::size_t kLongestAnnotation = 26;
constexpr std::size_t kMaxShownName = kLineBuffer - kLongestAnnotation - 1;  // 37

const char kOpenFailed[] = "   -------->[Open failed]";
const char kOpenSuccess[] = "   -------->[Open Success]";
const char kCheckFailed[] = "   -------->[Check failed]";

// Opens and checks one port; the annotation of its line.
const char* ScanOnePort(const std::string& name) {
  platform::PortHandle port = serial::OpenComPort(name.c_str(), 115200);
  if (!port) return kOpenFailed;
  serial::g_bSkipDeviceCheck = true;
  auto check = platform::WorkerThread::Start([port] { return serial::CheckDeviceThread(port); });
  check->Wait(60000);
  const char* annotation;
  if (name == "COM1") {
    serial::g_bDeviceFound = false;  // the label scanner's port is never a tracker
    annotation = kCheckFailed;
  } else {
    annotation = serial::g_bDeviceFound ? kOpenSuccess : kCheckFailed;
  }
  port->Close();
  return annotation;
}

}  // namespace

std::string AnnotatedPortLine(const std::string& name, const char* annotation) {
  return name.substr(0, kMaxShownName) + annotation;
}

std::uint32_t ScanPortsThread(IScanPortView& view) {
  for (int i = 0;; ++i) {
    int count = 0;
    if (!view.GetItemCount(&count) || i >= count) break;
    serial::g_bDeviceFound = false;
    std::string name;
    if (!view.GetItemText(i, &name)) return 0;
    name = name.substr(0, kLineBuffer - 1);
    char status[kLineBuffer + 16];
    std::snprintf(status, sizeof status, "115200 scaning %s", name.c_str());
    if (!view.SetStatusText(status)) return 0;
    const char* annotation = ScanOnePort(name);
    if (!g_bScanRunning) return 0;  // OK was pressed: this line keeps its name
    if (serial::g_bDeviceFound && !view.SetFoundIndex(i)) return 0;
    if (!view.ReplaceItem(i, AnnotatedPortLine(name, annotation))) return 0;
    platform::Sleep(200);
  }
  if (g_bScanRunning) view.SetStatusText("Complete Scan.");
  return 0;
}

}  // namespace scan
