#include <QCoreApplication>
#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/records_options.h"
#include "app/tool_app.h"
#include "app/unit_records.h"
#include "cli/program.h"
#include "platform/program_start.h"
#include "records/headless_export.h"
#include "station/station_app.h"
#include "unit/unit_command.h"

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

// The unit records of this build, kept through Qt SQL.
class ProgramRecords : public cli::IProgramRecords {
 public:
  bool ReadOptions(const cli::CommandLine& options, std::string* error) override {
    return app::ReadRecordsOptions(options, &options_, error);
  }
  std::unique_ptr<cli::IHeadlessRecords> ForRun() override { return std::make_unique<app::HeadlessRecords>(options_); }
  std::unique_ptr<cli::IHeadlessRecords> Printed() override { return std::make_unique<app::PrintedRecords>(options_); }
  int Export(const cli::CommandLine& options) override {
    return records::RunRecordsExport({options_.target, *options.recordsExport, options_.sinceUtc});
  }
  const app::RecordsOptions& Options() const { return options_; }

 private:
  app::RecordsOptions options_;
};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args = platform::StartProgram(argc, argv);
  ProgramRecords records;
  cli::ProgramParts parts;
  // The records are kept through Qt's SQLite driver; a Qt without it keeps
  // none, and the records' options are refused.
#ifdef _WIN32
  // Before the application object is made, Qt looks for plugins only in its
  // own prefix; the SQL drivers are in sqldrivers/ beside the program.
  QCoreApplication::addLibraryPath(QString::fromStdString(platform::ProgramFolder()));
#endif
  const bool keepsRecords = QSqlDatabase::isDriverAvailable(QStringLiteral("QSQLITE"));
  if (keepsRecords) {
    parts.records = &records;
  } else {
    parts.builtWithout = "Qt's SQLite driver";
  }
  parts.simulation = QZ_SIMULATION;
  if (keepsRecords) parts.unit = unit::RunUnitCommand;
  parts.window = [&](const cli::CommandLine& options, const std::optional<settings::SettingsProfile>& profile) {
    if (!keepsRecords) {
      std::fprintf(stderr, "qz380test: no unit record is kept: this build was made without %s\n", parts.builtWithout);
    }
    g_qtMessages = qInstallMessageHandler(EndFailedStart);
    app::CToolApp app(argc, argv);
    qInstallMessageHandler(g_qtMessages);
    if (options.lineStation) {
      if (!keepsRecords) {
        std::fprintf(stderr, "qz380test: --line-station keeps its units' records: this build was made without %s\n",
                     parts.builtWithout);
        return 2;
      }
      return station::RunLineStation(app.Ui(), options, records.Options());
    }
    return app.InitInstance(options, keepsRecords ? &records.Options() : nullptr, profile);
  };
  return platform::EndProgram(cli::RunProgram(args, parts));
}
