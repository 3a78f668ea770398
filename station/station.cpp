#include "station/station.h"

#include <QEventLoop>
#include <QJsonDocument>
#include <algorithm>
#include <filesystem>

#include "platform/port_names.h"
#include "records/unit_record.h"
#include "records/utc_time.h"

namespace station {

namespace {

// Twice a second: a unit's program needs about 0.4 s from start to the
// device check's verdict, and a verdict within 1.5 s of plug-in leaves the
// look no more than this.
constexpr int kCableWatchMs = 500;
constexpr int kClockMs = 250;
// How long a unit asked to end (unplugged, timed out) has before it is killed.
constexpr int kEndGraceMs = 5000;

// The device the cable's port is: where its link by place leads, else its
// tty's. The link itself is no name to open a port by: its path is longer than
// the 59 characters a port's name may have.
std::string DeviceOf(const platform::UsbSerialDevice& cable) {
  std::error_code error;
  if (!cable.byPathName.empty()) {
    const std::filesystem::path device = std::filesystem::canonical(cable.byPathName, error);
    if (!error) return device.string();
  }
  return platform::DevicePathForPort(cable.tty).value_or(cable.tty);
}

// A slot's name: where the cable is plugged in, else its tty.
std::string LocationOf(const platform::UsbSerialDevice& cable) {
  return cable.location.empty() ? cable.tty : cable.location;
}

std::string Text(const QJsonObject& event, const char* key) { return event[QLatin1String(key)].toString().toStdString(); }

}  // namespace

Station::Station(StationOptions options, std::function<void()> changed)
    : options_(std::move(options)), changed_(std::move(changed)), countsDay_(options_.today()) {
  connect(&cableWatch_, &QTimer::timeout, this, &Station::FollowCables);
  cableWatch_.start(kCableWatchMs);
  connect(&clock_, &QTimer::timeout, this, &Station::CheckTimes);
  clock_.start(kClockMs);
}

// The children go first, each killed and waited for, so none outlives the station.
Station::~Station() { children_.clear(); }

Slot* Station::Plugged(const std::string& location) {
  for (const auto& slot : slots_)
    if (slot->plugged && slot->location == location) return slot.get();
  return nullptr;
}

void Station::UseRecipe(std::string file, unit::Recipe recipe) {
  options_.recipeFile = std::move(file);
  options_.recipe = std::move(recipe);
  changed_();
}

void Station::AddToday(int passes, int fails) {
  passes_ += passes;
  fails_ += fails;
  changed_();
}

std::vector<platform::UsbSerialDevice> Station::Cables() const {
  std::vector<platform::UsbSerialDevice> cables;
  for (const platform::UsbSerialDevice& device : options_.cables())
    if (app::IsProlificCable(device)) cables.push_back(device);
  return cables;
}

bool Station::Attached(const Slot& slot, const std::vector<platform::UsbSerialDevice>& cables) {
  return std::any_of(cables.begin(), cables.end(),
                     [&](const platform::UsbSerialDevice& cable) { return LocationOf(cable) == slot.location; });
}

void Station::FollowCables() {
  if (!cableWatch_.isActive()) return;  // the station is ending its units
  const std::vector<platform::UsbSerialDevice> cables = Cables();
  bool change = false;
  for (const auto& slot : slots_) {
    if (Attached(*slot, cables) || !slot->plugged) continue;
    slot->plugged = false;
    change = true;
    // A unit with its verdict is only writing its record: it ends by itself.
    if (const auto child = children_.find(slot.get());
        child != children_.end() && slot->verdict == Slot::Verdict::Running && slot->endedAs.empty()) {
      slot->endedAs = records::kEndUnplugged;
      child->second->End(kEndGraceMs);
    }
  }
  // A tile goes once its unit is recorded and its cable has gone.
  change |= std::erase_if(slots_, [&](const std::unique_ptr<Slot>& slot) {
              return !slot->plugged && children_.find(slot.get()) == children_.end();
            }) > 0;
  const int beyond = beyondSlots_;
  beyondSlots_ = 0;
  for (const platform::UsbSerialDevice& cable : cables) {
    // A cable plugged in again before its old unit has ended gets a tile of
    // its own; the old one goes once its unit is recorded.
    const std::string location = LocationOf(cable);
    if (Plugged(location) != nullptr) continue;
    if (std::count_if(slots_.begin(), slots_.end(), [](const auto& s) { return s->plugged; }) >= options_.maxSlots) {
      ++beyondSlots_;
      continue;
    }
    auto slot = std::make_unique<Slot>();
    slot->location = location;
    slot->byPathName = cable.byPathName;
    slot->port = DeviceOf(cable);
    Slot& added = *slot;
    slots_.push_back(std::move(slot));
    StartUnit(added);
    change = true;
  }
  std::sort(slots_.begin(), slots_.end(), [](const auto& a, const auto& b) {
    return platform::PortNameBefore(a->location, b->location);
  });
  if (change || beyondSlots_ != beyond) changed_();
}

void Station::StartUnit(Slot& slot) {
  slot.started = Clock::now();
  slot.startedAt = records::UtcNow();
  const unit::Recipe& recipe = options_.recipe;
  slot.recipeName = recipe.name;
  slot.recipeSha256 = recipe.sha256;
  slot.recipeUnlocked = unlocked_;
  slot.wantsLabel = std::find(recipe.steps.begin(), recipe.steps.end(), unit::Recipe::Step::Label) != recipe.steps.end();
  auto child = std::make_unique<UnitChild>([this, &slot](const QJsonObject& event) { UnitEvent(slot, event); },
                                           [this, &slot](int exitCode) { UnitEnded(slot, exitCode); });
  UnitChild& started = *child;
  children_[&slot] = std::move(child);
  started.Start(QString::fromStdString(options_.program),
                {QStringLiteral("--unit"), QString::fromStdString(slot.port), QStringLiteral("--recipe"),
                 QString::fromStdString(options_.recipeFile), QStringLiteral("--recipe-sha256"),
                 QString::fromStdString(recipe.sha256), QStringLiteral("--slot"),
                 QString::fromStdString(slot.location), QStringLiteral("--json"), QStringLiteral("--record-as-json")});
}

void Station::UnitEvent(Slot& slot, const QJsonObject& event) {
  const std::string name = Text(event, "event");
  if (name == "step_started") {
    slot.step = Text(event, "step");
    slot.sent = slot.total = 0;
  } else if (name == "imei") {
    slot.imei = Text(event, "imei");
  } else if (name == "progress") {
    slot.sent = event[QLatin1String("sent")].toInt();
    slot.total = event[QLatin1String("total")].toInt();
  } else if (name == "label_wanted") {
    if (slot.label.empty()) slot.labelWantedSince = Clock::now();
  } else if (name == "label") {
    slot.label = Text(event, "label");
    slot.labelWantedSince.reset();
  } else if (name == "step_result") {
    slot.steps.push_back({Text(event, "step"), Text(event, "result"), Text(event, "reason"),
                          event[QLatin1String("seconds")].toDouble()});
  } else if (name == "verdict") {
    slot.verdict = Text(event, "verdict") == "pass" ? Slot::Verdict::Pass : Slot::Verdict::Fail;
    slot.reason = Text(event, "reason");
  } else if (name == "record") {
    slot.recordJson = QJsonDocument(event[QLatin1String("record")].toObject()).toJson(QJsonDocument::Compact).toStdString();
  } else {
    return;
  }
  changed_();
}

void Station::UnitEnded(Slot& slot, int exitCode) {
  slot.exitCode = exitCode;
  slot.seconds = std::chrono::duration<double>(Clock::now() - slot.started).count();
  slot.step.clear();
  slot.labelWantedSince.reset();
  slot.recipeUnlocked |= unlocked_;
  // A cable pulled before the verdict may end the program first, its port
  // lost: an unplug all the same.
  const bool verdictGiven = slot.verdict != Slot::Verdict::Running;
  if (slot.endedAs.empty() && !verdictGiven && !Attached(slot, Cables())) slot.endedAs = records::kEndUnplugged;
  const std::string& said = children_.at(&slot)->LastError();
  if (slot.endedAs.empty() && exitCode < 0) slot.endedAs = records::kEndCrashed;
  if (!slot.endedAs.empty()) {
    slot.verdict = Slot::Verdict::Fail;
    slot.reason = slot.endedAs == records::kEndCrashed && !said.empty() ? slot.endedAs + ": " + said : slot.endedAs;
  } else if (!verdictGiven) {
    // It ended by itself without a verdict (a recipe it refused, a port it
    // could not open): what it said last is why.
    slot.verdict = Slot::Verdict::Fail;
    slot.reason = said.empty() ? "ended without a verdict, exit code " + std::to_string(exitCode) : said;
  }
  (slot.verdict == Slot::Verdict::Pass ? passes_ : fails_) += 1;
  if (options_.recordUnit) options_.recordUnit(slot);
  // The child is let go once its own signal has returned.
  QTimer::singleShot(0, this, [this, ended = &slot] {
    children_.erase(ended);
    std::erase_if(slots_, [&](const std::unique_ptr<Slot>& s) { return s.get() == ended && !s->plugged; });
    changed_();
  });
  changed_();
}

void Station::EndUnits() {
  cableWatch_.stop();
  for (const auto& [slot, child] : children_) {
    if (slot->endedAs.empty() && slot->verdict == Slot::Verdict::Running) slot->endedAs = records::kEndClose;
    child->End(kEndGraceMs);
  }
  // The children's ends arrive as events: served here until the last is let
  // go, or for twice the grace they were given.
  QEventLoop loop;
  QTimer poll;
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (children_.empty()) loop.quit();
  });
  QTimer::singleShot(2 * kEndGraceMs, &loop, &QEventLoop::quit);
  poll.start(20);
  if (!children_.empty()) loop.exec();
}

bool Station::LabelScanned(const std::string& label) {
  // The unit plugged in first of those still to be given a label: a batch
  // plugged in together reaches its label steps in no set order, and the
  // operator scans the labels in the order of plugging. A unit takes a label
  // on its standard input at any time, so one still in its device check gets
  // its own; one past its label step, or whose recipe has none, takes none,
  // and neither does a slot with a scanner of its own.
  const auto bound = [&](const Slot* slot) {
    return std::any_of(options_.recipe.scanners.begin(), options_.recipe.scanners.end(),
                       [&](const unit::Recipe::Scanner& scanner) { return scanner.slot == slot->location; });
  };
  const auto labelStepEnded = [](const Slot* slot) {
    return std::any_of(slot->steps.begin(), slot->steps.end(), [](const StepOutcome& s) { return s.step == "label"; });
  };
  Slot* chosen = nullptr;
  for (const auto& [slot, child] : children_) {
    if (!slot->wantsLabel || !slot->label.empty() || slot->verdict != Slot::Verdict::Running || !slot->endedAs.empty() ||
        labelStepEnded(slot) || bound(slot)) {
      continue;
    }
    if (chosen == nullptr || slot->started < chosen->started) chosen = slot;
  }
  if (chosen == nullptr) return false;
  chosen->label = label;
  chosen->labelWantedSince.reset();
  children_[chosen]->SendLabel(label);
  changed_();
  return true;
}

void Station::CheckTimes() {
  if (const QDate today = options_.today(); today != countsDay_) {
    countsDay_ = today;
    passes_ = fails_ = 0;
    changed_();
  }
  const Clock::time_point now = Clock::now();
  const auto limit = std::chrono::seconds(options_.recipe.unitSeconds + options_.unitGraceSeconds);
  bool running = false;
  for (const auto& [slot, child] : children_) {
    running = true;
    if (now - slot->started <= limit) continue;
    // One with its verdict is ended too, its verdict kept.
    if (slot->endedAs.empty() && slot->verdict == Slot::Verdict::Running) slot->endedAs = records::kEndTimeOut;
    child->End(kEndGraceMs);
  }
  if (running) changed_();  // the elapsed times
}

}  // namespace station
