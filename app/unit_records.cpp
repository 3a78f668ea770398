#include "app/unit_records.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstdio>

#include "app/main_dialog_link.h"
#include "cli/session_output.h"
#include "records/file_digest.h"
#include "records/record_export.h"
#include "records/session_recording.h"
#include "records/unit_record.h"

namespace app {

UnitRecords StartUnitRecords(const RecordsOptions& options, records::RecordsService::Report report) {
  UnitRecords unit;
  unit.service = std::make_shared<records::RecordsService>(records::ServiceOptions{options.target}, std::move(report));
  unit.recorder = std::make_shared<records::Recorder>(
      records::Station{options.station, options.operatorName},
      [service = unit.service](const records::UnitRecord& record) { service->Write(record); });
  return unit;
}

records::RecordsService::Report WindowRecordsReport(std::shared_ptr<MainDialogLink> link) {
  return [link = std::move(link)](const records::Notice& notice) {
    using Kind = records::Notice::Kind;
    if (notice.kind == Kind::FileFails || notice.kind == Kind::FileStores) link->ShowRecordsProblem(notice.text);
    if (notice.text.empty()) return;
    if (!link->AppendLine(notice.text, platform::kRed) || notice.kind == Kind::SetAside) {
      std::fprintf(stderr, "qz380test: %s\n", notice.text.c_str());
    }
  };
}

void ReportRecordsNotEnded() {
  std::fprintf(stderr, "qz380test: the records worker did not end within %u s; records it had not stored are lost\n",
               kRecordsEndWaitMs / 1000);
}

records::FirmwareUpdate FirmwareUpdateEntry(const firmware::UpdateOutcome& outcome) {
  records::FirmwareUpdate update;
  update.file = outcome.imagePath;
  if (!outcome.imageSent) {
    const QFileInfo image(QFile::decodeName(outcome.imagePath.c_str()));
    if (image.isFile()) update.size = image.size();
  } else if (const std::optional<records::FileDigest> digest = records::DigestFile(outcome.imagePath)) {
    update.size = digest->size;
    update.sha256 = digest->sha256;
  }
  update.resultCode = outcome.resultCode;
  update.resultText = outcome.resultText;
  update.seconds = outcome.seconds;
  return update;
}

records::SettingsExchange SettingsEntry(const settings::SettingsOutcome& outcome) {
  records::SettingsExchange exchange;
  exchange.kind = outcome.command == settings::SettingsOutcome::Command::Set ? records::kSettingsSet : records::kSettingsLoad;
  exchange.ok = outcome.ok;
  exchange.result = outcome.state;
  exchange.messages = outcome.messages;
  return exchange;
}

PrintedRecords::PrintedRecords(const RecordsOptions& options)
    : recorder_(std::make_shared<records::Recorder>(
          records::Station{options.station, options.operatorName}, [](const records::UnitRecord& record) {
            QJsonObject event;
            event.insert(QStringLiteral("event"), QStringLiteral("record"));
            event.insert(QStringLiteral("record"), records::RecordJson(record));
            cli::PrintLine(QJsonDocument(event).toJson(QJsonDocument::Compact).toStdString() + "\n");
          })) {}

void PrintedRecords::UpdateEnded(const firmware::UpdateOutcome& outcome) {
  recorder_->FirmwareUpdated(outcome.port, FirmwareUpdateEntry(outcome));
}

std::shared_ptr<session::ISessionObserver> PrintedRecords::SessionRecord() {
  return std::make_shared<records::SessionRecording>(recorder_, nullptr, nullptr);
}

void PrintedRecords::ExchangeEnded(const settings::SettingsOutcome& outcome) {
  recorder_->SettingsExchanged(SettingsEntry(outcome));
}

HeadlessRecords::HeadlessRecords(const RecordsOptions& options)
    : records_(StartUnitRecords(options, [](const records::Notice& notice) {
        if (!notice.text.empty()) std::fprintf(stderr, "qz380test: %s\n", notice.text.c_str());
      })) {}

HeadlessRecords::~HeadlessRecords() { End(); }

bool HeadlessRecords::End() {
  if (ended_) return allStored_;
  ended_ = true;
  records_.recorder->SessionEnded(session::EndReason::User);  // a Set that did not run to its end
  if (!records_.service->Stop(kRecordsEndWaitMs)) {
    ReportRecordsNotEnded();
    allStored_ = false;
  } else {
    allStored_ = records_.service->Unstored() == 0;
  }
  return allStored_;
}

void HeadlessRecords::UpdateEnded(const firmware::UpdateOutcome& outcome) {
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

void HeadlessRecords::ExchangeEnded(const settings::SettingsOutcome& outcome) {
  records_.recorder->SettingsExchanged(SettingsEntry(outcome));
}

void HeadlessRecords::RecipeRunEnded(const cli::RecipeRun& run) {
  std::vector<records::RecipeStep> steps;
  for (const cli::RecipeRun::Step& s : run.steps) steps.push_back({s.step, s.result, s.reason, s.seconds});
  records_.recorder->RecipeRunEnded(run.recipeName, run.recipeSha256, std::move(steps), run.exitCode);
}

void HeadlessRecords::SetEnded(const settings::SettingsOutcome& outcome) {
  records_.recorder->SettingsExchanged(SettingsEntry(outcome));
  records_.recorder->SessionEnded(session::EndReason::User);
}

}  // namespace app
