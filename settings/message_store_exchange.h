#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/event.h"
#include "platform/serial_port.h"
#include "platform/thread.h"
#include "settings/answer_parser.h"
#include "settings/message_format.h"
#include "settings/settings_outcome.h"

namespace settings {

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

// The configuration dialog's fields in which the exchange shows what happens.
enum class ShownField { Firmware, Imei, Process, State };
// The field's label in the dialog: "Fiemware Version :", "IMEI Code :", "Process :", "State :".
const char* ShownFieldLabel(ShownField field);
// Told each text as the dialog shows it, on the thread that runs Open, Set or Load.
using ShownTexts = std::function<void(ShownField field, const std::string& text)>;

// How the opening waits: until one of the events is set, at most the time
// given; with no events, a pause. Returns as platform::WaitForAnyEvent does.
using OpeningWait =
    std::function<std::uint32_t(platform::Event* const* events, std::size_t count, std::uint32_t milliseconds)>;
// The opening's wait on a thread that serves nothing else.
std::uint32_t WaitWithoutWindow(platform::Event* const* events, std::size_t count, std::uint32_t milliseconds);

// What the opening found: the identity texts (empty when not captured) and
// the State text of choosing text mode.
struct OpeningOutcome {
  std::string firmware;
  std::string imei;
  std::string state;
  bool portLost = false;
};

// The exchange with the tracker's message store over a port that its owner
// opened and lends, with no window: the opening, Set and Load, each telling
// the texts a configuration dialog would show and returning its outcome. A
// listening thread reads the port from Open to Close and scans every read for
// the answers of the GSM module; the caller's thread writes the commands and
// waits for them.
//
// Open, Set, Load and Close run on one thread at a time (Set and Load may run
// on a worker), in that order; Close must be called, as the listener keeps
// the exchange until then. A port that is lost ends a Set or a Load at once
// with "Port lost" in State.
class MessageStoreExchange : public std::enable_shared_from_this<MessageStoreExchange> {
 public:
  // The port is borrowed: never closed here. Without one (null) the opening
  // and Load send nothing and a Set's every wait runs out, as the dialog does.
  static std::shared_ptr<MessageStoreExchange> Create(platform::PortHandle port, SettingsTiming timing = {},
                                                      ShownTexts shown = {});

  // Starts the listener, asks the tracker for its firmware version and IMEI,
  // and chooses text mode.
  OpeningOutcome Open(const OpeningWait& wait = WaitWithoutWindow);
  // Stores the values in the tracker (see SaveSettingsThread); values a Set
  // refuses are not sent.
  SettingsOutcome Set(const SettingsValues& values);
  // Reads the tracker's settings into `start` (see LoadSettingsThread).
  SettingsOutcome Load(SettingsValues start = LoadStartValues());
  // Stops the listener and waits for it to end; true when it has.
  bool Close();

  // The steps that the opening, Set and Load are made of.

  // What the answer to the command is expected to show besides its result.
  enum class Capture { None, FirmwareText, ImeiText };
  // Resets the answer events, empties the receive buffer and discards what
  // waits in the port, so nothing received before counts as the answer; sets
  // what the answer is checked for (its echo is the command without its CR)
  // and what it shows; writes the command.
  void Send(const std::string& command, ExpectedAnswer expected = {}, Capture capture = Capture::None);
  // Writes bytes that are not a command (a message's text, its end).
  void Write(const void* bytes, std::size_t count);
  // Waits for any answer event: kEventSignalled + its index, kPortLostResult, or kWaitTimeout.
  std::uint32_t WaitForAnswer(std::uint32_t milliseconds);
  // A pause that ends early, with false, when the port is lost.
  bool Pause(std::uint32_t milliseconds);
  // After a command's wait: empties the buffer; nothing is checked or captured any more.
  void EndAnswer();
  // One look of the listener at the port: reads what waits and handles it.
  void Listen();
  // The events the opening waits for: the three answer events, then the port's loss.
  static constexpr std::size_t kWaitedEvents = 4;
  platform::Event* const* WaitedEvents() { return waited_; }
  platform::Event& PortLostEvent() { return lostEvent_; }

  // The texts captured from the answers to "qz+fwv" and "at+gsn", empty until then.
  std::string FirmwareText() const;
  std::string ImeiText() const;
  void ClearCapturedTexts();
  // The last listing answered, empty when none has ended since its command.
  ParsedAnswer TakeListing();
  bool PortLost() const { return lost_; }

  // The State field: the text of a wait's result ("OK", "ERROR", "Write fail",
  // "Time Out !! Restart Setting.", "Port lost"; any other result leaves it), or a text.
  void ShowWaitResult(std::uint32_t result);
  void ShowState(const std::string& text);
  void ShowProgress(const std::string& text);
  void ShowText(ShownField field, const std::string& text);
  // The last text shown in State.
  std::string StateText() const;

  const SettingsTiming timing;
  // The session's port, borrowed.
  const platform::PortHandle m_hPort;
  std::atomic<bool> m_bListening{false};
  // Set to end a Set early: it ends before its next message, which it leaves as it was.
  std::atomic<bool> stopAsked{false};
  // Auto-reset, waited for together: OK, ERROR, mismatch (see AnswerEvent).
  platform::Event g_hAnswerEvents[3];

 private:
  MessageStoreExchange(platform::PortHandle port, SettingsTiming timing, ShownTexts shown);
  void CaptureFrom(std::string_view received);

  static constexpr std::size_t kRxBufferSize = 4096;  // at most 4095 bytes and a zero

  const ShownTexts shown_;
  // Set (manual reset) once the listener has found the port gone.
  platform::Event lostEvent_{platform::Event::Kind::ManualReset};
  platform::Event* const waited_[kWaitedEvents] = {&g_hAnswerEvents[0], &g_hAnswerEvents[1], &g_hAnswerEvents[2],
                                                   &lostEvent_};
  std::atomic<bool> lost_{false};
  platform::ThreadHandle m_hListenThread;

  mutable std::mutex lock_;  // guards everything below
  char rxBuffer_[kRxBufferSize] = {};
  std::size_t g_nRxFill = 0;
  ExpectedAnswer expected_;
  bool answerBegun_ = false;  // its marker and echo came before a full buffer was dropped
  Capture capture_ = Capture::None;
  std::uint32_t commandCount_ = 0;  // tells an answer to an earlier command from a current one
  char g_szFirmwareText[64] = {};
  char g_szImeiText[16] = {};
  ParsedAnswer listing_;
  std::string stateText_;
};

// A wait's result when the port was lost meanwhile.
constexpr std::uint32_t kPortLostResult = platform::kEventSignalled + 3;

}  // namespace settings
