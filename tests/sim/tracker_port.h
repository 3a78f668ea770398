#pragma once
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "serial/com_port.h"
#include "sim/sim_tracker.h"
#include "tests/support/port_reading.h"

// A simulated tracker and its port, opened as the tool opens one.
class TrackerPortTest : public ::testing::Test {
 protected:
  void Open(sim::TrackerOptions options = {}) {
    tracker_ = std::make_unique<sim::SimTracker>(options);
    ASSERT_TRUE(tracker_->Start());
    port_ = serial::OpenComPort(tracker_->DevicePath().c_str(), 115200);
    ASSERT_TRUE(port_);
  }
  // Writes the bytes, then returns everything read until `until` has arrived (at most 2 s).
  std::string Ask(const std::string& bytes, const std::string& until) {
    port_->Write(bytes);
    return ReadUntil(*port_, until, 2000);
  }
  std::unique_ptr<sim::SimTracker> tracker_;
  platform::PortHandle port_;
};
