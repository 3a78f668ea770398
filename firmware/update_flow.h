#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "firmware/block_source.h"
#include "platform/colorref.h"
#include "platform/event.h"
#include "serial/session_log.h"

namespace firmware {

// Texts of the update as the status box shows them.
constexpr std::string_view kUpdatingText = "Updating ...\r";
constexpr std::string_view kUpdateSucceedText = "Update Succeed\r";
constexpr std::string_view kUpdateFailedText = "Update Failed, Please Check COM Port or Device\r";

// The main window's image path buffer; a longer path fails the update.
constexpr std::size_t kFirmwarePathSize = 260;
constexpr std::uint32_t kUpdateLineSpeed = 115200;

// How an update ended, for the unit's record.
struct UpdateOutcome {
  std::string port;       // the port name, as the session names it
  std::string imagePath;  // as chosen
  std::int32_t resultCode = 0;  // the transfer's (firmware/transfer_result.h): 0 or a count, or a failure code
  std::string resultText;       // the result line, with the cause of a failure where it is known
  double seconds = 0;           // from the worker's start to its result
  bool imageSent = false;       // the image passed the checks and its transfer was begun
};

// The main window as the update worker sees it. Every call may come from the
// worker thread and returns once the window has served it. The session log
// (AppendLog) takes the cause of a failure.
class IUpdateOwner : public virtual serial::ISessionLog {
 public:
  // The port of the port list's selected entry, "" when nothing is selected.
  virtual std::string SelectedPortName() = 0;
  // Appends to the status box (rich edit 1025).
  virtual void AppendStatus(const char* text, int length, platform::COLORREF colour) = 0;
  // Enables or disables buttons 1002 "Start" and 1001 "Scan COM Port".
  virtual void SetStartAndScanEnabled(bool enabled) = 0;
  // sent of total image bytes; at most a few times a second, and once at the
  // end of a completed image with sent == total.
  virtual void ShowUpdateProgress(std::int32_t sent, std::int32_t total) = 0;
  // The update has ended; called on the worker thread before Start and Scan are
  // enabled again.
  virtual void UpdateEnded(const UpdateOutcome& outcome) = 0;

 protected:
  ~IUpdateOwner() = default;
};

// Asks the tracker to start its loader: the byte "1" through OpenComPort at
// 115200, the port closed at once. Nothing happens when the port does not
// open; returns whether it did.
bool SendUpdateRequest(const char* portName);

// The cause of a failure for a transfer ended by its cancel event.
constexpr char kTransferCancelledText[] = "the transfer was cancelled";

// Sends the image through its own transfer port at 115200: 0 on success, 1 on
// any failure (port missing or busy, settings refused, no handshake, transfer
// failed). A failure whose cause is known (why the port did not open, the port
// lost) puts it in *cause, when given; *code, when given, gets the transfer's
// result code (the port's when the transfer did not begin). Once `cancel`,
// when given, is set, the transfer ends within moments, the tracker told with
// CAN CAN (see CancellableTransferPort), the cause kTransferCancelledText.
int TransferFile(const char* portName, const char* path, ITransferProgress* progress = nullptr,
                 std::string* cause = nullptr, std::int32_t* code = nullptr, platform::Event* cancel = nullptr);

// The result line of an update as the status box shows it, without its
// carriage return, followed by the cause of a failure where it is known.
std::string UpdateResultText(int result, const std::string& cause);

// The update worker: reports "Updating ...", transfers the image (a stop
// request from outside cancels it), reports the result in blue or red (and a known cause of a failure in the log, in red),
// enables Start and Scan again, and tells the owner how it ended. The path is
// the caller's own copy, taken when the worker is started. Returns 1.
std::uint32_t UpdateFirmwareThread(IUpdateOwner& owner, std::string firmwarePath);

}  // namespace firmware
