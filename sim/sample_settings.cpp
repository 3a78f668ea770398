#include "sim/sample_settings.h"

namespace sim {

std::vector<StoredMessage> SampleSettingsMessages() {
  // 1: report and motion settings, time zone +8, mode 22 (SMS/GPRS period), SMS+GPRS, echo off;
  // 2: the seven telephone numbers; 3: GPRS port, APN, user, password, two DNS; 4: the server.
  const char* const texts[] = {
      "1,5,60,120,1,120,600,10,Bench QZ381,+8.00,22,60,0,0,20,3,1,\r",
      "+15550100001,+15550100002,+15550100003,+15550100004,+15550100005,+15550100006,+15550100007,\r",
      "6000,internet.example,tracker,samplepw,8.8.8.8,8.8.4.4,\r",
      "203.0.113.10,\r",
  };
  std::vector<StoredMessage> messages;
  for (int k = 1; k <= 4; ++k) {
    messages.push_back({.index = k, .address = "+" + std::to_string(k), .text = texts[k - 1]});
  }
  return messages;
}

}  // namespace sim
