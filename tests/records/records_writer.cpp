// A station as the tool runs it, for the tests that need several processes:
// writes unit records through the recorder and the records worker, then waits
// until its outbox is empty.
// Usage: records_writer RECORDS STATION COUNT INTERVAL_MS
// Exit code 0 once the server holds every record, 3 when some still wait.
#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>

#include "records/recorder.h"
#include "records/records_service.h"

namespace {

constexpr auto kSendWait = std::chrono::seconds(60);

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  records::RecordsTarget target;
  std::string error;
  if (!records::ParseRecordsTarget(argv[1], &target, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 2;
  }
  const std::string station = argv[2];
  const int count = std::stoi(argv[3]);
  const auto interval = std::chrono::milliseconds(std::stoi(argv[4]));
  records::RecordsService service({target, std::chrono::milliseconds(200), 5},
                                  [](const records::Notice& n) { std::fprintf(stderr, "%s\n", n.text.c_str()); });
  records::Recorder recorder({station, ""}, [&](const records::UnitRecord& r) { service.Write(r); });
  for (int i = 0; i < count; ++i) {
    recorder.SessionBegun("/dev/ttyUSB0", "");
    recorder.ImeiRead(station + "-" + std::to_string(i));
    recorder.LabelCompared(station + "-" + std::to_string(i), true);
    recorder.SessionEnded(session::EndReason::User);
    std::this_thread::sleep_for(interval);
  }
  const auto deadline = std::chrono::steady_clock::now() + kSendWait;
  while (std::chrono::steady_clock::now() < deadline) {
    auto promise = std::make_shared<std::promise<records::ServiceStatus>>();
    auto status = promise->get_future();
    service.Status([promise](records::ServiceStatus s) { promise->set_value(s); });
    if (status.wait_until(deadline) != std::future_status::ready) break;
    const records::ServiceStatus s = status.get();
    if (s.unwritten == 0 && s.waiting == 0) return service.Stop(15000) ? 0 : 3;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  return 3;
}
