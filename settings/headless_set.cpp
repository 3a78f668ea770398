#include "settings/headless_set.h"

#include <cstdio>

#include "serial/com_port.h"
#include "serial/device_check.h"

namespace {

constexpr std::uint32_t kLineSpeed = 115200;

void PrintShown(ShownField field, const std::string& text) {
  std::printf("%s %s\n", ShownFieldLabel(field), text.c_str());
  std::fflush(stdout);
}

void Complain(const std::string& text) { std::fprintf(stderr, "qz380test: %s\n", text.c_str()); }

}  // namespace

int RunSetSettings(const std::string& port, const SettingsProfile& profile, IHeadlessSetObserver* observer,
                   SettingsTiming timing) {
  std::string whyNot;
  const PortHandle handle = OpenComPort(port.c_str(), kLineSpeed, &whyNot);
  if (!handle) {
    Complain("Open COM port fail!!");
    if (!whyNot.empty()) Complain(whyNot);
    return 1;
  }
  std::string answer;
  if (!CheckForDevice(handle, [](platform::WorkerThread& t, std::uint32_t ms) { return t.Wait(ms); }, &answer)) {
    Complain("Device does not found!!");
    if (handle->IsLost()) Complain(kPortLostText);
    handle->Close();
    return 1;
  }
  if (observer) observer->DeviceFound(port, ModuleIdentityOf(answer));

  const auto exchange = MessageStoreExchange::Create(handle, timing, PrintShown);
  const OpeningOutcome opening = exchange->Open();
  if (observer) observer->IdentityShown(opening.firmware, opening.imei);
  // A profile that was read is one a Set takes; the Set guards one made otherwise.
  const SettingsOutcome outcome = exchange->Set(profile.values);
  exchange->Close();
  handle->Close();
  if (outcome.refused) return 2;
  if (outcome.portLost) Complain(kPortLostText);
  if (observer) observer->SetEnded(outcome);
  return outcome.ok ? 0 : 1;
}
