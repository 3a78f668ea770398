#pragma once
#include <vector>

#include "sim/message_store.h"

namespace sim {

// Four settings messages as a configured tracker keeps them: message k in
// place k with the address "+k", each a comma-separated text ending in CR.
std::vector<StoredMessage> SampleSettingsMessages();

}  // namespace sim
