#pragma once
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <system_error>

// A folder of the test's own in the system's temporary folder, removed with
// everything in it when it goes.
class TempFolder {
 public:
  explicit TempFolder(const std::string& prefix = "qz-test-") {
    std::random_device random;
    std::mt19937_64 numbers(random() ^ static_cast<unsigned long long>(
                                           std::chrono::steady_clock::now().time_since_epoch().count()));
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const auto candidate = std::filesystem::temp_directory_path() / (prefix + std::to_string(numbers()));
      std::error_code error;
      if (std::filesystem::create_directory(candidate, error)) path_ = candidate.generic_string();
    }
  }
  ~TempFolder() {
    std::error_code error;
    if (!path_.empty()) std::filesystem::remove_all(path_, error);
  }
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  // Empty when no folder could be made.
  const std::string& Path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};
