#pragma once
#include <atomic>
#include <cstdint>
#include <functional>
#include <string_view>

#include "gps/gps_clock.h"
#include "gps/gps_dialog.h"
#include "gps/gps_status.h"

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

// Takes what the tracker sent: finds the banners, reports and the IMEI
// answer, cuts the text into lines, logs each line, parses the receiver's
// sentences into the GPS status and asks the dialog for repaints.
class LineDispatcher {
 public:
  // Told after each $GPRMC, $GPGSA or $GPGSV has been parsed, with its name
  // without the "$" ("GPRMC").
  using ParsedListener = std::function<void(std::string_view sentenceName)>;

  LineDispatcher(IGpsDialog& dialog, SharedGpsStatus& gps, std::atomic<std::int32_t>& receiverType,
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

  // Asks for a repaint of the status panel only; nothing before its first paint.
  void RefreshPanel();

 private:
  void ShowReceiverBanners(std::string_view text);
  void CountReports(std::string_view text);
  void CaptureImei(std::string_view text);
  void ShowFirmwareText(std::string_view line);
  void SetBox(int controlId, const std::string& text);
  // Logs a line that is no sentence, a stored settings message's secret masked.
  void LogOther(std::string_view line);

  IGpsDialog& dialog_;
  SharedGpsStatus& gps_;
  std::atomic<std::int32_t>& receiverType_;
  const GpsClock clock_;
  ParsedListener parsed_;
  int secretTextOf_ = 0;  // the settings message whose header came and whose text has not
};
