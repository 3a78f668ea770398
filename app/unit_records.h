#pragma once
#include <cstdint>
#include <memory>

#include "app/records_options.h"
#include "cli/headless_records.h"
#include "firmware/update_flow.h"
#include "records/recorder.h"
#include "records/records_service.h"
#include "settings/settings_outcome.h"

namespace app {

// The unit records of a run: the records worker, and the recorder that builds
// each unit's record and writes it through the worker.
struct UnitRecords {
  std::shared_ptr<records::RecordsService> service;
  std::shared_ptr<records::Recorder> recorder;
};

// Starts the worker for the options' records target, and a recorder naming
// their station and operator. What the records tell goes to `report`, from
// the worker's threads.
UnitRecords StartUnitRecords(const RecordsOptions& options, records::RecordsService::Report report);

class MainDialogLink;

// What the records tell, in the main window: a red line in the session log
// (a damaged file set aside on standard error too), and once the window has
// closed a line on standard error; a file that takes no records stays in the
// caption until it takes one again.
records::RecordsService::Report WindowRecordsReport(std::shared_ptr<MainDialogLink> link);

// How long the end of a run waits at most for the worker, which stores what
// was queued and gives the server its own bounded time: a guard against a fault.
inline constexpr std::uint32_t kRecordsEndWaitMs = 15000;
// Told on standard error when that wait ran out.
void ReportRecordsNotEnded();

// An update's entry of its unit's record. Reads a sent image for its SHA-256,
// so it runs on the update's worker; an image that was never sent (refused,
// as one of 2 GiB is) is not read, only its size taken.
records::FirmwareUpdate FirmwareUpdateEntry(const firmware::UpdateOutcome& outcome);
// A settings Load's or Set's entry (the recorder masks the GPRS password).
records::SettingsExchange SettingsEntry(const settings::SettingsOutcome& outcome);

// The records of a unit run by a line station: each record, as the recorder
// makes it (again after a later update), printed as a JSON line {"event":
// "record", "record": {...}} on standard output, where the station reads it.
class PrintedRecords : public cli::IHeadlessRecords {
 public:
  explicit PrintedRecords(const RecordsOptions& options);
  void UpdateEnded(const firmware::UpdateOutcome& outcome) override;
  std::shared_ptr<session::ISessionObserver> SessionRecord() override;
  void ExchangeEnded(const settings::SettingsOutcome& outcome) override;
  void DeviceFound(const std::string&, const std::string&) override {}
  void IdentityShown(const std::string&, const std::string&) override {}
  void SetEnded(const settings::SettingsOutcome& outcome) override { ExchangeEnded(outcome); }
  // The station records the run as it saw it: recipe, steps and exit code.
  void RecipeRunEnded(const cli::RecipeRun&) override {}
  bool End() override { return true; }  // the station keeps the record

 private:
  const std::shared_ptr<records::Recorder> recorder_;
};

// The records of a run without a window: what they tell on standard error;
// at its end the worker stores what was queued and gives the server its time.
class HeadlessRecords : public cli::IHeadlessRecords {
 public:
  explicit HeadlessRecords(const RecordsOptions& options);
  ~HeadlessRecords() override;
  HeadlessRecords(const HeadlessRecords&) = delete;
  HeadlessRecords& operator=(const HeadlessRecords&) = delete;

  // An update without a session: a record of its own.
  void UpdateEnded(const firmware::UpdateOutcome& outcome) override;
  // A session run without a window (--check): the record of its unit.
  std::shared_ptr<session::ISessionObserver> SessionRecord() override;
  // A Set from the command line: the unit's record as a session's, from the
  // device check to the Set's end (or to the end of the run).
  void DeviceFound(const std::string& port, const std::string& moduleIdentity) override;
  void IdentityShown(const std::string& firmware, const std::string& imei) override;
  void SetEnded(const settings::SettingsOutcome& outcome) override;
  void ExchangeEnded(const settings::SettingsOutcome& outcome) override;
  void RecipeRunEnded(const cli::RecipeRun& run) override;
  bool End() override;

 private:
  UnitRecords records_;
  bool ended_ = false;
  bool allStored_ = true;
};

}  // namespace app
