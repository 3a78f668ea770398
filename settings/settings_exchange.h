#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/event.h"
#include "platform/serial_port.h"
#include "settings/answer_parser.h"
#include "settings/config_link.h"

// Fixed waits and pauses of the exchange with the tracker's message store, in
// milliseconds.
struct SettingsTiming {
  std::uint32_t listenPoll = 100;     // between the listener's looks at the port
  std::uint32_t identityWait = 2000;  // for "qz+fwv" and "at+gsn" while the dialog opens
  std::uint32_t openingPause = 500;   // after each of the opening's three commands
  std::uint32_t answerWait = 5000;    // for text mode, delete, write, read and list
  std::uint32_t afterDelete = 500;
  std::uint32_t beforeText = 100;     // between the write command and the message text
  std::uint32_t beforeEnd = 1000;     // between the text and its end (Ctrl-Z)
  std::uint32_t afterWrite = 100;
  std::uint32_t afterRead = 100;      // between the read command and its wait
};

// What the configuration dialog shares with its listener and its workers:
// the borrowed port, the answer events, the receive buffer and the captured
// identity texts. The threads hold it too, so it stays valid for a thread
// that outlives the dialog, which they reach only through `dialog`.
class SettingsExchange {
 public:
  // What a command's answer is expected to show besides its result.
  enum class Capture { None, FirmwareText, ImeiText };

  explicit SettingsExchange(std::shared_ptr<IConfigLink> dialog, SettingsTiming timing = {});

  const std::shared_ptr<IConfigLink> dialog;
  const SettingsTiming timing;
  // The session's port, borrowed: set before the listener starts, never closed here.
  platform::PortHandle m_hPort;
  std::atomic<bool> m_bListening{false};
  // Set to end a Set early: it ends before its next message, which it leaves as it was.
  std::atomic<bool> stopAsked{false};
  // Auto-reset, waited for together: OK, ERROR, mismatch (see AnswerEvent).
  platform::Event g_hAnswerEvents[3];

  // Resets the answer events and empties the receive buffer, so nothing
  // received before counts as the answer; sets what the answer is checked for
  // and what it shows; writes the command.
  void Send(const char* command, std::int32_t answerKind = kCheckNothing, Capture capture = Capture::None);
  // Writes bytes that are not a command (a message's text, its end).
  void Write(const void* bytes, std::size_t count);
  // On a worker: waits for any answer event (kEventSignalled + its index, or kWaitTimeout).
  std::uint32_t WaitForAnswer(std::uint32_t milliseconds);
  // After a command's wait: empties the buffer; nothing is checked or captured any more.
  void EndAnswer();

  // One look of the listener at the port: reads what waits and handles it.
  void Listen();

  // The texts captured from the answers to "qz+fwv" and "at+gsn", empty until then.
  std::string FirmwareText() const;
  std::string ImeiText() const;
  void ClearCapturedTexts();
  // The messages the last listing held (bit k-1 for message k).
  unsigned ListedMessages() const;
  // The messages the last Set confirmed by their read-back, likewise.
  unsigned ConfirmedMessages() const;
  void SetConfirmedMessages(unsigned messages);

 private:
  static constexpr std::size_t kRxBufferSize = 4096;  // at most 4095 bytes and a zero

  void CaptureFrom(std::string_view received);

  mutable std::mutex lock_;  // guards everything below; never held during a call to the dialog
  char rxBuffer_[kRxBufferSize] = {};
  std::size_t g_nRxFill = 0;
  std::int32_t g_nAnswerKind = kCheckNothing;
  Capture capture_ = Capture::None;
  std::uint32_t commandCount_ = 0;  // tells an answer to an earlier command from a current one
  char g_szFirmwareText[64] = {};
  char g_szImeiText[16] = {};
  unsigned listed_ = 0;
  unsigned confirmed_ = 0;
};

// The State field (1071): the text of a wait's result ("OK", "ERROR", "Write
// fail", "Time Out !! Restart Setting."; any other result leaves it), or a text.
void ShowWaitResult(SettingsExchange& exchange, std::uint32_t result);
void ShowState(SettingsExchange& exchange, const std::string& text);
// The Process field (1062).
void ShowProgress(SettingsExchange& exchange, const std::string& text);
