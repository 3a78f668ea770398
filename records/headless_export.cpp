#include "records/headless_export.h"

#include <cstdio>
#include <future>

#include "records/record_export.h"
#include "records/records_service.h"

namespace records {
namespace {

// A server has this long to answer the export's query; the station's file
// alone is then no export of the line's records.
constexpr auto kServerWait = std::chrono::seconds(30);
constexpr auto kAnswerWait = std::chrono::seconds(60);
constexpr std::uint32_t kStopWaitMs = 15000;

// The records from the server, through the records' worker, which sends the
// station's outbox meanwhile as any run does. False, with the reason said,
// when they cannot all be read.
bool FromServer(const ExportRequest& request, const RecordFilter& filter, QueryAnswer* answer) {
  RecordsService service({request.target}, [](const Notice& notice) {
    if (!notice.text.empty()) std::fprintf(stderr, "%s\n", notice.text.c_str());
  });
  auto promise = std::make_shared<std::promise<QueryAnswer>>();
  std::future<QueryAnswer> answered = promise->get_future();
  service.Query(
      filter, [promise](QueryAnswer a) { promise->set_value(std::move(a)); }, kServerWait);
  if (answered.wait_for(kAnswerWait) != std::future_status::ready) {
    std::fprintf(stderr, "qz380test: the records did not answer in time; nothing exported\n");
    return false;
  }
  *answer = answered.get();
  service.Stop(kStopWaitMs);
  if (!answer->error.empty()) {
    std::fprintf(stderr, "qz380test: %s; nothing exported\n", answer->error.c_str());
    return false;
  }
  if (answer->stationOnly) {
    std::fprintf(stderr,
                 "qz380test: the records server could not be read; nothing exported (this station's records alone "
                 "are exported with --records %s)\n",
                 request.target.localFile.c_str());
    return false;
  }
  return true;
}

// The records of a file, read as it is: nothing is created, migrated or
// written, so a file in a folder the user may only read is exported too.
bool FromFile(const std::string& file, const RecordFilter& filter, QueryAnswer* answer) {
  std::string error;
  const std::unique_ptr<SqlStore> store = SqlStore::OpenFileToRead(file, &error);
  if (store && store->Query(filter, &answer->records, &error)) return true;
  std::fprintf(stderr, "qz380test: %s; nothing exported\n", error.c_str());
  return false;
}

}  // namespace

int RunRecordsExport(const ExportRequest& request) {
  RecordFilter filter;
  filter.fromUtc = request.sinceUtc;
  filter.newestFirst = false;
  QueryAnswer answer;
  if (request.target.server ? !FromServer(request, filter, &answer)
                            : !FromFile(request.target.localFile, filter, &answer)) {
    return 1;
  }
  std::string error;
  if (!WriteExport(request.file, answer.records, &error)) {
    std::fprintf(stderr, "qz380test: %s\n", error.c_str());
    return 1;
  }
  const std::size_t n = answer.records.size();
  std::printf("%zu %s written to %s\n", n, n == 1 ? "record" : "records", request.file.c_str());
  return 0;
}

}  // namespace records
