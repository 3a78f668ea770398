#pragma once
#include <QDate>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/find_prolific_ports.h"
#include "station/unit_child.h"
#include "unit/recipe.h"

namespace station {

using Clock = std::chrono::steady_clock;

// The slots a station tests at once: its window's grid.
constexpr int kMaxSlots = 16;

// A step of a unit as its program told it.
struct StepOutcome {
  std::string step;
  std::string result;  // "pass", "fail" or "skipped"
  std::string reason;
  double seconds = 0;
};

// One cable of the line: a socket of the USB hub, named by where it is, and
// the unit being tested on it, as its tile shows it.
struct Slot {
  enum class Verdict { Running, Pass, Fail };

  std::string location;    // "1-1.2": the same socket whatever tty the kernel gives it
  std::string byPathName;  // /dev/serial/by-path/..., where the device manager made one
  std::string port;        // what the unit's program opens
  std::string imei;
  std::string step;        // the step under way
  std::int32_t sent = 0, total = 0;  // of a transfer under way
  std::string label;       // the label it was given
  Verdict verdict = Verdict::Running;
  std::string reason;      // one line: why it failed
  Clock::time_point started;
  std::string startedAt;   // the record time of the plug-in
  double seconds = 0;      // once it has ended
  // The recipe its program was started with, and whether the station's
  // recipe was unlocked while it ran.
  std::string recipeName;
  std::string recipeSha256;
  bool recipeUnlocked = false;
  bool wantsLabel = false;  // its recipe has a label step
  std::optional<Clock::time_point> labelWantedSince;
  bool plugged = true;
  std::string endedAs;     // records::kEnd...: what the station ended it for, or that its program crashed
  std::vector<StepOutcome> steps;
  int exitCode = -1;
  std::optional<std::string> recordJson;  // the unit's record as its program gave it

  double Elapsed(Clock::time_point now) const {
    return verdict == Verdict::Running ? std::chrono::duration<double>(now - started).count() : seconds;
  }
};

struct StationOptions {
  std::string recipeFile;
  unit::Recipe recipe;
  std::string program;           // the qz380test to start for each unit
  app::UsbSerialSource cables;        // where the PL2303 cables are looked for
  // A unit that has ended, its outcome in the slot, its program's record when
  // it gave one: for the station's records. On the user-interface thread.
  std::function<void(const Slot& slot)> recordUnit;
  int unitGraceSeconds = 15;     // past the recipe's time, before a unit is ended as timed out
  std::function<QDate()> today = [] { return QDate::currentDate(); };  // the local date, for the day's counts
  int maxSlots = kMaxSlots;
};

// The station's logic, free of widgets: follows the cables, starts a unit's
// program for each one plugged in, tells the tiles what the units do, routes
// each scanned label, ends the units that run too long or are unplugged, and
// has every ended unit recorded. On the user-interface thread.
class Station : public QObject {
 public:
  // `changed` is called whenever what the tiles show has changed.
  Station(StationOptions options, std::function<void()> changed);
  ~Station() override;

  // The cables attached now: new ones start their unit, pulled ones end it.
  // A cable beyond the slots starts none until a slot is free.
  void FollowCables();
  // The cables attached beyond the slots, untested.
  int CablesBeyondSlots() const { return beyondSlots_; }
  int MaxSlots() const { return options_.maxSlots; }
  // A label from a keyboard-style scanner: for the unit plugged in first of
  // those whose recipe wants a label they have not been given (the one that
  // has waited longest for it), before or during their label step; never for
  // a slot the recipe binds a scanner to. False when no unit takes it.
  bool LabelScanned(const std::string& label);

  // The recipe stays as read unless the user unlocks it; every record after
  // an unlock says so. Once unlocked, another recipe (or the same one edited)
  // may be taken for the units that start after it.
  bool Unlocked() const { return unlocked_; }
  void Unlock() { unlocked_ = true; }
  void UseRecipe(std::string file, unit::Recipe recipe);

  // Ends every unit still running, recorded as ended by the window's close,
  // and waits for their programs (a bounded time, serving the events that
  // carry their ends); for the station's end.
  void EndUnits();

  const unit::Recipe& Recipe() const { return options_.recipe; }
  const std::string& RecipeFile() const { return options_.recipeFile; }
  const std::vector<std::unique_ptr<Slot>>& Slots() const { return slots_; }
  // Today's: they start again from 0 at local midnight.
  int Passes() const { return passes_; }
  int Fails() const { return fails_; }
  // Passes and fails recorded before the station started today.
  void AddToday(int passes, int fails);

 private:
  void StartUnit(Slot& slot);
  void UnitEvent(Slot& slot, const QJsonObject& event);
  void UnitEnded(Slot& slot, int exitCode);
  void CheckTimes();
  // The PL2303 cables attached now; whether the slot's is among them.
  std::vector<platform::UsbSerialDevice> Cables() const;
  static bool Attached(const Slot& slot, const std::vector<platform::UsbSerialDevice>& cables);
  // The slot of a cable plugged in at the location; null when none is.
  Slot* Plugged(const std::string& location);

  StationOptions options_;
  const std::function<void()> changed_;
  std::vector<std::unique_ptr<Slot>> slots_;  // in the order of their locations
  std::map<Slot*, std::unique_ptr<UnitChild>> children_;  // of the units running
  QTimer cableWatch_;
  QTimer clock_;
  bool unlocked_ = false;
  int beyondSlots_ = 0;
  QDate countsDay_;
  int passes_ = 0;
  int fails_ = 0;
};

}  // namespace station
