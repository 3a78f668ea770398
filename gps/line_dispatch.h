#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include <string>

#include "gps/gps_clock.h"
#include "gps/gps_status.h"
#include "serial/session_log.h"

namespace gps {

// Kind of GPS receiver the tracker's output has shown.
enum ReceiverType : std::int32_t {
  RECEIVER_UNKNOWN = 0,
  RECEIVER_SIRF = 1,  // a "Version:" banner was seen
  RECEIVER_MTK = 2,   // a "$PMTK" sentence was seen
};

// Counts of the tracker's "Key INT" and "Vibration" reports; touched by the
// reader thread only (it also sets them to 0 when it starts).
extern std::int32_t g_keyIntCount;
extern std::int32_t g_vibrationCount;

// The receiver's version texts, as the window shows them in boxes 1011 and 1012.
enum class ReceiverVersion { Version, Version2 };

// Where the line dispatch puts what it finds. Called on the reader thread;
// each call returns once the text has been taken.
class ILineDispatchSink : public virtual serial::ISessionLog {
 public:
  // A version banner's text, or the MediaTek firmware text (Version2).
  virtual void ReceiverVersionShown(ReceiverVersion which, const std::string& text) = 0;
  // The IMEI from the answer to "at+gsn".
  virtual void ImeiCaptured(const std::string& imei) = 0;
  // The counts of "Key INT" and "Vibration" reports after one was counted.
  virtual void ReportsCounted(std::int32_t keys, std::int32_t vibrations) = 0;
  // The receiver kind changed (it is raised only by what is received).
  virtual void ReceiverTypeChanged(std::int32_t receiverType) = 0;
  // A checksum-valid sentence was handled: the status panel needs a repaint.
  virtual void PanelChanged() = 0;

 protected:
  ~ILineDispatchSink() = default;
};

// Takes what the tracker sent: finds the banners, reports and the IMEI
// answer, cuts the text into lines, logs each line, parses the receiver's
// sentences into the GPS status and tells the sink what changed.
class LineDispatcher {
 public:
  // Told after each $GPRMC, $GPGSA or $GPGSV has been parsed, with its name
  // without the "$" ("GPRMC").
  using ParsedListener = std::function<void(std::string_view sentenceName)>;

  LineDispatcher(ILineDispatchSink& sink, SharedGpsStatus& gps, std::atomic<std::int32_t>& receiverType,
                 GpsClock clock = {});
  void SetParsedListener(ParsedListener listener) { parsed_ = std::move(listener); }

  // `buffer` holds the unfinished tail of the previous call followed by the
  // newly read bytes (`length` of them; nothing beyond is read). Returns the
  // number of bytes after the last line feed, or `length` when there is none;
  // the caller keeps those bytes in front of the next read.
  unsigned DispatchReceived(const char* buffer, unsigned length);

  // One complete line: `length` counts its characters up to the line feed,
  // without it.
  void HandleSentence(const char* line, unsigned length);

  // Asks for a repaint of the status panel.
  void RefreshPanel();

 private:
  void ShowReceiverBanners(std::string_view text);
  void CountReports(std::string_view text);
  void CaptureImei(std::string_view text);
  void ShowFirmwareText(std::string_view line);
  void SetReceiverType(std::int32_t receiverType);
  // Logs a line that is no sentence, a stored settings message's secret masked.
  void LogOther(std::string_view line);

  ILineDispatchSink& sink_;
  SharedGpsStatus& gps_;
  std::atomic<std::int32_t>& receiverType_;
  const GpsClock clock_;
  ParsedListener parsed_;
  // An IMEI answer whose digits the read ended in: they begin the next text,
  // the unfinished tail handed in again.
  bool imeiPending_ = false;
  int secretTextOf_ = 0;  // the settings message whose header came and whose text has not
};

}  // namespace gps
