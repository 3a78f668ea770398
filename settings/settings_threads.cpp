#include "settings/settings_threads.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/tick.h"
#include "serial/com_port.h"
#include "settings/set_refusal.h"

namespace settings {

namespace {

constexpr int kMaxMismatches = 10;
constexpr unsigned kAllMessages = (1u << kMessageCount) - 1;
constexpr char kEndOfText[] = {0x1A, 0x0D};  // Ctrl-Z, CR

std::string Numbered(const char* text, int k) {
  char line[32];
  std::snprintf(line, sizeof line, text, k);
  return line;
}

std::string Command(const char* text, int k) { return Numbered(text, k) + "\r"; }

// The first message k whose bit is not set; 0 when all are.
int FirstMissing(unsigned messages) {
  for (int k = 1; k <= kMessageCount; ++k) {
    if (!(messages & (1u << (k - 1)))) return k;
  }
  return 0;
}

// A command's wait, its result shown when asked; false once the port is lost.
bool AwaitAnswer(MessageStoreExchange& x, std::uint32_t* result, bool show = true) {
  *result = x.WaitForAnswer(x.timing.answerWait);
  if (show) x.ShowWaitResult(*result);
  x.EndAnswer();
  return *result != kPortLostResult;
}

// The outcome once the command has ended: State ends on "OK" only when every
// message got through, and on "Port lost" when the port went away.
SettingsOutcome Ended(MessageStoreExchange& x, SettingsOutcome::Command command, const SettingsValues& values,
                      unsigned through, std::uint32_t lastShown, const char* missingText) {
  SettingsOutcome outcome;
  outcome.command = command;
  outcome.portLost = x.PortLost();
  if (outcome.portLost) {
    if (x.StateText() != serial::kPortLostText) x.ShowState(serial::kPortLostText);
  } else if (const int missing = FirstMissing(through);
             lastShown == platform::kEventSignalled + kOkEvent && missing != 0) {
    x.ShowState(Numbered(missingText, missing));
  }
  outcome.ok = through == kAllMessages && !outcome.portLost;
  outcome.state = x.StateText();
  outcome.values = values;
  for (int k = 1; k <= kMessageCount; ++k) outcome.messages[k - 1] = MessageText(values, k);
  return outcome;
}

}  // namespace

platform::ThreadHandle OpeningSequence(const std::shared_ptr<MessageStoreExchange>& exchange, const OpeningWait& wait) {
  MessageStoreExchange& x = *exchange;
  x.m_bListening = true;
  for (platform::Event& event : x.g_hAnswerEvents) event.Reset();
  x.ClearCapturedTexts();  // a second tracker must not show the first one's identity
  if (!x.m_hPort) return nullptr;
  platform::ThreadHandle listener = platform::WorkerThread::Start([exchange] { return ListenThread(exchange); });
  // A pause of the opening, cut short when the port is lost.
  platform::Event* const lostEvent[] = {&x.PortLostEvent()};
  auto pause = [&] { return wait(lostEvent, 1, x.timing.openingPause) == platform::kWaitTimeout; };

  // A command's wait; false once the port is lost.
  auto answered = [&](std::uint32_t milliseconds, std::uint32_t* result) {
    *result = wait(x.WaitedEvents(), MessageStoreExchange::kWaitedEvents, milliseconds);
    x.EndAnswer();
    return *result != kPortLostResult;
  };
  std::uint32_t result;
  x.Send("qz+fwv\r", {}, MessageStoreExchange::Capture::FirmwareText);
  bool connected = answered(x.timing.identityWait, &result);
  x.ShowText(ShownField::Firmware, x.FirmwareText());
  if (connected && pause()) {
    x.Send("at+gsn\r", ExpectedAnswer(ExpectedAnswer::Check::Imei), MessageStoreExchange::Capture::ImeiText);
    connected = answered(x.timing.identityWait, &result);
    x.ShowText(ShownField::Imei, x.ImeiText());
  }
  if (connected && pause()) {
    x.Send("at+cmgf=1\r");
    connected = answered(x.timing.answerWait, &result);
    x.ShowWaitResult(result);
    if (connected) pause();
  }
  if (x.PortLost() && x.StateText() != serial::kPortLostText) x.ShowState(serial::kPortLostText);
  return listener;
}

std::uint32_t ListenThread(std::shared_ptr<MessageStoreExchange> exchange) {
  while (exchange->m_bListening) {
    exchange->Listen();
    platform::Sleep(exchange->timing.listenPoll);
  }
  return 1;
}

SettingsOutcome SaveSettingsThread(MessageStoreExchange& x, const SettingsValues& values) {
  if (const std::string refusal = RefuseSet(values); !refusal.empty()) {
    x.ShowState(refusal);
    SettingsOutcome outcome = Ended(x, SettingsOutcome::Command::Set, values, 0, platform::kWaitTimeout, "");
    outcome.refused = true;
    return outcome;
  }
  const SettingsTiming& t = x.timing;
  // Composed once: the text written is the text a read-back must hold.
  char texts[kMessageCount][kMessageCapacity];
  for (int k = 1; k <= kMessageCount; ++k) ComposeMessage(values, k, texts[k - 1], kMessageCapacity);
  int mismatches = 0;
  unsigned confirmed = 0;
  std::uint32_t lastShown = platform::kWaitTimeout;
  bool connected = true;
  // Each place is emptied just before its message is written, so an early end
  // leaves the messages after it as they were.
  for (int k = 1; k <= kMessageCount && mismatches <= kMaxMismatches && connected && !x.stopAsked; ++k) {
    const char* text = texts[k - 1];
    bool deleted = false;
    while (mismatches <= kMaxMismatches) {
      if (!deleted) {
        x.ShowProgress(Numbered("delete message %d", k));
        x.Send(Command("at+cmgd=%d", k));
        if (!(connected = AwaitAnswer(x, &lastShown) && x.Pause(t.afterDelete))) break;
      }
      x.ShowProgress(Numbered("setting message %d", k));
      x.Send(Command("at+cmgw=+%d", k));
      if (!(connected = x.Pause(t.beforeText))) break;
      x.Write(text, std::strlen(text));
      if (!(connected = x.Pause(t.beforeEnd))) break;
      x.Write(kEndOfText, sizeof kEndOfText);
      if (!(connected = AwaitAnswer(x, &lastShown) && x.Pause(t.afterWrite))) break;

      x.ShowProgress(Numbered("read message %d", k));
      x.Send(Command("at+cmgr=%d", k), ExpectedAnswer(ExpectedAnswer::Check::ReadBack, k, text));
      if (!(connected = x.Pause(t.afterRead) && AwaitAnswer(x, &lastShown))) break;
      if (lastShown != platform::kEventSignalled + kMismatchEvent) {
        if (lastShown == platform::kEventSignalled + kOkEvent) {
          mismatches = 0;
          confirmed |= 1u << (k - 1);
        }
        break;
      }
      // The place is emptied again; the message is written anew unless this was one mismatch too many.
      x.Send(Command("at+cmgd=%d", k));
      std::uint32_t deleteResult;
      if (!(connected = AwaitAnswer(x, &deleteResult, false))) break;
      deleted = true;
      ++mismatches;
    }
  }
  return Ended(x, SettingsOutcome::Command::Set, values, confirmed, lastShown, "Message %d not confirmed");
}

SettingsOutcome LoadSettingsThread(MessageStoreExchange& x, SettingsValues values) {
  unsigned found = 0;
  std::uint32_t result = platform::kWaitTimeout;
  if (x.m_hPort) {
    x.Send("at+cmgl=all\r", ExpectedAnswer(ExpectedAnswer::Check::Listing));
    result = x.WaitForAnswer(x.timing.answerWait);
    if (result == platform::kEventSignalled + kOkEvent) found = DispatchListedMessages(values, x.TakeListing());
    x.ShowWaitResult(result);
    x.EndAnswer();
  }
  return Ended(x, SettingsOutcome::Command::Load, values, found, result, "Message %d not found");
}

}  // namespace settings
