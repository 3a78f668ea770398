#include "records/settings_mask.h"

#include "settings/settings_values.h"
#include "settings/stored_message_lines.h"

namespace records {

std::array<std::string, 4> MaskSettingsMessages(std::array<std::string, 4> messages) {
  for (int k = 1; k <= settings::kMessageCount; ++k) messages[k - 1] = settings::MaskSecretFields(k, messages[k - 1]);
  return messages;
}

}  // namespace records
