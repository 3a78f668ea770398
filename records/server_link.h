#pragma once
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/thread.h"
#include "records/record_keeper.h"
#include "records/records_service.h"
#include "records/sql_store.h"

namespace records {

// The records server as the records' worker reaches it: a thread with a
// connection of its own, so that a server that stalls holds up its own calls
// only, never the station's file. It sends the batch it is handed, trying
// again after the retry interval until the server takes it, and runs the
// reads it is asked for; it answers through callbacks on its thread. A call
// that waits on a silent server when the link must end is broken off.
class ServerLink {
 public:
  using Clock = std::chrono::steady_clock;
  // The server has taken the batch, but for the records whose ids another station holds there.
  using Sent = std::function<void(SendBatch batch, std::vector<std::string> heldElsewhere)>;
  using Read = std::function<bool(SqlStore& server, std::string* error)>;

  ServerLink(const ServiceOptions& options, RecordsService::Report report, Sent sent);
  // Ends the thread as End(now) does.
  ~ServerLink();
  ServerLink(const ServerLink&) = delete;
  ServerLink& operator=(const ServerLink&) = delete;

  // Hands over a batch; one at a time, the next once `sent` has come.
  void Send(SendBatch batch);
  // Runs `read` on the server, then done(true); done(false) when the server
  // failed or cannot be asked now (it failed and its retry is not yet due).
  void Ask(Read read, std::function<void(bool answered)> done);
  bool Reachable() const;
  // Ends the thread once its call has returned; a call still waiting for the
  // server at `deadline` is broken off. Waits a bounded time; true once ended.
  bool End(Clock::time_point deadline);

 private:
  struct State;
  const std::shared_ptr<State> state_;
  platform::ThreadHandle thread_;
};

}  // namespace records
