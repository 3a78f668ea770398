#pragma once
#include <cstdint>
#include <memory>

#include "app/records_options.h"
#include "cli/headless_records.h"
#include "firmware/update_flow.h"
#include "records/recorder.h"
#include "records/records_service.h"
#include "settings/settings_outcome.h"

// The unit records of a run: the records worker, and the recorder that builds
// each unit's record and writes it through the worker.
struct UnitRecords {
  std::shared_ptr<records::RecordsService> service;
  std::shared_ptr<records::Recorder> recorder;
};

// Starts the worker for the options' records target, and a recorder naming
// their station and operator. Failures to store go to `failure`, from the
// worker's thread.
UnitRecords StartUnitRecords(const RecordsOptions& options, records::RecordsService::Report failure);

// How long the end of a run waits for the worker to store what was queued
// (and send the outbox to a server that answers).
inline constexpr std::uint32_t kRecordsEndWaitMs = 15000;
// Told on standard error when that wait ran out: what was not stored is lost.
void ReportRecordsNotEnded();

// An update's entry of its unit's record. Reads the image for its size and
// SHA-256, so it runs on the update's worker.
records::FirmwareUpdate FirmwareUpdateEntry(const UpdateOutcome& outcome);
// A settings Load's or Set's entry (the recorder masks the GPRS password).
records::SettingsExchange SettingsEntry(const SettingsOutcome& outcome);

// The records of a run without a window: failures on standard error; at its
// end the worker is given kRecordsEndWaitMs to store what was queued.
class HeadlessRecords : public IHeadlessRecords {
 public:
  explicit HeadlessRecords(const RecordsOptions& options);
  ~HeadlessRecords() override;
  HeadlessRecords(const HeadlessRecords&) = delete;
  HeadlessRecords& operator=(const HeadlessRecords&) = delete;

  // An update without a session: a record of its own.
  void UpdateEnded(const UpdateOutcome& outcome) override;
  // A session run without a window (--check): the record of its unit.
  std::shared_ptr<session::ISessionObserver> SessionRecord() override;
  // A Set from the command line: the unit's record as a session's, from the
  // device check to the Set's end (or to the end of the run).
  void DeviceFound(const std::string& port, const std::string& moduleIdentity) override;
  void IdentityShown(const std::string& firmware, const std::string& imei) override;
  void SetEnded(const SettingsOutcome& outcome) override;

 private:
  UnitRecords records_;
};
