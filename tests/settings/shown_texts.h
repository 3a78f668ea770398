#pragma once
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "settings/message_store_exchange.h"

// What an exchange showed, as a dialog's fields would hold it; safe to read
// while the exchange runs on other threads.
class ShownTextsRecord {
 public:
  settings::ShownTexts Observer() {
    return [this](settings::ShownField field, const std::string& text) {
      std::lock_guard guard(lock_);
      last_[field] = text;
      all_.push_back(std::string(settings::ShownFieldLabel(field)) + " " + text);
    };
  }
  // The last text shown in the field; empty when none.
  std::string Last(settings::ShownField field) const {
    std::lock_guard guard(lock_);
    const auto it = last_.find(field);
    return it != last_.end() ? it->second : std::string();
  }
  // Every text shown, in order, each after its field's label.
  std::vector<std::string> All() const {
    std::lock_guard guard(lock_);
    return all_;
  }

 private:
  mutable std::mutex lock_;
  std::map<settings::ShownField, std::string> last_;
  std::vector<std::string> all_;
};
