#include "tests/session/recorded_session.h"

#include <future>

#include "tests/support/qt_test_env.h"

void RecordedSessionTest::TearDown() {
  SessionTest::TearDown();
  if (!records_.service) return;
  records_.service->RequestStop();
  EXPECT_TRUE(TestUiCalls().WaitServing(*records_.service->Worker(), 15000));
  records_ = {};
}

void RecordedSessionTest::OpenRecorded(sim::TrackerOptions options, const std::string& records) {
  Open(std::move(options));
  cli::CommandLine command;
  app::RecordsOptions recordsOptions;
  std::string error;
  ASSERT_TRUE(cli::ParseCommandLine({"--records", records.empty() ? folder_ / "records.sqlite" : records, "--station",
                                "bench-1", "--operator", "Ann"},
                               &command, &error) &&
              app::ReadRecordsOptions(command, &recordsOptions, &error))
      << error;
  records_ = app::StartUnitRecords(recordsOptions, app::WindowRecordsReport(dialog_->Link()));
  dialog_->SetRecords(records_);
}

std::vector<records::UnitRecord> RecordedSessionTest::Stored() {
  auto promise = std::make_shared<std::promise<records::QueryAnswer>>();
  std::future<records::QueryAnswer> answer = promise->get_future();
  records_.service->Query({}, [promise](records::QueryAnswer a) { promise->set_value(std::move(a)); });
  const bool answered =
      WaitUntil([&] { return answer.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 30000);
  EXPECT_TRUE(answered) << "the records worker answers";
  if (!answered) return {};
  const records::QueryAnswer got = answer.get();
  EXPECT_EQ(got.error, "");
  return got.records;
}

records::UnitRecord RecordedSessionTest::Only() {
  const std::vector<records::UnitRecord> all = Stored();
  EXPECT_EQ(all.size(), 1u);
  return all.empty() ? records::UnitRecord{} : all.front();
}
