#include "firmware/update_flow.h"

#include <memory>
#include <new>
#include <optional>

#include "firmware/cancellable_port.h"
#include "firmware/com_transfer_port.h"
#include "firmware/send_file.h"
#include "firmware/transfer_result.h"
#include "platform/stop_requests.h"
#include "platform/tick.h"
#include "serial/com_port.h"

namespace firmware {

namespace {

constexpr std::uint32_t kProgressIntervalMs = 250;

// Passes the sender's progress to the window at most every kProgressIntervalMs,
// but always the first and the final report.
class OwnerProgress : public ITransferProgress {
 public:
  explicit OwnerProgress(IUpdateOwner& owner) : owner_(owner) {}
  void OnProgress(std::int32_t sent, std::int32_t total) override {
    const std::uint32_t now = platform::GetTickCount();
    if (shown_ && sent != total && now - lastShown_ < kProgressIntervalMs) return;
    owner_.ShowUpdateProgress(sent, total);
    shown_ = true;
    lastShown_ = now;
  }

 private:
  IUpdateOwner& owner_;
  bool shown_ = false;
  std::uint32_t lastShown_ = 0;
};

void Append(IUpdateOwner& owner, std::string_view text, platform::COLORREF colour) {
  owner.AppendStatus(text.data(), static_cast<int>(text.size()), colour);
}

// Why the path does not fit the window's buffer as a C string; empty when it does.
std::string PathBufferMisfit(const std::string& path) {
  if (path.find('\0') != std::string::npos) return "the image's path holds a zero byte";
  if (path.size() >= kFirmwarePathSize) return "the image's path is longer than 259 bytes";
  return {};
}

}  // namespace

bool SendUpdateRequest(const char* portName) {
  platform::PortHandle port = serial::OpenComPort(portName, kUpdateLineSpeed);
  if (!port) return false;
  port->Write("1", 1);
  port->Close();
  return true;
}

int TransferFile(const char* portName, const char* path, ITransferProgress* progress, std::string* cause,
                 std::int32_t* code, platform::Event* cancel) {
  std::string ignoredCause;
  std::int32_t ignoredCode;
  if (cause == nullptr) cause = &ignoredCause;
  if (code == nullptr) code = &ignoredCode;
  *code = ERR_PORT;
  std::unique_ptr<CComTransferPort> port(new (std::nothrow) CComTransferPort);
  if (!port) return 1;
  if ((*code = port->Open(portName)) != 0) {
    *cause = port->WhyNotOpened();
    return 1;
  }
  if ((*code = port->Configure(kUpdateLineSpeed)) != 0) {
    port->Close();
    return 1;
  }
  std::optional<CancellableTransferPort> cancellable;
  if (cancel != nullptr) cancellable.emplace(*port, *cancel);
  CTransferPort* const through = cancellable ? static_cast<CTransferPort*>(&*cancellable) : port.get();
  const int result = SendFile(through, path, progress, code);
  port->Close();
  if (result == 0) return 0;
  if (cancellable && cancellable->Cancelled()) {
    *cause = kTransferCancelledText;
  } else if (port->IsLost()) {
    *cause = serial::kPortLostText;
  }
  return 1;
}

std::string UpdateResultText(int result, const std::string& cause) {
  const std::string_view line = result == 0 ? kUpdateSucceedText : kUpdateFailedText;
  std::string text(line.substr(0, line.size() - 1));
  if (result != 0 && !cause.empty()) text += " (" + cause + ")";
  return text;
}

std::uint32_t UpdateFirmwareThread(IUpdateOwner& owner, std::string firmwarePath) {
  const std::uint32_t started = platform::GetTickCount();
  const std::string portName = owner.SelectedPortName();
  Append(owner, kUpdatingText, platform::kBlue);
  OwnerProgress progress(owner);
  // An image that cannot be sent was never announced to the tracker (OnUpdateFirmware): say why.
  std::string cause = PathBufferMisfit(firmwarePath);
  std::int32_t code = ERR_SOURCE;
  const bool sendable = cause.empty() && ImageCanBeSent(firmwarePath.c_str(), &cause);
  // A stop request from outside (SIGTERM, the console closed) cancels the
  // transfer, as in a run without a window; closing the window does not.
  const int result =
      sendable ? TransferFile(portName.c_str(), firmwarePath.c_str(), &progress, &cause, &code, &platform::StopRequested())
               : 1;
  const UpdateOutcome outcome{
      portName, firmwarePath, code, UpdateResultText(result, cause), (platform::GetTickCount() - started) / 1000.0,
      sendable};
  if (result == 0) {
    Append(owner, kUpdateSucceedText, platform::kBlue);
  } else {
    Append(owner, kUpdateFailedText, platform::kRed);
    if (!cause.empty()) {
      cause += '\r';
      owner.AppendLog(cause.c_str(), static_cast<int>(cause.size()), platform::kRed);
    }
  }
  // Told before Start is enabled again, so the update joins its unit's record
  // and not that of a session begun after it.
  owner.UpdateEnded(outcome);
  owner.SetStartAndScanEnabled(true);
  return 1;
}

}  // namespace firmware
