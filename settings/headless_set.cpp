#include "settings/headless_set.h"

#include <cstdio>

#include "platform/port_diagnosis.h"
#include "platform/stop_requests.h"
#include "serial/com_port.h"
#include "serial/device_check.h"

namespace settings {

namespace {

constexpr std::uint32_t kLineSpeed = 115200;

void PrintShown(ShownField field, const std::string& text) {
  std::printf("%s %s\n", ShownFieldLabel(field), text.c_str());
  std::fflush(stdout);
}

void Complain(const std::string& text) { std::fprintf(stderr, "qz380test: %s\n", text.c_str()); }

bool StopAsked() { return platform::StopRequested().Wait(0) == platform::kEventSignalled; }
void ComplainStopped(const char* what) { Complain("stopped by " + platform::StopRequestName() + what); }

}  // namespace

int RunSetSettings(const std::string& port, const SettingsProfile& profile, IHeadlessSetObserver* observer,
                   SettingsTiming timing) {
  // SIGTERM, SIGHUP and SIGINT (Ctrl+C on Windows) end the run early, but
  // never with a message place left empty: a Set ends before its next message.
  platform::InstallStopRequests();
  std::string whyNot;
  const platform::PortHandle handle = serial::OpenComPort(port.c_str(), kLineSpeed, &whyNot);
  if (!handle) {
    Complain("Open COM port fail!!");
    if (!whyNot.empty()) Complain(whyNot);
    return 1;
  }
  if (const std::string others = platform::AlsoOpenIn(handle->Path()); !others.empty()) Complain(others);
  std::string answer;
  if (!serial::CheckForDevice(handle, [](platform::WorkerThread& t, std::uint32_t ms) { return t.Wait(ms); }, &answer)) {
    Complain("Device does not found!!");
    if (handle->IsLost()) Complain(serial::kPortLostText);
    handle->Close();
    return 1;
  }
  if (observer) observer->DeviceFound(port, serial::ModuleIdentityOf(answer));
  if (StopAsked()) {
    ComplainStopped(" before the Set");
    handle->Close();
    return 1;
  }

  const auto exchange = MessageStoreExchange::Create(handle, timing, PrintShown);
  platform::SetStopListener([exchange] { exchange->stopAsked = true; });
  if (StopAsked()) exchange->stopAsked = true;  // one that came before the listener
  const OpeningOutcome opening = exchange->Open();
  if (observer) observer->IdentityShown(opening.firmware, opening.imei);
  // A profile that was read is one a Set takes; the Set guards one made otherwise.
  const bool setRuns = !exchange->stopAsked;
  const SettingsOutcome outcome = setRuns ? exchange->Set(profile.values) : SettingsOutcome{};
  platform::SetStopListener({});
  exchange->Close();
  handle->Close();
  if (!setRuns) {
    ComplainStopped(" before the Set");
    return 1;
  }
  if (outcome.refused) return 2;
  if (outcome.portLost) Complain(serial::kPortLostText);
  if (observer) observer->SetEnded(outcome);
  if (!outcome.ok && exchange->stopAsked) ComplainStopped("; the messages not yet written were left as they were");
  return outcome.ok ? 0 : 1;
}

}  // namespace settings
