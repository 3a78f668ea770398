#include "records/server_link.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>

#include "records/server_socket.h"

namespace records {
namespace {

// After the deadline has broken the connection off, how long the thread is
// given to return from its call.
constexpr std::uint32_t kBrokenOffWaitMs = 3000;

}  // namespace

struct ServerLink::State {
  struct Question {
    Read read;
    std::function<void(bool)> done;
  };

  const ServiceOptions options;
  const RecordsService::Report report;
  const Sent sent;

  std::mutex lock;
  std::condition_variable wake;
  std::optional<SendBatch> handed;
  std::deque<Question> questions;
  bool stop = false;
  std::atomic<bool> ending{false};  // no connection is made, nor a call tried again, once End is called
  std::atomic<bool> reachable{false};

  // The connection's socket, for End to break; the thread closes the
  // connection only while it holds the lock, so the number is never stale.
  std::mutex socketLock;
  int socket = -1;

  // The thread's own.
  std::unique_ptr<SqlStore> server;
  std::optional<SendBatch> current;
  Clock::time_point nextTry = Clock::now();
  bool reported = false;

  State(ServiceOptions o, RecordsService::Report r, Sent s)
      : options(std::move(o)), report(std::move(r)), sent(std::move(s)) {}

  const ServerAddress& Address() const { return *options.target.server; }

  void Failed(const std::string& text) {
    reachable = false;
    nextTry = Clock::now() + options.retryInterval;
    if (reported) return;
    reported = true;
    if (report) report({Notice::Kind::Problem, text});
  }

  void Drop() {
    std::lock_guard guard(socketLock);
    socket = -1;
    server.reset();
  }

  bool Ready() {
    if (server) return true;
    if (ending || Clock::now() < nextTry) return false;
    std::string error;
    std::unique_ptr<SqlStore> opened = SqlStore::OpenServer(Address(), options.connectTimeoutSeconds, &error);
    if (!opened) {
      Failed("Records: " + error + "; records are kept in " + options.target.localFile +
             " and sent when the server answers");
      return false;
    }
    std::lock_guard guard(socketLock);
    server = std::move(opened);
    socket = server->Socket();
    reachable = true;
    reported = false;
    return true;
  }

  // Runs op on the server connection. An old connection that broke (the
  // server restarted since) is replaced once at once before the server counts
  // as failed; a statement the server refused or cancelled (a lock held too
  // long) leaves the connection as it is.
  template <typename Op>
  bool OnServer(Op op) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      const bool fresh = !server;
      if (!Ready()) return false;
      std::string error;
      if (op(*server, &error)) {
        reachable = true;
        reported = false;
        return true;
      }
      const bool broken = server->LastFault() == StoreFault::ConnectionLost;
      if (broken) Drop();
      if (!broken || fresh) {
        Failed("Records: the records server " + Address().Describe() + " failed: " + error + "; records are kept in " +
               options.target.localFile + " and sent when it answers");
        return false;
      }
    }
    return false;
  }

  void TrySend() {
    std::vector<std::string> held;
    if (!OnServer([&](SqlStore& s, std::string* e) { return s.Write(current->records, false, e, &held); })) return;
    SendBatch done = std::move(*current);
    current.reset();
    sent(std::move(done), std::move(held));
  }

  void Run() {
    Ready();  // an address that does not answer is reported at start
    for (;;) {
      std::deque<Question> asked;
      bool stopping;
      {
        std::unique_lock guard(lock);
        const auto ready = [this] {
          return stop || handed || !questions.empty() || (current && Clock::now() >= nextTry);
        };
        if (current) {
          wake.wait_until(guard, nextTry, ready);
        } else {
          wake.wait(guard, ready);
        }
        if (handed) {
          current = std::move(handed);
          handed.reset();
        }
        asked.swap(questions);
        stopping = stop;
      }
      if (stopping) {
        for (Question& q : asked) q.done(false);
        break;
      }
      if (current && Clock::now() >= nextTry) TrySend();
      for (Question& q : asked) {
        const bool answered = OnServer(q.read);
        q.done(answered);
      }
    }
    Drop();
  }
};

ServerLink::ServerLink(const ServiceOptions& options, RecordsService::Report report, Sent sent)
    : state_(std::make_shared<State>(options, std::move(report), std::move(sent))) {
  thread_ = platform::WorkerThread::Start([state = state_] {
    state->Run();
    return 0u;
  });
}

ServerLink::~ServerLink() { End(Clock::now()); }

void ServerLink::Send(SendBatch batch) {
  {
    std::lock_guard guard(state_->lock);
    state_->handed = std::move(batch);
  }
  state_->wake.notify_one();
}

void ServerLink::Ask(Read read, std::function<void(bool)> done) {
  {
    std::lock_guard guard(state_->lock);
    state_->questions.push_back({std::move(read), std::move(done)});
  }
  state_->wake.notify_one();
}

bool ServerLink::Reachable() const { return state_->reachable; }

bool ServerLink::End(Clock::time_point deadline) {
  state_->ending = true;
  {
    std::lock_guard guard(state_->lock);
    state_->stop = true;
  }
  state_->wake.notify_one();
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (thread_->Wait(static_cast<std::uint32_t>(std::max<long long>(left, 0)))) return true;
  {
    std::lock_guard guard(state_->socketLock);
    BreakSocket(state_->socket);
  }
  return thread_->Wait(kBrokenOffWaitMs);
}

}  // namespace records
