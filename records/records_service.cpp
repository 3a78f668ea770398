#include "records/records_service.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>

#include "records/record_keeper.h"
#include "records/server_link.h"

namespace records {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint32_t kDestructorWaitMs = 15000;

// An answer that the server or, failing it, the station's file gives: whichever comes first.
template <typename Answer>
struct Pending {
  explicit Pending(std::function<void(Answer)> d) : done(std::move(d)) {}
  bool Claim() { return !claimed.exchange(true); }
  std::atomic<bool> claimed{false};
  const std::function<void(Answer)> done;
};

}  // namespace

struct RecordsService::Queue {
  class Worker;
  struct Job {
    std::optional<UnitRecord> record;
    std::function<void(Worker&)> task;
  };

  std::mutex lock;
  std::condition_variable wake;
  std::deque<Job> jobs;
  bool stop = false;
  std::atomic<int> unstored{0};

  void Push(Job job) {
    {
      std::lock_guard guard(lock);
      jobs.push_back(std::move(job));
    }
    wake.notify_one();
  }
};

// The worker thread's own: the keeper of the file, the server link, the
// answers that fall back to the file at their time.
class RecordsService::Queue::Worker {
 public:
  Worker(const ServiceOptions& options, const Report& report, const std::shared_ptr<Queue>& queue)
      : options_(options), queue_(queue), keeper_(options, report) {
    if (!options.target.server) return;
    link_ = std::make_unique<ServerLink>(options, report, [queue](SendBatch batch, std::vector<std::string> held) {
      queue->Push({std::nullopt, [batch = std::move(batch), held = std::move(held)](Worker& w) mutable {
                     w.keeper_.Sent(std::move(batch), held);
                     w.batchOut_ = false;
                   }});
    });
  }

  // Takes what has been queued and stores the records first (so a query
  // queued after a record sees it), then runs the other jobs; hands the
  // server the next batch whenever it has none. The stop is the last round:
  // the outbox goes to the server until it is empty or the end's wait is over.
  void Run() {
    for (;;) {
      HandOut();
      std::deque<Job> taken;
      bool stopping;
      const std::optional<Clock::time_point> due = NextWake();  // asked before the lock: it may read the file
      {
        std::unique_lock guard(queue_->lock);
        const auto ready = [this] { return !queue_->jobs.empty() || (queue_->stop && !ending_); };
        if (due) {
          queue_->wake.wait_until(guard, *due, ready);
        } else {
          queue_->wake.wait(guard, ready);
        }
        taken.swap(queue_->jobs);
        stopping = queue_->stop;
      }
      RunJobs(taken);
      FireTimers(Clock::now());
      if (!stopping) continue;
      if (!ending_) {
        ending_ = true;
        endBy_ = Clock::now() + options_.endWait;
        FireTimers(Clock::time_point::max());  // nobody waits for an answer at the end
      }
      HandOut();
      if (Drained() || Clock::now() >= endBy_) break;
    }
    if (link_) link_->End(endBy_);
    // What the link said before it ended (a batch taken, a question not answered).
    std::deque<Job> late;
    {
      std::lock_guard guard(queue_->lock);
      late.swap(queue_->jobs);
    }
    RunJobs(late);
    FireTimers(Clock::time_point::max());
    queue_->unstored = keeper_.Finish();
  }

  template <typename Answer>
  void Ask(std::chrono::milliseconds wait, ServerLink::Read read, std::shared_ptr<Answer> answer,
           std::function<void(Answer)> done, std::function<Answer(RecordKeeper&)> fromFile) {
    if (!link_) return done(fromFile(keeper_));
    auto pending = std::make_shared<Pending<Answer>>(std::move(done));
    auto fallback = [pending, fromFile](Worker& w) {
      if (pending->Claim()) pending->done(fromFile(w.keeper_));
    };
    link_->Ask(std::move(read), [pending, answer, fallback, queue = queue_](bool answered) {
      if (!answered) return queue->Push({std::nullopt, fallback});
      if (pending->Claim()) pending->done(std::move(*answer));
    });
    timers_.emplace(Clock::now() + wait, fallback);
  }

  const ServiceOptions& Options() const { return options_; }
  RecordKeeper& Keeper() { return keeper_; }
  bool HasServer() const { return link_ != nullptr; }
  bool ServerReachable() const { return link_ && link_->Reachable(); }

 private:
  void RunJobs(std::deque<Job>& jobs) {
    std::vector<UnitRecord> records;
    for (Job& job : jobs) {
      if (job.record) records.push_back(std::move(*job.record));
    }
    if (!records.empty() || keeper_.RetryDue().value_or(Clock::time_point::max()) <= Clock::now()) {
      keeper_.Store(std::move(records));
    }
    for (Job& job : jobs) {
      if (job.task) job.task(*this);
    }
  }

  void HandOut() {
    if (!link_ || batchOut_) return;
    SendBatch batch = keeper_.NextBatch();
    if (batch.records.empty()) return;
    batchOut_ = true;
    link_->Send(std::move(batch));
  }

  bool Drained() { return !link_ || (!batchOut_ && keeper_.Unwritten() == 0 && keeper_.Waiting() == 0); }

  std::optional<Clock::time_point> NextWake() const {
    std::optional<Clock::time_point> due = keeper_.RetryDue();
    if (!timers_.empty() && (!due || timers_.begin()->first < *due)) due = timers_.begin()->first;
    if (ending_ && (!due || endBy_ < *due)) due = endBy_;
    return due;
  }

  void FireTimers(Clock::time_point now) {
    while (!timers_.empty() && timers_.begin()->first <= now) {
      auto fire = std::move(timers_.begin()->second);
      timers_.erase(timers_.begin());
      fire(*this);
    }
  }

  const ServiceOptions options_;
  const std::shared_ptr<Queue> queue_;
  RecordKeeper keeper_;
  std::unique_ptr<ServerLink> link_;
  std::multimap<Clock::time_point, std::function<void(Worker&)>> timers_;
  bool batchOut_ = false;
  bool ending_ = false;
  Clock::time_point endBy_ = Clock::now();
};

RecordsService::RecordsService(ServiceOptions options, Report report) : queue_(std::make_shared<Queue>()) {
  worker_ = platform::WorkerThread::Start([queue = queue_, options = std::move(options), report = std::move(report)] {
    Queue::Worker(options, report, queue).Run();
    return 0u;
  });
}

RecordsService::~RecordsService() {
  if (!worker_->HasEnded()) Stop(kDestructorWaitMs);
}

void RecordsService::Write(UnitRecord record) { queue_->Push({std::move(record), nullptr}); }

void RecordsService::Query(RecordFilter filter, std::function<void(QueryAnswer)> done,
                           std::optional<std::chrono::milliseconds> serverWait) {
  queue_->Push({std::nullopt, [filter = std::move(filter), done = std::move(done), serverWait](Queue::Worker& w) {
                  auto answer = std::make_shared<QueryAnswer>();
                  w.Ask<QueryAnswer>(
                      serverWait.value_or(w.Options().serverAnswerWait),
                      [filter, answer](SqlStore& s, std::string* e) { return s.Query(filter, &answer->records, e); },
                      answer, done,
                      [filter, server = w.HasServer()](RecordKeeper& k) {
                        QueryAnswer fromFile = k.Query(filter);
                        fromFile.stationOnly = server;
                        return fromFile;
                      });
                }});
}

void RecordsService::LastPass(std::string imei, std::string excludeId,
                              std::function<void(std::optional<PassRecord>)> done) {
  queue_->Push({std::nullopt,
                [imei = std::move(imei), excludeId = std::move(excludeId), done = std::move(done)](Queue::Worker& w) {
                  using Answer = std::optional<PassRecord>;
                  auto answer = std::make_shared<Answer>();
                  w.Ask<Answer>(
                      w.Options().serverAnswerWait,
                      [imei, excludeId = w.Keeper().IdOf(excludeId), answer](SqlStore& s, std::string* e) {
                        return s.LastPass(imei, excludeId, answer.get(), e);
                      },
                      answer, done, [imei, excludeId](RecordKeeper& k) { return k.LastPass(imei, excludeId); });
                }});
}

void RecordsService::Status(std::function<void(ServiceStatus)> done) {
  queue_->Push({std::nullopt, [done = std::move(done)](Queue::Worker& w) {
                  done({w.Keeper().Unwritten(), w.Keeper().Waiting(), w.ServerReachable()});
                }});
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

int RecordsService::Unstored() const { return queue_->unstored; }

}  // namespace records
