// Unit records through the tool's own recorder and records worker, to a
// SQLite file and to a PostgreSQL server of the benchmark's own: records per
// second, and the longest a session's call waits. Run by bench/records.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "records/recorder.h"
#include "records/records_service.h"
#include "tests/support/postgres_server.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Result {
  double recordsPerSecond = 0;
  double worstWriteMs = 0;  // the call that hands a finished record over
  double writeP999Ms = 0;   // 99.9 % of those took no longer
  double worstCallMs = 0;   // any call a session makes
  int callsOver5Ms = 0;
  bool complete = false;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

bool AllStored(records::RecordsService& service, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    auto promise = std::make_shared<std::promise<records::ServiceStatus>>();
    auto status = promise->get_future();
    service.Status([promise](records::ServiceStatus s) { promise->set_value(s); });
    if (status.wait_until(deadline) != std::future_status::ready) return false;
    const records::ServiceStatus s = status.get();
    if (s.unwritten == 0 && s.waiting == 0) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return false;
}

// A session as the tool reports it, each call timed; its end writes the record.
Result Run(const records::RecordsTarget& target, int count) {
  records::RecordsService service({target},
                                  [](const records::Notice& n) { std::fprintf(stderr, "%s\n", n.text.c_str()); });
  records::Recorder recorder({"bench-station", "bench"}, [&](const records::UnitRecord& r) { service.Write(r); });
  Result result;
  std::vector<double> writes;
  writes.reserve(static_cast<std::size_t>(count));
  auto timed = [&](auto call, std::vector<double>* kept) {
    const Clock::time_point start = Clock::now();
    call();
    const double ms = Ms(Clock::now() - start);
    result.worstCallMs = std::max(result.worstCallMs, ms);
    if (ms > 5) ++result.callsOver5Ms;
    if (kept != nullptr) kept->push_back(ms);
  };
  const Clock::time_point start = Clock::now();
  for (int i = 0; i < count; ++i) {
    const std::string imei = std::to_string(354043050000000LL + i);
    timed([&] { recorder.SessionBegun("/dev/ttyUSB0", "usb-Prolific_USB-Serial_Controller-if00-port0"); }, nullptr);
    timed([&] { recorder.ImeiRead(imei); }, nullptr);
    timed([&] { recorder.IdentitySeen(records::IdentityText::Firmware, "FW:QZ381 V2.05 261001"); }, nullptr);
    timed([&] { recorder.ReceiverSeen(records::ReceiverKind::MediaTek); }, nullptr);
    timed([&] { recorder.LabelCompared(imei, true); }, nullptr);
    timed([&] { recorder.FixObserved({32, records::FixKind::ThreeD, 8, 44}); }, nullptr);
    timed([&] { recorder.ColdStarted(); }, nullptr);
    timed([&] { recorder.ReportCounts(1, 1); }, nullptr);
    timed([&] { recorder.SessionEnded(session::EndReason::User); }, &writes);
  }
  result.complete = AllStored(service, Clock::now() + std::chrono::minutes(10));
  result.recordsPerSecond = count / std::chrono::duration<double>(Clock::now() - start).count();
  service.Stop(60000);
  std::sort(writes.begin(), writes.end());
  result.worstWriteMs = writes.back();
  result.writeP999Ms = writes[writes.size() * 999 / 1000];
  return result;
}

void Print(const char* name, const Result& r) {
  std::printf("%-10s %10.0f %14.3f %14.3f %14.3f %12d %s\n", name, r.recordsPerSecond, r.worstWriteMs, r.writeP999Ms,
              r.worstCallMs, r.callsOver5Ms, r.complete ? "" : "(not all stored)");
}

}  // namespace

int main(int argc, char** argv) {
  const int count = argc > 1 ? std::atoi(argv[1]) : 10000;
  char folder[] = "/tmp/qz-records-bench-XXXXXX";
  if (mkdtemp(folder) == nullptr) return 1;
  std::printf("%d records, each a session of 9 calls\n%-10s %10s %14s %14s %14s %12s\n", count, "store", "records/s",
              "worst write ms", "write p99.9 ms", "worst call ms", "calls > 5 ms");
  const Result sqlite = Run({std::string(folder) + "/records.sqlite", std::nullopt}, count);
  Print("SQLite", sqlite);

  TestPostgres server;
  if (!server.Ready() || !server.Start()) {
    std::fprintf(stderr, "no PostgreSQL server: %s %s\n", server.Error().c_str(), server.Log().c_str());
    std::filesystem::remove_all(folder);
    return 1;
  }
  setenv("PGPASSWORD", TestPostgres::kPassword, 1);
  const Result postgres = Run({std::string(folder) + "/outbox.sqlite", server.Address()}, count);
  Print("PostgreSQL", postgres);
  std::filesystem::remove_all(folder);
  return sqlite.complete && postgres.complete ? 0 : 1;
}
