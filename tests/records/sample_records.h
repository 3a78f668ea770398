#pragma once
#include <cstdio>
#include <string>

#include "records/recorder.h"
#include "records/unit_record.h"

// A record with every item set and two of each list, the station's n-th unit.
inline records::UnitRecord SampleRecord(int n, const std::string& station = "station-3") {
  records::UnitRecord r;
  char imei[16];
  std::snprintf(imei, sizeof imei, "35404305%07d", n);
  r.id = records::NewRecordId();
  r.startedAt = "2026-12-01T10:" + std::string(n % 60 < 10 ? "0" : "") + std::to_string(n % 60) + ":00Z";
  r.endedAt = "2026-12-01T11:00:00Z";
  r.endReason = records::kEndStop;
  r.station = station;
  r.operatorName = "Zoë";  // not ASCII
  r.port = "/dev/ttyUSB0";
  r.portById = "usb-Prolific_Technology_Inc._USB-Serial_Controller-if00-port0";
  r.imei = imei;
  r.labels = {{"2026-12-01T10:01:00Z", "A\"B,C", false}, {"2026-12-01T10:02:00Z", imei, true}};
  r.moduleIdentity = "SIEMENS\r\nTC35";
  r.firmwareVersion = "FW:QZ381 V2.05 261001";
  r.gpsVersion = "GSW3.2.4";
  r.gpsVersion2 = "AXN_1.30";
  r.receiverKind = "MediaTek";
  r.ttffSeconds = 35;
  r.bestFix = records::kFix3D;
  r.satellitesUsed = 7;
  r.highestSnr = 42;
  r.keyCount = 2;
  r.vibrationCount = 1;
  r.coldStarts = {"2026-12-01T10:03:00Z", "2026-12-01T10:04:00Z"};
  r.updates = {
      {"2026-12-01T10:05:00Z", "/srv/fw/old.bin", 262144, std::string(64, 'b'), -200, "Update Failed", 3.25},
      {"2026-12-01T10:06:00Z", "/srv/fw/qz381 v2.bin", 5000000000LL, std::string(64, 'c'), 0, "Update Succeed", 23.5}};
  r.settings = {
      {"2026-12-01T10:07:00Z", records::kSettingsLoad, true, "OK", {"1,3,30,\r", ",,,\r", "80,apn,u,***,,,\r", ",\r"}},
      {"2026-12-01T10:08:00Z",
       records::kSettingsSet,
       true,
       "OK",
       {"2,3,30,\r", "5551234,,,\r", "80,apn,u,***,,,\r", "h,\r"}}};
  r.verdict = records::kPass;
  return r;
}

// A record with the least: no lists, and neither time to first fix nor SNR known.
inline records::UnitRecord BareRecord(const std::string& id, const std::string& imei, const std::string& startedAt,
                                      const char* verdict = records::kFail, const std::string& station = "station-3") {
  records::UnitRecord r;
  r.id = id;
  r.imei = imei;
  r.startedAt = startedAt;
  r.station = station;
  r.verdict = verdict;
  return r;
}
