#pragma once
#include <atomic>
#include <cstdint>
#include <string>

namespace scan {

// Set while the scan dialog wants the scan to go on; its OK clears it.
extern std::atomic<bool> g_bScanRunning;

// The scan dialog as the scan thread reaches it. Every call goes to the
// dialog's user-interface thread and fails once the dialog has closed, which
// ends the scan.
class IScanPortView {
 public:
  virtual bool GetItemCount(int* count) = 0;
  virtual bool GetItemText(int index, std::string* text) = 0;
  virtual bool ReplaceItem(int index, const std::string& text) = 0;
  virtual bool SetStatusText(const std::string& text) = 0;
  virtual bool SetFoundIndex(int index) = 0;

 protected:
  ~IScanPortView() = default;
};

// Opens each listed port in turn at 115200, runs the device answer check in
// its skip mode on it, and marks its line with the outcome; the last port that
// opened (never COM1) becomes the found index. Returns 0.
std::uint32_t ScanPortsThread(IScanPortView& view);

// The list line of a port: the name, cut to fit a 64-byte line with the
// longest annotation, followed by the annotation.
std::string AnnotatedPortLine(const std::string& name, const char* annotation);

}  // namespace scan
