#include "settings/headless_set.h"

#include <cstdio>
#include <memory>
#include <mutex>

#include "platform/port_diagnosis.h"
#include "platform/stop_requests.h"
#include "platform/tick.h"
#include "res/resource_ids.h"
#include "serial/com_port.h"
#include "serial/device_check.h"
#include "settings/field_texts.h"
#include "settings/set_refusal.h"
#include "settings/settings_threads.h"

namespace {

constexpr std::uint32_t kLineSpeed = 115200;
constexpr std::uint32_t kListenerEndWaitMs = 60000;

// The dialog's field labels for the texts that are printed.
const char* LabelOf(int controlId) {
  switch (controlId) {
    case IDC_EDIT_FIRMWARE: return "Fiemware Version :";
    case IDC_EDIT_DEVICE_IMEI: return "IMEI Code :";
    case IDC_EDIT_PROCESS: return "Process :";
    case IDC_EDIT_STATE: return "State :";
    default: return nullptr;
  }
}

void PrintShown(int controlId, const std::string& text) {
  if (const char* label = LabelOf(controlId)) {
    std::printf("%s %s\n", label, text.c_str());
    std::fflush(stdout);
  }
}

void Complain(const std::string& text) { std::fprintf(stderr, "qz380test: %s\n", text.c_str()); }

bool StopAsked() { return platform::StopRequested().Wait(0) == platform::kEventSignalled; }
void ComplainStopped(const char* what) { Complain("stopped by " + platform::StopRequestName() + what); }

// The dialog for a Set without a window: its fields as texts, every call run
// at once on the calling thread, one at a time.
class HeadlessDialog : public IConfigLink {
 public:
  bool WithControls(const std::function<void(IConfigControls&)>& fn) override {
    std::lock_guard guard(lock_);
    fn(fields_);
    return true;
  }
  void PostSaveDone() override {}

 private:
  std::mutex lock_;
  FieldTexts fields_{PrintShown};
};

// A wait of the opening sequence: for the events, or a pause without any.
std::uint32_t WaitWithoutWindow(platform::Event* const* events, std::size_t count, std::uint32_t milliseconds) {
  if (count > 0) return platform::WaitForAnyEvent(events, count, milliseconds);
  platform::Sleep(milliseconds);
  return platform::kWaitTimeout;
}

}  // namespace

int RunSetSettings(const std::string& port, const SettingsProfile& profile, IHeadlessSetObserver* observer,
                   SettingsTiming timing) {
  // SIGTERM, SIGHUP and SIGINT (Ctrl+C on Windows) end the run early, but
  // never with a message place left empty: a Set ends before its next message.
  platform::InstallStopRequests();
  std::string whyNot;
  const PortHandle handle = OpenComPort(port.c_str(), kLineSpeed, &whyNot);
  if (!handle) {
    Complain("Open COM port fail!!");
    if (!whyNot.empty()) Complain(whyNot);
    return 1;
  }
  if (const std::string others = platform::AlsoOpenIn(handle->Path()); !others.empty()) Complain(others);
  std::string answer;
  if (!CheckForDevice(handle, [](platform::WorkerThread& t, std::uint32_t ms) { return t.Wait(ms); }, &answer)) {
    Complain("Device does not found!!");
    if (handle->IsLost()) Complain(kPortLostText);
    handle->Close();
    return 1;
  }
  if (observer) observer->DeviceFound(port, ModuleIdentityOf(answer));
  if (StopAsked()) {
    ComplainStopped(" before the Set");
    handle->Close();
    return 1;
  }

  const auto dialog = std::make_shared<HeadlessDialog>();
  const auto exchange = std::make_shared<SettingsExchange>(dialog, timing);
  exchange->m_hPort = handle;
  platform::SetStopListener([exchange] { exchange->stopAsked = true; });
  if (StopAsked()) exchange->stopAsked = true;  // one that came before the listener
  const platform::ThreadHandle listener = OpeningSequence(exchange, WaitWithoutWindow);
  if (observer) observer->IdentityShown(exchange->FirmwareText(), exchange->ImeiText());
  std::string refusal;
  bool setRan = false;
  dialog->WithControls([&](IConfigControls& fields) {
    ApplyProfile(fields, profile);
    refusal = RefuseSet(fields);
  });
  // A profile that was read is one a Set takes; this guards one made otherwise.
  if (!refusal.empty()) {
    PrintShown(IDC_EDIT_STATE, refusal);
  } else if (!exchange->stopAsked) {
    SaveSettingsThread(exchange);  // bounded by its own waits
    setRan = true;
  }
  platform::SetStopListener({});
  exchange->m_bListening = false;
  if (listener) listener->Wait(kListenerEndWaitMs);
  handle->Close();
  if (!refusal.empty()) return 2;
  if (!setRan) {
    ComplainStopped(" before the Set");
    return 1;
  }

  SettingsOutcome outcome;
  dialog->WithControls(
      [&](IConfigControls& fields) { outcome = EndedCommand(SettingsOutcome::Command::Set, *exchange, fields); });
  if (observer) observer->SetEnded(outcome);
  if (!outcome.ok && exchange->stopAsked) ComplainStopped("; the messages not yet written were left as they were");
  return outcome.ok ? 0 : 1;
}
