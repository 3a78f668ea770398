#include "records/headless_export.h"

#include <cstdio>
#include <future>

#include "records/record_export.h"
#include "records/records_service.h"

namespace records {
namespace {

// A query waits for a server's connection time-out and then reads the file.
constexpr auto kQueryWait = std::chrono::seconds(60);
constexpr std::uint32_t kStopWaitMs = 15000;

}  // namespace

int RunRecordsExport(const ExportRequest& request) {
  RecordsService service({request.target}, [](const Notice& notice) {
    if (!notice.text.empty()) std::fprintf(stderr, "%s\n", notice.text.c_str());
  });
  RecordFilter filter;
  filter.fromUtc = request.sinceUtc;
  filter.newestFirst = false;
  auto promise = std::make_shared<std::promise<QueryAnswer>>();
  std::future<QueryAnswer> answered = promise->get_future();
  service.Query(
      filter, [promise](QueryAnswer answer) { promise->set_value(std::move(answer)); }, std::chrono::seconds(30));
  if (answered.wait_for(kQueryWait) != std::future_status::ready) {
    std::fprintf(stderr, "qz380test: the records did not answer in time; nothing exported\n");
    return 1;
  }
  const QueryAnswer answer = answered.get();
  service.Stop(kStopWaitMs);
  if (!answer.error.empty()) {
    std::fprintf(stderr, "qz380test: %s; nothing exported\n", answer.error.c_str());
    return 1;
  }
  if (answer.stationOnly) {
    std::fprintf(stderr,
                 "qz380test: the records server could not be read; nothing exported (this station's records alone "
                 "are exported with --records %s)\n",
                 request.target.localFile.c_str());
    return 1;
  }
  std::string error;
  if (!WriteExport(request.file, answer.records, &error)) {
    std::fprintf(stderr, "qz380test: %s\n", error.c_str());
    return 1;
  }
  std::printf("%zu records written to %s\n", answer.records.size(), request.file.c_str());
  return 0;
}

}  // namespace records
