#pragma once
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <future>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "records/records_service.h"
#include "records/sql_store.h"
#include "tests/support/postgres_server.h"
#include "tests/support/temp_folder.h"

enum class Backend { Sqlite, Postgres };

inline std::string BackendName(const testing::TestParamInfo<Backend>& info) {
  return info.param == Backend::Sqlite ? "Sqlite" : "Postgres";
}

// The test's own PostgreSQL server, started, with the password where libpq looks for it.
inline std::unique_ptr<TestPostgres> StartTestPostgres() {
  auto server = std::make_unique<TestPostgres>();
  EXPECT_TRUE(server->Ready()) << server->Error();
  EXPECT_TRUE(server->Start()) << server->Log();
  setenv("PGPASSWORD", TestPostgres::kPassword, 1);
  return server;
}

// The ways a server stops answering that the tests go through, each begun and
// ended: a table another session holds locked, and the server's processes
// stopped (it takes connections and statements, and answers none). The
// tables are made first, to be locked.
class ServerStalls {
 public:
  struct Stall {
    const char* legend;
    std::function<void()> begin;
    std::function<void()> end;
  };

  explicit ServerStalls(TestPostgres& server) {
    std::string error;
    EXPECT_TRUE(records::SqlStore::OpenServer(server.Address(), 5, &error)) << error;
    stalls_ = {{"the units table locked by another session",
                [this, &server] {
                  lock_ = std::make_unique<TableLock>(server, "units");
                  ASSERT_TRUE(lock_->Held()) << lock_->Error();
                },
                [this] { lock_.reset(); }},
               {"the server's processes stopped", [&server] { ASSERT_TRUE(server.Pause()); },
                [&server] { ASSERT_TRUE(server.Resume()); }}};
  }
  ServerStalls(const ServerStalls&) = delete;
  ServerStalls& operator=(const ServerStalls&) = delete;

  const std::vector<Stall>& All() const { return stalls_; }

 private:
  std::unique_ptr<TableLock> lock_;
  std::vector<Stall> stalls_;
};

// A store on either database: a file in a temporary folder or the test's server.
class StoreFixture : public testing::TestWithParam<Backend> {
 protected:
  void SetUp() override {
    if (GetParam() == Backend::Postgres) server_ = StartTestPostgres();
  }

  std::unique_ptr<records::SqlStore> TryOpen(std::string* error) {
    return GetParam() == Backend::Sqlite ? records::SqlStore::OpenFile(folder_ / "records.sqlite", error)
                                         : records::SqlStore::OpenServer(server_->Address(), 5, error);
  }
  std::unique_ptr<records::SqlStore> Open() {
    std::string error;
    auto store = TryOpen(&error);
    EXPECT_TRUE(store) << error;
    return store;
  }

  TempFolder folder_;
  std::unique_ptr<TestPostgres> server_;
};

// Waits, at most `milliseconds`, until the service's status satisfies the condition; the last status.
template <typename Condition>
records::ServiceStatus WaitForStatus(records::RecordsService& service, Condition condition, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  records::ServiceStatus status;
  do {
    auto promise = std::make_shared<std::promise<records::ServiceStatus>>();
    auto answer = promise->get_future();
    service.Status([promise](records::ServiceStatus s) { promise->set_value(s); });
    if (answer.wait_until(deadline) != std::future_status::ready) break;
    status = answer.get();
    if (condition(status)) return status;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < deadline);
  return status;
}

// The service's answer to a query, waited for at most 30 s.
inline records::QueryAnswer QueryService(records::RecordsService& service, const records::RecordFilter& filter = {}) {
  auto promise = std::make_shared<std::promise<records::QueryAnswer>>();
  auto answer = promise->get_future();
  service.Query(filter, [promise](records::QueryAnswer a) { promise->set_value(std::move(a)); });
  if (answer.wait_for(std::chrono::seconds(30)) != std::future_status::ready) {
    records::QueryAnswer none;
    none.error = "no answer in 30 s";
    return none;
  }
  return answer.get();
}
