#include "records/records_service.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "records/record_keeper.h"

namespace records {
namespace {

constexpr std::uint32_t kDestructorWaitMs = 15000;

}  // namespace

struct RecordsService::Queue {
  struct Job {
    std::optional<UnitRecord> record;
    std::function<void(RecordKeeper&)> task;
  };

  std::mutex lock;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool stop = false;

  void Push(Job job) {
    {
      std::lock_guard guard(lock);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }

  // The worker's loop: takes what has been queued, stores the records first
  // (so a query queued after a record sees it), then runs the other jobs.
  void Run(const ServiceOptions& options, const Report& failure) {
    RecordKeeper keeper(options, failure);
    for (;;) {
      std::deque<Job> taken;
      bool stopping;
      // Asked before the lock is taken: it may read the file, and a caller
      // queueing a record must never wait for that.
      const std::optional<RecordKeeper::Clock::time_point> due = keeper.RetryDue();
      {
        std::unique_lock guard(lock);
        const auto ready = [this] { return !jobs.empty() || stop; };
        if (due) {
          wake.wait_until(guard, *due, ready);
        } else {
          wake.wait(guard, ready);
        }
        taken.swap(jobs);
        stopping = stop && taken.empty();
      }
      if (stopping) break;
      std::vector<UnitRecord> records;
      for (Job& job : taken) {
        if (job.record) records.push_back(std::move(*job.record));
      }
      keeper.Store(std::move(records));
      for (Job& job : taken) {
        if (job.task) job.task(keeper);
      }
    }
    keeper.Finish();
  }
};

RecordsService::RecordsService(ServiceOptions options, Report failure) : queue_(std::make_shared<Queue>()) {
  worker_ = platform::WorkerThread::Start([queue = queue_, options = std::move(options), failure = std::move(failure)] {
    queue->Run(options, failure);
    return 0u;
  });
}

RecordsService::~RecordsService() {
  if (!worker_->HasEnded()) Stop(kDestructorWaitMs);
}

void RecordsService::Write(UnitRecord record) { queue_->Push({std::move(record), nullptr}); }

void RecordsService::Query(RecordFilter filter, std::function<void(QueryAnswer)> done) {
  queue_->Push({std::nullopt, [filter = std::move(filter), done = std::move(done)](RecordKeeper& keeper) {
                  done(keeper.Query(filter));
                }});
}

void RecordsService::LastPass(std::string imei, std::string excludeId,
                              std::function<void(std::optional<PassRecord>)> done) {
  queue_->Push({std::nullopt, [imei = std::move(imei), excludeId = std::move(excludeId), done = std::move(done)](
                                  RecordKeeper& keeper) { done(keeper.LastPass(imei, excludeId)); }});
}

void RecordsService::Status(std::function<void(ServiceStatus)> done) {
  queue_->Push({std::nullopt, [done = std::move(done)](RecordKeeper& keeper) { done(keeper.Status()); }});
}

void RecordsService::RequestStop() {
  {
    std::lock_guard guard(queue_->lock);
    queue_->stop = true;
  }
  queue_->wake.notify_one();
}

bool RecordsService::Stop(std::uint32_t milliseconds) {
  RequestStop();
  return worker_->Wait(milliseconds);
}

}  // namespace records
