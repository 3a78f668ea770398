#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "firmware/headless_update.h"
#include "gps/nmea_decoder.h"
#include "platform/thread.h"
#include "serial/com_port.h"
#include "serial/device_check.h"
#include "sim/sim_tracker.h"

namespace {

int RunHeadless(const CommandLine& cl) {
  if (cl.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (cl.updateFirmware) return RunHeadlessUpdate(cl.updateFirmware->first.c_str(), cl.updateFirmware->second.c_str());
  return RunNmeaDecoder(cl.decodeNmea->c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(args, &cl, &error)) {
    std::fprintf(stderr, "qz380test: %s\n\n%s", error.c_str(), UsageText());
    return 2;
  }
  if (cl.IsHeadless()) return RunHeadless(cl);

  // Until the main window lands: run the device answer check on the simulated tracker.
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
