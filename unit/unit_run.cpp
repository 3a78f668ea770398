#include "unit/unit_run.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <mutex>

#include "firmware/send_file.h"
#include "firmware/transfer_result.h"
#include "firmware/update_flow.h"
#include "records/file_digest.h"
#include "platform/standard_input.h"
#include "serial/com_port.h"
#include "settings/message_store_exchange.h"
#include "platform/stop_requests.h"
#include "session/device_session.h"
#include "session/posted_calls.h"

namespace unit {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kImeiWaitMs = 5000;
constexpr std::uint32_t kFirmwareAnswerMs = 3000;
// After an update the tracker starts its new firmware: Start is tried again
// this often until it answers, for at most this long.
constexpr std::uint32_t kRestartTriesMs = 2000;
constexpr auto kRestartWait = std::chrono::seconds(60);
// After "qz+gpsoff": the reader's poll and a second of the receiver's output.
constexpr std::uint32_t kGpsQuietMs = 1300;

struct Outcome {
  StepResult result;
  std::string reason;
};

// What the session has told, kept for the steps' waits.
class Watch : public session::ISessionObserver {
 public:
  void DeviceAnswered(const session::DeviceAnswer& answer) override {
    std::lock_guard guard(lock_);
    answer_ = answer;
  }
  void ImeiRead(const std::string& imei) override {
    std::lock_guard guard(lock_);
    if (!imei.empty()) imei_ = imei;
  }
  void IdentitySeen(session::IdentityText which, const std::string& text) override {
    std::lock_guard guard(lock_);
    if (which == session::IdentityText::Firmware && !text.empty()) firmware_ = text;
  }
  void GpsStatusChanged(const gps::GPS_STATUS& status) override {
    std::lock_guard guard(lock_);
    gps_ = status;
  }
  void LabelCompared(const session::LabelComparison& comparison) override {
    std::lock_guard guard(lock_);
    label_ = comparison;
  }
  void ColdStartStepped(session::ColdStartStep step) override {
    std::lock_guard guard(lock_);
    coldStartFinished_ = step == session::ColdStartStep::Finished;
  }

  template <typename Read>
  auto Get(Read read) {
    std::lock_guard guard(lock_);
    return read(*this);
  }
  template <typename Change>
  void Set(Change change) {
    std::lock_guard guard(lock_);
    change(*this);
  }

  session::DeviceAnswer answer_;
  std::string imei_;
  std::string firmware_;
  std::optional<gps::GPS_STATUS> gps_;
  std::optional<session::LabelComparison> label_;
  bool coldStartFinished_ = false;

 private:
  std::mutex lock_;
};

// The satellites a fix counts: used in it, and at least `snr` strong.
int CountedSatellites(const gps::GPS_STATUS& status, int snr) {
  int counted = 0;
  const int inView = std::clamp(status.satsInView, 0, gps::kSatelliteSlots);
  for (int i = 0; i < inView; ++i) {
    const gps::SATELLITE_SLOT& slot = status.sats[i];
    if (slot.prn[0] != '\0' && slot.used && slot.snr > 0 && slot.snr >= snr) ++counted;
  }
  return counted;
}

bool FixAsGood(const gps::GPS_STATUS& status, Recipe::Fix fix) {
  if (!status.gsaValid) return false;
  return std::strcmp(status.fixText, "3D") == 0 || (fix == Recipe::Fix::TwoD && std::strcmp(status.fixText, "2D") == 0);
}

class Progress : public firmware::ITransferProgress {
 public:
  explicit Progress(IUnitReport& report) : report_(report) {}
  void OnProgress(std::int32_t sent, std::int32_t total) override { report_.Progress(sent, total); }

 private:
  IUnitReport& report_;
};

class Run {
 public:
  Run(const Recipe& recipe, const UnitOptions& options, IUnitReport& report,
      const std::vector<std::shared_ptr<session::ISessionObserver>>& observers, cli::IHeadlessRecords& records)
      : recipe_(recipe),
        options_(options),
        report_(report),
        records_(records),
        deadline_(Clock::now() + std::chrono::seconds(recipe.unitSeconds)),
        label_(options.label) {
    session_->SetScannerPort(ScannerOfSlot());
    session_->AddObserver(watch_);
    for (const auto& observer : observers) session_->AddObserver(observer);
  }

  int Execute() {
    std::string failure;
    cli::RecipeRun run{recipe_.name, recipe_.sha256, {}, 1};
    for (const Recipe::Step step : recipe_.steps) {
      report_.StepStarted(step);
      const Clock::time_point began = Clock::now();
      const Outcome outcome = Step(step);
      const double seconds = std::chrono::duration<double>(Clock::now() - began).count();
      report_.StepEnded(step, outcome.result, outcome.reason, seconds);
      run.steps.push_back({StepName(step), ResultName(outcome.result), outcome.reason, seconds});
      if (outcome.result == StepResult::Fail) {
        failure = std::string(StepName(step)) + ": " + outcome.reason;
        break;
      }
    }
    if (session_->Running()) session_->Stop(Stopped() ? session::EndReason::Signal
                                            : TimeUp()  ? session::EndReason::TimeOut
                                                        : session::EndReason::User);
    run.exitCode = failure.empty() ? 0 : 1;
    records_.RecipeRunEnded(run);
    report_.Verdict(failure.empty(), failure.empty() ? "every step passed" : failure);
    return run.exitCode;
  }

 private:
  Outcome Step(Recipe::Step step) {
    switch (step) {
      case Recipe::Step::Check: return Check();
      case Recipe::Step::Label: return Label();
      case Recipe::Step::Gps: return Gps();
      case Recipe::Step::Settings: return Settings();
      case Recipe::Step::Firmware: return Firmware();
    }
    return {StepResult::Fail, "unknown step"};
  }

  std::string ScannerOfSlot() const {
    for (const Recipe::Scanner& scanner : recipe_.scanners)
      if (!options_.slot.empty() && scanner.slot == options_.slot) return scanner.port;
    return {};  // the label comes on standard input
  }

  bool Stopped() const { return platform::StopRequested().Wait(0) == platform::kEventSignalled; }
  bool TimeUp() const { return Clock::now() >= deadline_; }

  // Why the run cannot go on; empty while it can.
  std::string Interrupted() const {
    if (Stopped()) return "stopped by " + platform::StopRequestName();
    if (TimeUp()) return "timed out after " + std::to_string(recipe_.unitSeconds) + " s";
    return {};
  }

  // Runs the session's posted calls and looks at standard input until `done`
  // holds, at most `ms` and never past the unit's time or a stop request.
  bool WaitFor(const std::function<bool()>& done, std::uint32_t ms) {
    // Rounded up, and a tick more: the waits count in whole ticks, and a wait
    // cut by the unit's time must end past it.
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline_ - Clock::now()).count() + 1;
    const std::uint32_t bound = static_cast<std::uint32_t>(std::clamp<long long>(left, 0, ms));
    calls_.RunUntil(
        [&] {
          TakeInput();
          return done() || Stopped() || TimeUp();
        },
        bound);
    return done();
  }

  void TakeInput() {
    if (label_) return;
    if (std::optional<std::string> line = input_.Next(); line && !line->empty()) label_ = std::move(*line);
  }

  // The session, started when it does not run (again after an update, while
  // the tracker starts its new firmware).
  std::optional<Outcome> EnsureSession(bool retry) {
    if (session_->Running()) return std::nullopt;
    watch_->Set([](Watch& w) { w.imei_.clear(); });
    const Clock::time_point giveUp = Clock::now() + (retry ? kRestartWait : Clock::duration::zero());
    while (!session_->Start({options_.port, ""})) {
      const std::string why = Interrupted();
      if (!why.empty() || Clock::now() >= giveUp) {
        const session::DeviceAnswer answer = watch_->Get([](Watch& w) { return w.answer_; });
        return Outcome{StepResult::Fail, !why.empty()          ? why
                                         : answer.cause.empty() ? answer.failure
                                                                : answer.failure + " - " + answer.cause};
      }
      WaitFor([] { return false; }, kRestartTriesMs);
    }
    if (!WaitFor([&] { return !watch_->Get([](Watch& w) { return w.imei_; }).empty(); }, kImeiWaitMs)) {
      const std::string why = Interrupted();
      return Outcome{StepResult::Fail,
                     why.empty() ? "no IMEI within " + std::to_string(kImeiWaitMs / 1000) + " s" : why};
    }
    return std::nullopt;
  }

  Outcome Check() {
    if (std::optional<Outcome> failed = EnsureSession(false)) return *failed;
    return {StepResult::Pass, "IMEI " + session_->Imei()};
  }

  Outcome Label() {
    if (std::optional<Outcome> failed = EnsureSession(true)) return *failed;
    const auto compared = [&] { return watch_->Get([](Watch& w) { return w.label_; }); };
    TakeInput();
    if (!label_ && !compared()) {
      report_.LabelWanted(recipe_.label.waitSeconds);
      WaitFor([&] { return label_.has_value() || compared().has_value(); }, recipe_.label.waitSeconds * 1000);
    }
    if (label_ && !compared()) session_->CheckLabel(*label_);
    const std::optional<session::LabelComparison> comparison = compared();
    if (!comparison) {
      if (const std::string why = Interrupted(); !why.empty()) return {StepResult::Fail, why};
      const std::string none = "no label within " + std::to_string(recipe_.label.waitSeconds) + " s";
      return {recipe_.label.required ? StepResult::Fail : StepResult::Skipped, none};
    }
    if (comparison->matched) return {StepResult::Pass, "label " + comparison->label + " is the IMEI"};
    return {StepResult::Fail, "label " + comparison->label + " is not the IMEI " + comparison->imei};
  }

  Outcome Gps() {
    if (std::optional<Outcome> failed = EnsureSession(true)) return *failed;
    const Recipe::Gps& want = recipe_.gps;
    const Clock::time_point began = Clock::now();
    watch_->Set([](Watch& w) {
      w.gps_.reset();
      w.coldStartFinished_ = false;
    });
    gpsOn_ = true;
    if (want.coldStart) {
      session_->ColdStart();
    } else {
      session_->GpsOn();
    }
    const auto good = [&] {
      const std::optional<gps::GPS_STATUS> gps = watch_->Get([](Watch& w) { return w.gps_; });
      const bool settled = !want.coldStart || watch_->Get([](Watch& w) { return w.coldStartFinished_; });
      return settled && gps && FixAsGood(*gps, want.fix) && CountedSatellites(*gps, want.snr) >= want.satellites;
    };
    const bool fixed = WaitFor(good, want.withinSeconds * 1000);
    const std::string kind = want.fix == Recipe::Fix::ThreeD ? "3D" : "2D";
    const std::string needed = kind + " fix with " + std::to_string(want.satellites) + " satellites" +
                               (want.snr > 0 ? " of " + std::to_string(want.snr) + " dB-Hz or more" : "");
    if (fixed) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(Clock::now() - began).count();
      return {StepResult::Pass, needed + " after " + std::to_string(seconds) + " s"};
    }
    if (const std::string why = Interrupted(); !why.empty()) return {StepResult::Fail, why};
    const std::optional<gps::GPS_STATUS> seen = watch_->Get([](Watch& w) { return w.gps_; });
    std::string best = "no valid sentence";
    if (seen) {
      best = std::string(seen->gsaValid ? seen->fixText : "No Fix") + ", " +
             std::to_string(CountedSatellites(*seen, want.snr)) + " such satellites";
    }
    return {StepResult::Fail, "no " + needed + " within " + std::to_string(want.withinSeconds) + " s (" + best + ")"};
  }

  // Set the profile's values, Load them back, and compare every field. The
  // exchange borrows the session's port, as the configuration dialog does.
  Outcome Settings() {
    if (std::optional<Outcome> failed = EnsureSession(true)) return *failed;
    if (const std::string why = Interrupted(); !why.empty()) return {StepResult::Fail, why};
    const settings::SettingsValues& wanted = recipe_.settings.profile.values;
    session_->PauseReader(true);
    const std::shared_ptr<settings::MessageStoreExchange> exchange = settings::MessageStoreExchange::Create(session_->m_hComPort);
    // A stop request ends a Set before its next message, so no place is left deleted.
    platform::SetStopListener([exchange] { exchange->stopAsked = true; });
    if (Stopped()) exchange->stopAsked = true;
    const settings::OpeningOutcome opened = exchange->Open();
    std::optional<Outcome> outcome;
    if (opened.portLost) outcome = Outcome{StepResult::Fail, serial::kPortLostText};
    if (!outcome) {
      const settings::SettingsOutcome set = exchange->Set(wanted);
      records_.ExchangeEnded(set);
      if (!set.ok) outcome = Outcome{StepResult::Fail, "Set: " + set.state};
    }
    if (!outcome) {
      const settings::SettingsOutcome loaded = exchange->Load();
      records_.ExchangeEnded(loaded);
      if (!loaded.ok) {
        outcome = Outcome{StepResult::Fail, "Load: " + loaded.state};
      } else if (loaded.values != wanted) {
        // The fields' names only: a value may be the GPRS password.
        std::string differing;
        for (const settings::SettingsField& field : settings::AllSettingsFields()) {
          if (loaded.values.*field.value == wanted.*field.value) continue;
          differing += (differing.empty() ? "" : ", ") + std::string(field.name);
        }
        outcome = Outcome{StepResult::Fail, "loaded back differently: " + differing};
      }
    }
    platform::SetStopListener({});
    exchange->Close();
    session_->PauseReader(false);
    if (const std::string why = Interrupted(); !why.empty() && outcome) outcome->reason = why;
    return outcome.value_or(Outcome{StepResult::Pass, "set and loaded back as the profile has it"});
  }

  Outcome Firmware() {
    const Recipe::Firmware& firmware = recipe_.firmware;
    if (!firmware.unlessVersion.empty()) {
      if (std::optional<Outcome> failed = EnsureSession(true)) return *failed;
      watch_->Set([](Watch& w) { w.firmware_.clear(); });
      session_->SendTestCommand("qz+fwv\r");
      WaitFor([&] { return !watch_->Get([](Watch& w) { return w.firmware_; }).empty(); }, kFirmwareAnswerMs);
      const std::string version = watch_->Get([](Watch& w) { return w.firmware_; });
      if (version == firmware.unlessVersion) return {StepResult::Skipped, "the firmware is " + version + " already"};
    }
    if (const std::string why = Interrupted(); !why.empty()) return {StepResult::Fail, why};
    // A receiver left on keeps sending sentences, whose 'C' and 'G' the
    // transfer would take for the loader's opening: off first, and what it
    // sent meanwhile read away.
    if (gpsOn_ && session_->Running()) {
      session_->GpsOff();
      gpsOn_ = false;
      WaitFor([] { return false; }, kGpsQuietMs);
    }
    // The update opens the port itself: the session lets go of it first.
    if (session_->Running()) session_->Stop(session::EndReason::User);
    const Clock::time_point began = Clock::now();
    std::string cause;
    std::int32_t code = firmware::ERR_SOURCE;
    // An image that cannot be sent is never announced to the tracker; its
    // record says why and names no image sent.
    bool sendable = firmware::ImageCanBeSent(firmware.imageFile.c_str(), &cause);
    // The image named by its checksum is the one checked when the recipe was
    // read, minutes ago maybe: it is checked again before the tracker is told.
    if (sendable && !firmware.sha256.empty()) {
      const std::optional<records::FileDigest> digest = records::DigestFile(firmware.imageFile);
      if (!digest || digest->sha256 != firmware.sha256) {
        sendable = false;
        cause = firmware.imageFile + (digest ? " has changed since the recipe was read: its SHA-256 is " + digest->sha256
                                             : " cannot be read");
      }
    }
    int result = 1;
    if (sendable) {
      firmware::SendUpdateRequest(options_.port.c_str());
      Progress progress(report_);
      result = firmware::TransferFile(options_.port.c_str(), firmware.imageFile.c_str(), &progress, &cause, &code,
                            &platform::StopRequested());
    }
    const firmware::UpdateOutcome outcome{options_.port, firmware.imageFile, code, firmware::UpdateResultText(result, cause),
                                std::chrono::duration<double>(Clock::now() - began).count(), sendable};
    records_.UpdateEnded(outcome);
    if (!sendable) return {StepResult::Fail, cause};
    return {result == 0 ? StepResult::Pass : StepResult::Fail, outcome.resultText};
  }

  const Recipe& recipe_;
  const UnitOptions& options_;
  IUnitReport& report_;
  cli::IHeadlessRecords& records_;
  const Clock::time_point deadline_;
  session::PostedCalls calls_;
  const std::shared_ptr<Watch> watch_ = std::make_shared<Watch>();
  const std::shared_ptr<session::DeviceSession> session_ = std::make_shared<session::DeviceSession>(
      session::SessionHost{[](platform::WorkerThread& thread, std::uint32_t ms) { return thread.Wait(ms); },
                           [this](std::function<void()> fn) { calls_.Post(std::move(fn)); }});
  platform::InputLines input_;
  std::optional<std::string> label_;
  bool gpsOn_ = false;  // switched on by a step of this run
};

}  // namespace

const char* ResultName(StepResult result) {
  switch (result) {
    case StepResult::Pass: return "pass";
    case StepResult::Fail: return "fail";
    case StepResult::Skipped: return "skipped";
  }
  return "fail";
}

int RunUnit(const Recipe& recipe, const UnitOptions& options, IUnitReport& report,
            const std::vector<std::shared_ptr<session::ISessionObserver>>& observers, cli::IHeadlessRecords& records) {
  platform::InstallStopRequests();
  return Run(recipe, options, report, observers, records).Execute();
}

}  // namespace unit
