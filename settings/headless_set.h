#pragma once
#include <string>

#include "settings/message_store_exchange.h"
#include "settings/settings_outcome.h"
#include "settings/settings_profile.h"

namespace settings {

// What a Set from the command line tells the unit's record, as it happens.
class IHeadlessSetObserver {
 public:
  // The device check found a tracker; its GSM module's identification.
  virtual void DeviceFound(const std::string& port, const std::string& moduleIdentity) = 0;
  // The opening sequence has captured these (empty when not).
  virtual void IdentityShown(const std::string& firmware, const std::string& imei) = 0;
  virtual void SetEnded(const SettingsOutcome& outcome) = 0;

 protected:
  ~IHeadlessSetObserver() = default;
};

// qz380test --set-settings PORT FILE, without a window, once the profile has
// been read: opens the port and checks the device as Start does, runs the
// exchange's opening and a Set of the profile's values. Each text the dialog
// would show in its firmware, IMEI, Process and State fields goes to standard
// output as it is shown ("State : OK"); why the port did not open, no device
// answered or the port was lost goes to standard error. The observer, when
// given, is told what happens. Returns the exit code: 0 when all four
// messages were confirmed, 2 for values a Set refuses (nothing is sent then;
// a profile that was read holds none), 1 otherwise, at once when the port is lost.
int RunSetSettings(const std::string& port, const SettingsProfile& profile, IHeadlessSetObserver* observer = nullptr,
                   SettingsTiming timing = {});

}  // namespace settings
