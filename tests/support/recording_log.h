#pragma once
#include <mutex>
#include <string>
#include <vector>

#include "serial/session_log.h"

// A session log that keeps every append, for tests.
class RecordingLog : public serial::ISessionLog {
 public:
  struct Entry {
    std::string text;
    platform::COLORREF colour;
  };
  void AppendLog(const char* text, int length, platform::COLORREF colour) override {
    if (text == nullptr) return;
    std::lock_guard guard(lock_);
    entries_.push_back({std::string(text, static_cast<std::size_t>(length)), colour});
  }
  std::vector<Entry> Entries() const {
    std::lock_guard guard(lock_);
    return entries_;
  }

 private:
  mutable std::mutex lock_;
  std::vector<Entry> entries_;
};
