#pragma once
#include <string>

#include "station/station.h"

// What a test asks of the station's slots.

// The slot of the location; null when there is none.
inline const station::Slot* FindSlot(const station::Station& station, const std::string& location) {
  for (const auto& slot : station.Slots())
    if (slot->location == location) return slot.get();
  return nullptr;
}

inline bool WaitsForLabel(const station::Station& station, const std::string& location) {
  const station::Slot* slot = FindSlot(station, location);
  return slot != nullptr && slot->labelWantedSince.has_value();
}

// What the station knows of a slot, for a failure's message.
inline std::string DescribeSlot(const station::Station& station, const std::string& location) {
  const station::Slot* slot = FindSlot(station, location);
  if (slot == nullptr) return "no slot " + location;
  return "slot " + location + " at " + slot->port + ": step '" + slot->step + "', reason '" + slot->reason +
         "', exit " + std::to_string(slot->exitCode);
}
