#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/tool_app.h"
#include "app/unit_records.h"
#include "firmware/headless_update.h"
#include "gps/nmea_decoder.h"
#include "platform/port_names.h"
#include "records/headless_export.h"
#include "settings/headless_set.h"
#include "settings/settings_profile.h"

namespace {

// Qt aborts, leaving a core dump, when it cannot reach the window system: no
// display, or an X server that refuses connections while it resets after its
// last client has left. While the application object is made, such a fatal
// message ends the program as any other failed start does: the message on
// standard error and exit code 1.
QtMessageHandler g_qtMessages = nullptr;

void EndFailedStart(QtMsgType type, const QMessageLogContext& context, const QString& message) {
  if (type != QtFatalMsg) return g_qtMessages(type, context, message);
  std::fprintf(stderr, "qz380test: %s\n", message.toLocal8Bit().constData());
  std::_Exit(1);
}

int RunHeadless(const CommandLine& cl, const std::optional<SettingsProfile>& profile) {
  if (cl.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (cl.updateFirmware) {
    HeadlessRecords records(cl);
    return RunHeadlessUpdate(cl.updateFirmware->first.c_str(), cl.updateFirmware->second.c_str(),
                             [&](const UpdateOutcome& outcome) { records.UpdateEnded(outcome); });
  }
  if (cl.setSettings) {
    HeadlessRecords records(cl);
    return RunSetSettings(cl.setSettings->first, *profile, &records);
  }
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
  // NAME=PATH holds for every mode, the headless update's port included.
  for (const auto& [name, path] : cl.aliases) platform::SetPortAlias(name, path);
  // A profile that would not be applied whole ends the run before anything is sent.
  std::optional<SettingsProfile> profile;
  if (const std::string* file = cl.ProfileFile(); file != nullptr && !(profile = ReadProfile(*file, &error))) {
    std::fprintf(stderr, "qz380test: %s\n", error.c_str());
    return 2;
  }
  if (cl.IsHeadless()) return RunHeadless(cl, profile);

  g_qtMessages = qInstallMessageHandler(EndFailedStart);
  CToolApp app(argc, argv);
  qInstallMessageHandler(g_qtMessages);
  return app.InitInstance(cl, profile);
}
