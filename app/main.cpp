#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "firmware/headless_update.h"
#include "gps/nmea_decoder.h"
#include "app/tool_app.h"
#include "platform/port_names.h"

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
  // NAME=PATH holds for every mode, the headless update's port included.
  for (const auto& [name, path] : cl.aliases) platform::SetPortAlias(name, path);
  if (cl.IsHeadless()) return RunHeadless(cl);

  CToolApp app(argc, argv);
  return app.InitInstance(cl);
}
