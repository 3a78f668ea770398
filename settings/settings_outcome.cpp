#include "settings/settings_outcome.h"

#include "res/resource_ids.h"
#include "settings/message_format.h"

SettingsOutcome EndedCommand(SettingsOutcome::Command command, const SettingsExchange& exchange,
                             IConfigControls& fields) {
  constexpr unsigned kAllMessages = (1u << kMessageCount) - 1;
  SettingsOutcome outcome;
  outcome.command = command;
  const unsigned through =
      command == SettingsOutcome::Command::Set ? exchange.ConfirmedMessages() : exchange.ListedMessages();
  outcome.ok = through == kAllMessages;
  outcome.state = fields.GetText(IDC_EDIT_STATE);
  for (int k = 1; k <= kMessageCount; ++k) outcome.messages[k - 1] = MessageText(fields, k);
  return outcome;
}
