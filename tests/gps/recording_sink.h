#pragma once
#include <map>
#include <string>
#include <vector>

#include "gps/line_dispatch.h"

// The boxes of the main dialog that show what the line dispatch finds, by control ID.
enum DispatchBox : int {
  kBoxGpsVersion = 1011,   // the receiver's "Version:" text
  kBoxGpsVersion2 = 1012,  // its "Version2:" text and the MediaTek firmware text
  kBoxKeyCount = 1014,
  kBoxVibrationCount = 1015,
  kBoxImei = 1020,
};

// What the line dispatch tells, recorded as the main dialog would show it.
class RecordingSink : public gps::ILineDispatchSink {
 public:
  struct Log {
    std::string text;
    platform::COLORREF colour;
    friend bool operator==(const Log&, const Log&) = default;
  };
  void AppendLog(const char* text, int length, platform::COLORREF colour) override {
    logs.push_back({std::string(text, static_cast<std::size_t>(length)), colour});
  }
  void ReceiverVersionShown(gps::ReceiverVersion which, const std::string& text) override {
    boxes[which == gps::ReceiverVersion::Version ? kBoxGpsVersion : kBoxGpsVersion2] = text;
  }
  // The whole window is repainted for the IMEI box.
  void ImeiCaptured(const std::string& imei) override {
    boxes[kBoxImei] = imei;
    ++wholeRepaints;
  }
  void ReportsCounted(std::int32_t keys, std::int32_t vibrations) override {
    boxes[kBoxKeyCount] = std::to_string(keys);
    boxes[kBoxVibrationCount] = std::to_string(vibrations);
  }
  void ReceiverTypeChanged(std::int32_t receiverType) override { receiverTypes.push_back(receiverType); }
  void PanelChanged() override { ++panelRepaints; }

  std::string Box(int id) const {
    auto it = boxes.find(id);
    return it == boxes.end() ? "<unset>" : it->second;
  }

  std::vector<Log> logs;
  std::map<int, std::string> boxes;
  int wholeRepaints = 0;
  int panelRepaints = 0;
  std::vector<std::int32_t> receiverTypes;  // as each change was told
};
