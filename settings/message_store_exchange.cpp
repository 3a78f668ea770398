#include "settings/message_store_exchange.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "platform/tick.h"
#include "serial/com_port.h"
#include "settings/settings_threads.h"

namespace settings {

namespace {

constexpr std::uint32_t kListenerEndWaitMs = 60000;

template <std::size_t N>
void CopyText(char (&area)[N], const std::string& text) {
  std::memset(area, 0, N);
  std::memcpy(area, text.data(), std::min(text.size(), N - 1));
}

}  // namespace

const char* ShownFieldLabel(ShownField field) {
  switch (field) {
    case ShownField::Firmware: return "Fiemware Version :";
    case ShownField::Imei: return "IMEI Code :";
    case ShownField::Process: return "Process :";
    case ShownField::State: return "State :";
  }
  return "";
}

std::uint32_t WaitWithoutWindow(platform::Event* const* events, std::size_t count, std::uint32_t milliseconds) {
  if (count > 0) return platform::WaitForAnyEvent(events, count, milliseconds);
  platform::Sleep(milliseconds);
  return platform::kWaitTimeout;
}

std::shared_ptr<MessageStoreExchange> MessageStoreExchange::Create(platform::PortHandle port, SettingsTiming timing,
                                                                   ShownTexts shown) {
  return std::shared_ptr<MessageStoreExchange>(new MessageStoreExchange(std::move(port), timing, std::move(shown)));
}

MessageStoreExchange::MessageStoreExchange(platform::PortHandle port, SettingsTiming t, ShownTexts shown)
    : timing(t), m_hPort(std::move(port)), shown_(std::move(shown)) {}

OpeningOutcome MessageStoreExchange::Open(const OpeningWait& wait) {
  m_hListenThread = OpeningSequence(shared_from_this(), wait);
  return OpeningOutcome{FirmwareText(), ImeiText(), StateText(), PortLost()};
}

SettingsOutcome MessageStoreExchange::Set(const SettingsValues& values) { return SaveSettingsThread(*this, values); }

SettingsOutcome MessageStoreExchange::Load(SettingsValues start) { return LoadSettingsThread(*this, std::move(start)); }

bool MessageStoreExchange::Close() {
  m_bListening = false;
  const platform::ThreadHandle listener = std::exchange(m_hListenThread, nullptr);
  return !listener || listener->Wait(kListenerEndWaitMs);
}

void MessageStoreExchange::Send(const std::string& command, ExpectedAnswer expected, Capture capture) {
  {
    std::lock_guard guard(lock_);
    for (platform::Event& event : g_hAnswerEvents) event.Reset();
    // Bytes still on their way when this command was sent answered an earlier one.
    if (m_hPort) m_hPort->Purge(true, false);
    g_nRxFill = 0;
    answerBegun_ = false;
    expected.echo = command.substr(0, command.find('\r'));
    expected_ = std::move(expected);
    capture_ = capture;
    listing_ = {};
    ++commandCount_;
  }
  Write(command.data(), command.size());
}

void MessageStoreExchange::Write(const void* bytes, std::size_t count) {
  if (m_hPort) m_hPort->Write(bytes, count);
}

std::uint32_t MessageStoreExchange::WaitForAnswer(std::uint32_t milliseconds) {
  return platform::WaitForAnyEvent(waited_, kWaitedEvents, milliseconds);
}

bool MessageStoreExchange::Pause(std::uint32_t milliseconds) {
  return lostEvent_.Wait(milliseconds) == platform::kWaitTimeout;
}

void MessageStoreExchange::EndAnswer() {
  std::lock_guard guard(lock_);
  g_nRxFill = 0;
  answerBegun_ = false;
  expected_ = {};
  capture_ = Capture::None;
}

void MessageStoreExchange::Listen() {
  if (!m_hPort || lost_) return;
  std::uint32_t waiting = 0;
  if (m_hPort->IsLost()) {
    lost_ = true;
    lostEvent_.Set();
    return;
  }
  if (!m_hPort->BytesWaiting(&waiting) || waiting == 0) return;
  std::lock_guard guard(lock_);
  const std::size_t room = kRxBufferSize - 1 - g_nRxFill;
  const long got = m_hPort->Read(rxBuffer_ + g_nRxFill, std::min<std::size_t>(waiting, room));
  if (got <= 0) return;
  g_nRxFill += static_cast<std::size_t>(got);
  rxBuffer_[g_nRxFill] = '\0';
  const std::string_view received(rxBuffer_, g_nRxFill);
  CaptureFrom(received);
  ParsedAnswer answer = ParseAnswer(received, expected_, answerBegun_);
  const AnswerEvent event = answer.event;
  if (!answer.complete && g_nRxFill == kRxBufferSize - 1) {
    // Full without an answer: dropped, remembering whether this command's answer had begun.
    answerBegun_ = answerBegun_ || AnswerHasBegun(received, expected_);
    g_nRxFill = 0;
  }
  if (answer.complete) {
    g_nRxFill = 0;
    answerBegun_ = false;  // what comes after it is no answer to this command
  }
  if (answer.complete && expected_.check == ExpectedAnswer::Check::Listing) listing_ = std::move(answer);
  if (event != kNoEvent) g_hAnswerEvents[event].Set();
}

void MessageStoreExchange::CaptureFrom(std::string_view received) {
  std::string text;
  if (capture_ == Capture::FirmwareText && CaptureFirmwareText(received, &text)) {
    CopyText(g_szFirmwareText, text);
    capture_ = Capture::None;
  } else if (capture_ == Capture::ImeiText && CaptureImeiText(received, &text)) {
    CopyText(g_szImeiText, text);
    capture_ = Capture::None;
  }
}

std::string MessageStoreExchange::FirmwareText() const {
  std::lock_guard guard(lock_);
  return g_szFirmwareText;
}

std::string MessageStoreExchange::ImeiText() const {
  std::lock_guard guard(lock_);
  return g_szImeiText;
}

void MessageStoreExchange::ClearCapturedTexts() {
  std::lock_guard guard(lock_);
  CopyText(g_szFirmwareText, {});
  CopyText(g_szImeiText, {});
}

ParsedAnswer MessageStoreExchange::TakeListing() {
  std::lock_guard guard(lock_);
  return std::exchange(listing_, {});
}

void MessageStoreExchange::ShowText(ShownField field, const std::string& text) {
  if (shown_) shown_(field, text);
}

void MessageStoreExchange::ShowWaitResult(std::uint32_t result) {
  switch (result) {
    case platform::kEventSignalled + kOkEvent: ShowState("OK"); break;
    case platform::kEventSignalled + kErrorEvent: ShowState("ERROR"); break;
    case platform::kEventSignalled + kMismatchEvent: ShowState("Write fail"); break;
    case platform::kWaitTimeout: ShowState("Time Out !! Restart Setting."); break;
    case kPortLostResult: ShowState(serial::kPortLostText); break;
    default: break;
  }
}

void MessageStoreExchange::ShowState(const std::string& text) {
  {
    std::lock_guard guard(lock_);
    stateText_ = text;
  }
  ShowText(ShownField::State, text);
}

void MessageStoreExchange::ShowProgress(const std::string& text) { ShowText(ShownField::Process, text); }

std::string MessageStoreExchange::StateText() const {
  std::lock_guard guard(lock_);
  return stateText_;
}

}  // namespace settings
