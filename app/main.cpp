// Placeholder entry until the main window lands: starts the simulated tracker
// and runs the device answer check against it.
#include <cstdio>

#include "serial/com_port.h"
#include "serial/device_check.h"
#include "platform/thread.h"
#include "sim/sim_tracker.h"

int main() {
  sim::SimTracker tracker;
  if (!tracker.Start()) return 1;
  PortHandle port = OpenComPort(tracker.DevicePath().c_str(), 115200);
  if (!port) return 1;
  g_bDeviceFound = false;
  auto check = platform::WorkerThread::Start([port] { return CheckDeviceThread(port); });
  check->Wait(60000);
  std::printf("%s\n", g_bDeviceFound ? "Device found!!" : "Device does not found!!");
  port->Close();
  return g_bDeviceFound ? 0 : 1;
}
