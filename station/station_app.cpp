/*
 * Puts the station's window, the records worker and the stop requests together for one run, then
 * takes them apart again in a fixed order. An ended unit goes from its slot through recordUnit to
 * the records service; notices and the day's earlier counts come back as calls queued on qApp,
 * which look for the window through one shared QPointer. At the end the units are ended first, so
 * their records are handed over before the worker is asked to stop.
 */
#include "station/station_app.h"

#include <QApplication>
#include <QPointer>
#include <cstdio>
#include <memory>

#include "app/unit_records.h"
#include "platform/stop_requests.h"
#include "station/station_records.h"
#include "station/station_window.h"
#ifdef QZ_STATION_SIMULATION
#include "station/simulation_window.h"
#endif

namespace station {

int RunLineStation(platform::UiCalls& ui, const cli::CommandLine& options, const app::RecordsOptions& recordsOptions) {
  std::string error;
  const std::optional<unit::Recipe> recipe = unit::ReadRecipe(*options.lineStation, &error);
  if (!recipe) {
    std::fprintf(stderr, "qz380test: %s\n", error.c_str());
    return 2;
  }
  // The records' worker answers on its own thread, maybe after the window has
  // gone: what it tells reaches the window through the event loop, or standard error.
  const auto shown = std::make_shared<QPointer<StationWindow>>();
  const app::UnitRecords records = StartUnitRecords(recordsOptions, [shown](const records::Notice& notice) {
    if (notice.text.empty()) return;
    QMetaObject::invokeMethod(
        qApp,
        [shown, text = notice.text] {
          // Tested here, on the user-interface thread, because the window may go between the
          // notice and this call.
          if (*shown) {
            (*shown)->ShowNotice(text);
          } else {
            std::fprintf(stderr, "qz380test: %s\n", text.c_str());
          }
        },
        Qt::QueuedConnection);
  });

  StationOptions station;
  station.recipeFile = *options.lineStation;
  station.recipe = *recipe;
  station.program = QCoreApplication::applicationFilePath().toStdString();
  station.cables = [] { return platform::UsbSerialLister().List(); };
#ifdef QZ_STATION_SIMULATION
  SimulatedLine simulated;  // outlives the window, whose units use its trackers
  if (options.simulate) {
    if (!simulated.Start(options.simulated, &error)) {
      std::fprintf(stderr, "qz380test: cannot start the simulated trackers: %s\n", error.c_str());
      return 1;
    }
    station.cables = simulated.Cables();
  }
#endif
  // The references held here stay good because the window, declared later, is destroyed first.
  station.recordUnit = [&](const Slot& slot) {
    records.service->Write(RecordOfUnit(slot, recordsOptions));
  };
  StationWindow window(std::move(station));
  *shown = &window;
#ifdef QZ_STATION_SIMULATION
  if (options.simulate) simulated.ShowBeside(window);
#endif
  records::RecordFilter today;
  today.fromUtc = TodayUtc();
  records.service->Query(today, [shown, name = recordsOptions.station](records::QueryAnswer answer) {
    // Counted in the answer's callback, so just two totals travel to the window's thread.
    const DayCounts counts = CountDay(answer.records, name);
    QMetaObject::invokeMethod(
        qApp, [shown, counts] { if (*shown) (*shown)->Logic().AddToday(counts.passes, counts.fails); },
        Qt::QueuedConnection);
  });
  platform::InstallStopRequests();
  platform::SetStopListener([&window] { QMetaObject::invokeMethod(&window, [&window] { window.close(); }); });
  window.show();
  QApplication::exec();
  // The listener holds a reference to the window, so it is taken off before the window goes.
  platform::SetStopListener({});
  window.Logic().EndUnits();
  *shown = nullptr;
  records.service->RequestStop();
  // A worker that overruns the wait is reported, and the exit code stays 0.
  if (!ui.WaitServing(*records.service->Worker(), app::kRecordsEndWaitMs)) app::ReportRecordsNotEnded();
  return 0;
}

}  // namespace station
