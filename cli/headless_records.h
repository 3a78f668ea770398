#pragma once
#include <memory>

#include "firmware/update_flow.h"
#include "session/session_observer.h"
#include "settings/headless_set.h"

namespace cli {

// The unit records of a run without a window, told what the run did.
class IHeadlessRecords : public settings::IHeadlessSetObserver {
 public:
  virtual ~IHeadlessRecords() = default;
  // An update without a session: a record of its own.
  virtual void UpdateEnded(const firmware::UpdateOutcome& outcome) = 0;
  // The observer that keeps the record of a device session run without a window.
  virtual std::shared_ptr<session::ISessionObserver> SessionRecord() = 0;
  // A Set or a Load within such a session.
  virtual void ExchangeEnded(const settings::SettingsOutcome& outcome) = 0;
  // The run's end: false when one of its records could be stored nowhere.
  virtual bool End() = 0;
};

}  // namespace cli
