#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "firmware/headless_update.h"
#include "gps/nmea_decoder.h"
#include "app/tool_app.h"
#include "records/headless_export.h"

namespace {

int RunHeadless(const CommandLine& cl) {
  if (cl.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (cl.updateFirmware) return RunHeadlessUpdate(cl.updateFirmware->first.c_str(), cl.updateFirmware->second.c_str());
  if (cl.recordsExport) return records::RunRecordsExport({cl.records, *cl.recordsExport, cl.sinceUtc});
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

  CToolApp app(argc, argv);
  return app.InitInstance(cl);
}
