#include "settings/settings_threads.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "platform/tick.h"
#include "res/resource_ids.h"
#include "settings/message_format.h"

namespace {

constexpr int kMaxMismatches = 10;
constexpr char kEndOfText[] = {0x1A, 0x0D};  // Ctrl-Z, CR

std::string Numbered(const char* text, int k) {
  char line[32];
  std::snprintf(line, sizeof line, text, k);
  return line;
}

std::string Command(const char* text, int k) { return Numbered(text, k) + "\r"; }

// A command with its wait, its result shown.
std::uint32_t SendAndShow(SettingsExchange& x, const std::string& command, std::int32_t answerKind = kCheckNothing) {
  x.Send(command.c_str(), answerKind);
  std::uint32_t result = x.WaitForAnswer(x.timing.answerWait);
  ShowWaitResult(x, result);
  x.EndAnswer();
  return result;
}

// The first message k whose bit is not set; 0 when all are.
int FirstMissing(unsigned messages) {
  for (int k = 1; k <= kMessageCount; ++k) {
    if (!(messages & (1u << (k - 1)))) return k;
  }
  return 0;
}

// The State field ends on "OK" only when every message got through.
void ShowUnconfirmed(SettingsExchange& x, std::uint32_t lastShown, unsigned confirmed, const char* text) {
  const int missing = FirstMissing(confirmed);
  if (lastShown == platform::kEventSignalled + kOkEvent && missing != 0) ShowState(x, Numbered(text, missing));
}

}  // namespace

platform::ThreadHandle OpeningSequence(const std::shared_ptr<SettingsExchange>& exchange, const OpeningWait& wait) {
  SettingsExchange& x = *exchange;
  x.m_bListening = true;
  for (platform::Event& event : x.g_hAnswerEvents) event.Reset();
  x.ClearCapturedTexts();  // a second tracker must not show the first one's identity
  if (!x.m_hPort) return nullptr;
  platform::ThreadHandle listener = platform::WorkerThread::Start([exchange] { return ListenThread(exchange); });
  platform::Event* events[] = {&x.g_hAnswerEvents[0], &x.g_hAnswerEvents[1], &x.g_hAnswerEvents[2]};
  auto setText = [&](int controlId, const std::string& text) {
    x.dialog->WithControls([&](IConfigControls& fields) { fields.SetText(controlId, text); });
  };

  x.Send("qz+fwv\r", kCheckNothing, SettingsExchange::Capture::FirmwareText);
  wait(events, 3, x.timing.identityWait);
  x.EndAnswer();
  setText(IDC_EDIT_FIRMWARE, x.FirmwareText());
  wait(nullptr, 0, x.timing.openingPause);

  x.Send("at+gsn\r", kCheckNothing, SettingsExchange::Capture::ImeiText);
  wait(events, 3, x.timing.identityWait);
  x.EndAnswer();
  setText(IDC_EDIT_DEVICE_IMEI, x.ImeiText());
  wait(nullptr, 0, x.timing.openingPause);

  x.Send("at+cmgf=1\r");
  const std::uint32_t result = wait(events, 3, x.timing.answerWait);
  x.EndAnswer();
  ShowWaitResult(x, result);
  wait(nullptr, 0, x.timing.openingPause);
  return listener;
}

std::uint32_t ListenThread(std::shared_ptr<SettingsExchange> exchange) {
  while (exchange->m_bListening) {
    exchange->Listen();
    platform::Sleep(exchange->timing.listenPoll);
  }
  return 1;
}

std::uint32_t SaveSettingsThread(std::shared_ptr<SettingsExchange> exchange) {
  SettingsExchange& x = *exchange;
  const SettingsTiming& t = x.timing;
  int mismatches = 0;
  unsigned confirmed = 0;
  std::uint32_t lastShown = platform::kWaitTimeout;
  // Each place is emptied just before its message is written, so an early end
  // leaves the messages after it as they were.
  for (int k = 1; k <= kMessageCount && mismatches <= kMaxMismatches && !x.stopAsked; ++k) {
    bool deleted = false;
    while (mismatches <= kMaxMismatches) {
      if (!deleted) {
        ShowProgress(x, Numbered("delete message %d", k));
        lastShown = SendAndShow(x, Command("at+cmgd=%d", k));
        platform::Sleep(t.afterDelete);
      }
      ShowProgress(x, Numbered("setting message %d", k));
      char text[kMessageCapacity] = {};
      x.dialog->WithControls([&](IConfigControls& fields) { ComposeMessage(fields, k, text, sizeof text); });
      x.Send(Command("at+cmgw=+%d", k).c_str());
      platform::Sleep(t.beforeText);
      x.Write(text, std::strlen(text));
      platform::Sleep(t.beforeEnd);
      x.Write(kEndOfText, sizeof kEndOfText);
      lastShown = x.WaitForAnswer(t.answerWait);
      ShowWaitResult(x, lastShown);
      x.EndAnswer();
      platform::Sleep(t.afterWrite);

      ShowProgress(x, Numbered("read message %d", k));
      x.Send(Command("at+cmgr=%d", k).c_str(), k);
      platform::Sleep(t.afterRead);
      lastShown = x.WaitForAnswer(t.answerWait);
      ShowWaitResult(x, lastShown);
      x.EndAnswer();
      if (lastShown != platform::kEventSignalled + kMismatchEvent) {
        if (lastShown == platform::kEventSignalled + kOkEvent) {
          mismatches = 0;
          confirmed |= 1u << (k - 1);
        }
        break;
      }
      // The place is emptied again; the message is written anew unless this was one mismatch too many.
      x.Send(Command("at+cmgd=%d", k).c_str());
      x.WaitForAnswer(t.answerWait);
      x.EndAnswer();
      deleted = true;
      ++mismatches;
    }
  }
  ShowUnconfirmed(x, lastShown, confirmed, "Message %d not confirmed");
  x.SetConfirmedMessages(confirmed);
  x.dialog->PostSaveDone();
  return 1;
}

std::uint32_t LoadSettingsThread(std::shared_ptr<SettingsExchange> exchange) {
  SettingsExchange& x = *exchange;
  if (x.m_hPort) {
    const std::uint32_t result = SendAndShow(x, "at+cmgl=all\r", kCheckListing);
    ShowUnconfirmed(x, result, x.ListedMessages(), "Message %d not found");
  }
  x.dialog->PostSaveDone();
  return 1;
}
