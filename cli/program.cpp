#include "cli/program.h"

#include <cstdio>

#include "cli/check_run.h"

#include "firmware/headless_update.h"
#include "gps/nmea_decoder.h"
#include "platform/port_names.h"
#include "platform/stop_requests.h"
#include "settings/headless_set.h"

namespace cli {

namespace {

constexpr int kExitRecordNotStored = 3;

int Lacks(const std::string& what, const std::string& why) {
  std::fprintf(stderr, "qz380test: this build lacks %s: %s\n", what.c_str(), why.c_str());
  return 2;
}

// The first option given that only the unit records use; nothing without one.
std::optional<std::string> RecordsOptionGiven(const CommandLine& cl) {
  if (cl.recordsExport) return "--records-export";
  if (cl.records) return "--records";
  if (cl.station) return "--station";
  if (cl.operatorName) return "--operator";
  return std::nullopt;
}

// The first option given that only the window uses; nothing without one.
std::optional<std::string> WindowOptionGiven(const CommandLine& cl) {
  if (cl.simulate) return "--simulate";
  if (cl.serviceView) return "--service-view";
  if (cl.profile) return "--profile";
  if (!cl.ports.empty()) return "--port " + cl.ports.front();
  return std::nullopt;
}

// The records of a run in a build that keeps none: said once where a record
// would have been written.
class NoRecords : public IHeadlessRecords {
 public:
  explicit NoRecords(const char* builtWithout) : builtWithout_(builtWithout) {}
  ~NoRecords() override {
    if (sessionBegun_) Say();
  }
  void UpdateEnded(const firmware::UpdateOutcome&) override { Say(); }
  std::shared_ptr<session::ISessionObserver> SessionRecord() override {
    // Said where the record would have been written, as the session ends.
    class Unkept : public session::ISessionObserver {
     public:
      explicit Unkept(NoRecords& records) : records_(records) {}
      void SessionEnded(session::EndReason) override { records_.Say(); }

     private:
      NoRecords& records_;
    };
    return std::make_shared<Unkept>(*this);
  }
  void DeviceFound(const std::string&, const std::string&) override { sessionBegun_ = true; }
  void IdentityShown(const std::string&, const std::string&) override {}
  void SetEnded(const settings::SettingsOutcome&) override { Say(); }
  void ExchangeEnded(const settings::SettingsOutcome&) override {}
  void RecipeRunEnded(const RecipeRun&) override { Say(); }
  bool End() override { return true; }

 private:
  void Say() {
    if (said_) return;
    said_ = true;
    std::fprintf(stderr, "qz380test: no unit record is kept: this build was made without %s\n", builtWithout_);
  }
  const char* const builtWithout_;
  bool sessionBegun_ = false;
  bool said_ = false;
};

int RunHeadless(const CommandLine& cl, const std::optional<settings::SettingsProfile>& profile, const ProgramParts& parts) {
  if (cl.help) {
    std::fputs(UsageText(), stdout);
    return 0;
  }
  if (cl.recordsExport) return parts.records->Export(cl);
  if (cl.decodeNmea) return gps::RunNmeaDecoder(cl.decodeNmea->c_str());
  int code;
  bool stored = true;
  {
    std::unique_ptr<IHeadlessRecords> records = !parts.records  ? std::make_unique<NoRecords>(parts.builtWithout)
                                                : cl.recordAsJson ? parts.records->Printed()
                                                                  : parts.records->ForRun();
    if (cl.check) {
      code = RunCheck(*cl.check, cl.label, cl.json, records->SessionRecord());
    } else if (cl.unit) {
      code = parts.unit ? parts.unit(cl, *records) : Lacks("--unit", "it was made without Qt");
    } else if (cl.updateFirmware) {
      code = firmware::RunHeadlessUpdate(cl.updateFirmware->first.c_str(), cl.updateFirmware->second.c_str(),
                               [&](const firmware::UpdateOutcome& outcome) { records->UpdateEnded(outcome); });
    } else {
      code = settings::RunSetSettings(cl.setSettings->first, *profile, records.get());
    }
    stored = records->End();
  }  // the records are stored now
  // A stop request (the runs take them) has its answer: on Windows a console
  // closed meanwhile holds the process until then.
  platform::StopRequestAnswered();
  // A run that did its work but whose record is in no store ends with its own code.
  return stored || code != 0 ? code : kExitRecordNotStored;
}

}  // namespace

int RunProgram(const std::vector<std::string>& args, const ProgramParts& parts) {
  CommandLine cl;
  std::string error;
  if (!ParseCommandLine(args, &cl, &error) || (parts.records && !parts.records->ReadOptions(cl, &error))) {
    std::fprintf(stderr, "qz380test: %s\n\n%s", error.c_str(), UsageText());
    return 2;
  }
  const std::string without = std::string("it was made without ") + parts.builtWithout;
  if (const std::optional<std::string> option = RecordsOptionGiven(cl); option && !parts.records)
    return Lacks(*option, without + ", which the unit records need");
  // Before what the build lacks: no build for this system could simulate.
  if (cl.simulate && !parts.simulation) {
    std::fprintf(stderr, "qz380test: --simulate: the simulated tracker needs a Linux pseudo-terminal\n");
    return 2;
  }
  if (!parts.window && !cl.IsHeadless())
    return Lacks(WindowOptionGiven(cl).value_or("the window"),
                 without + "; it runs --update-firmware, --set-settings, --check and --decode-nmea");
  if (const std::optional<std::string> option = WindowOptionGiven(cl); option && !parts.window)
    return Lacks(*option, without + ", which the window needs");
  // NAME=PATH holds for every mode, the headless update's port included.
  for (const auto& [name, path] : cl.aliases) platform::SetPortAlias(name, path);
  // A profile that would not be applied whole ends the run before anything is sent.
  std::optional<settings::SettingsProfile> profile;
  if (const std::string* file = cl.ProfileFile(); file != nullptr && !(profile = settings::ReadProfile(*file, &error))) {
    std::fprintf(stderr, "qz380test: %s\n", error.c_str());
    return 2;
  }
  if (cl.IsHeadless()) return RunHeadless(cl, profile, parts);
  return parts.window(cl, profile);
}

}  // namespace cli
