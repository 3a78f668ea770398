#include "app/unit_records.h"

#include <cstdio>

#include "records/file_digest.h"
#include "records/session_recording.h"
#include "records/unit_record.h"

UnitRecords StartUnitRecords(const RecordsOptions& options, records::RecordsService::Report failure) {
  UnitRecords unit;
  unit.service =
      std::make_shared<records::RecordsService>(records::ServiceOptions{options.target}, std::move(failure));
  unit.recorder = std::make_shared<records::Recorder>(
      records::Station{options.station, options.operatorName},
      [service = unit.service](const records::UnitRecord& record) { service->Write(record); });
  return unit;
}

void ReportRecordsNotEnded() {
  std::fprintf(stderr, "qz380test: the records were not all stored within %u s; those not stored are lost\n",
               kRecordsEndWaitMs / 1000);
}

records::FirmwareUpdate FirmwareUpdateEntry(const UpdateOutcome& outcome) {
  records::FirmwareUpdate update;
  update.file = outcome.imagePath;
  if (const std::optional<records::FileDigest> digest = records::DigestFile(outcome.imagePath)) {
    update.size = digest->size;
    update.sha256 = digest->sha256;
  }
  update.resultCode = outcome.resultCode;
  update.resultText = outcome.resultText;
  update.seconds = outcome.seconds;
  return update;
}

records::SettingsExchange SettingsEntry(const SettingsOutcome& outcome) {
  records::SettingsExchange exchange;
  exchange.kind = outcome.command == SettingsOutcome::Command::Set ? records::kSettingsSet : records::kSettingsLoad;
  exchange.ok = outcome.ok;
  exchange.result = outcome.state;
  exchange.messages = outcome.messages;
  return exchange;
}

HeadlessRecords::HeadlessRecords(const RecordsOptions& options)
    : records_(StartUnitRecords(options, [](const std::string& text) {
        std::fprintf(stderr, "qz380test: %s\n", text.c_str());
      })) {}

HeadlessRecords::~HeadlessRecords() {
  records_.recorder->SessionEnded(session::EndReason::User);  // a Set that did not run to its end
  if (!records_.service->Stop(kRecordsEndWaitMs)) ReportRecordsNotEnded();
}

void HeadlessRecords::UpdateEnded(const UpdateOutcome& outcome) {
  records_.recorder->FirmwareUpdated(outcome.port, FirmwareUpdateEntry(outcome));
}

std::shared_ptr<session::ISessionObserver> HeadlessRecords::SessionRecord() {
  return std::make_shared<records::SessionRecording>(
      records_.recorder, records_.service,
      [](const std::string& text) { std::fprintf(stderr, "qz380test: %s\n", text.c_str()); });
}

void HeadlessRecords::DeviceFound(const std::string& port, const std::string& moduleIdentity) {
  records_.recorder->SessionBegun(port, "");
  records_.recorder->IdentitySeen(records::IdentityText::GsmModule, moduleIdentity);
}

void HeadlessRecords::IdentityShown(const std::string& firmware, const std::string& imei) {
  if (!imei.empty()) records_.recorder->ImeiRead(imei);
  if (!firmware.empty()) records_.recorder->IdentitySeen(records::IdentityText::Firmware, firmware);
}

void HeadlessRecords::SetEnded(const SettingsOutcome& outcome) {
  records_.recorder->SettingsExchanged(SettingsEntry(outcome));
  records_.recorder->SessionEnded(session::EndReason::User);
}
