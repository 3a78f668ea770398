#include "settings/settings_exchange.h"

#include <algorithm>
#include <cstring>

#include "res/resource_ids.h"

namespace {

template <std::size_t N>
void CopyText(char (&area)[N], const std::string& text) {
  std::memset(area, 0, N);
  std::memcpy(area, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

SettingsExchange::SettingsExchange(std::shared_ptr<IConfigLink> link, SettingsTiming t)
    : dialog(std::move(link)), timing(t) {}

void SettingsExchange::Send(const char* command, std::int32_t answerKind, Capture capture) {
  {
    std::lock_guard guard(lock_);
    for (platform::Event& event : g_hAnswerEvents) event.Reset();
    g_nRxFill = 0;
    g_nAnswerKind = answerKind;
    capture_ = capture;
    listed_ = 0;
    ++commandCount_;
  }
  Write(command, std::strlen(command));
}

void SettingsExchange::Write(const void* bytes, std::size_t count) {
  if (m_hPort) m_hPort->Write(bytes, count);
}

std::uint32_t SettingsExchange::WaitForAnswer(std::uint32_t milliseconds) {
  platform::Event* events[] = {&g_hAnswerEvents[0], &g_hAnswerEvents[1], &g_hAnswerEvents[2]};
  return platform::WaitForAnyEvent(events, 3, milliseconds);
}

void SettingsExchange::EndAnswer() {
  std::lock_guard guard(lock_);
  g_nRxFill = 0;
  g_nAnswerKind = kCheckNothing;
  capture_ = Capture::None;
}

void SettingsExchange::Listen() {
  std::uint32_t waiting = 0;
  if (!m_hPort || !m_hPort->BytesWaiting(&waiting) || waiting == 0) return;
  // The bytes since the command, and what to check them for, are taken under
  // the lock; the check itself may call the dialog and runs outside it.
  std::string received;
  std::int32_t answerKind;
  std::uint32_t command;
  {
    std::lock_guard guard(lock_);
    const std::size_t room = kRxBufferSize - 1 - g_nRxFill;
    const long got = m_hPort->Read(rxBuffer_ + g_nRxFill, std::min<std::size_t>(waiting, room));
    if (got <= 0) return;
    g_nRxFill += static_cast<std::size_t>(got);
    rxBuffer_[g_nRxFill] = '\0';
    received.assign(rxBuffer_, g_nRxFill);
    CaptureFrom(received);
    answerKind = g_nAnswerKind;
    command = commandCount_;
  }
  const ParsedAnswer answer = ParseAnswer(received.data(), received.size(), answerKind, *dialog);
  std::lock_guard guard(lock_);
  if (command != commandCount_) return;  // a new command has begun: this was not its answer
  if (answer.complete || g_nRxFill == kRxBufferSize - 1) g_nRxFill = 0;  // handled, or full without an answer
  if (answer.complete && answerKind == kCheckListing) listed_ = answer.listed;
  if (answer.event != kNoEvent) g_hAnswerEvents[answer.event].Set();
}

void SettingsExchange::CaptureFrom(std::string_view received) {
  std::string text;
  if (capture_ == Capture::FirmwareText && CaptureFirmwareText(received, &text)) {
    CopyText(g_szFirmwareText, text);
    capture_ = Capture::None;
  } else if (capture_ == Capture::ImeiText && CaptureImeiText(received, &text)) {
    CopyText(g_szImeiText, text);
    capture_ = Capture::None;
  }
}

std::string SettingsExchange::FirmwareText() const {
  std::lock_guard guard(lock_);
  return g_szFirmwareText;
}

std::string SettingsExchange::ImeiText() const {
  std::lock_guard guard(lock_);
  return g_szImeiText;
}

void SettingsExchange::ClearCapturedTexts() {
  std::lock_guard guard(lock_);
  CopyText(g_szFirmwareText, {});
  CopyText(g_szImeiText, {});
}

unsigned SettingsExchange::ListedMessages() const {
  std::lock_guard guard(lock_);
  return listed_;
}

unsigned SettingsExchange::ConfirmedMessages() const {
  std::lock_guard guard(lock_);
  return confirmed_;
}

void SettingsExchange::SetConfirmedMessages(unsigned messages) {
  std::lock_guard guard(lock_);
  confirmed_ = messages;
}

void ShowState(SettingsExchange& exchange, const std::string& text) {
  exchange.dialog->WithControls([&](IConfigControls& fields) { fields.SetText(IDC_EDIT_STATE, text); });
}

void ShowWaitResult(SettingsExchange& exchange, std::uint32_t result) {
  switch (result) {
    case platform::kEventSignalled + kOkEvent: ShowState(exchange, "OK"); break;
    case platform::kEventSignalled + kErrorEvent: ShowState(exchange, "ERROR"); break;
    case platform::kEventSignalled + kMismatchEvent: ShowState(exchange, "Write fail"); break;
    case platform::kWaitTimeout: ShowState(exchange, "Time Out !! Restart Setting."); break;
    default: break;
  }
}

void ShowProgress(SettingsExchange& exchange, const std::string& text) {
  exchange.dialog->WithControls([&](IConfigControls& fields) { fields.SetText(IDC_EDIT_PROCESS, text); });
}
