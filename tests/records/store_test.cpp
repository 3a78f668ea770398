// The record tables on both databases, through the same store code.
#include <gtest/gtest.h>

#include "records/sql_store.h"
#include "tests/records/records_fixture.h"
#include "tests/records/sample_records.h"

namespace {

using records::RecordFilter;
using records::UnitRecord;

std::vector<UnitRecord> Query(records::SqlStore& store, const RecordFilter& filter = {}) {
  std::vector<UnitRecord> found;
  std::string error;
  EXPECT_TRUE(store.Query(filter, &found, &error)) << error;
  return found;
}

std::vector<std::string> Ids(const std::vector<UnitRecord>& records) {
  std::vector<std::string> ids;
  for (const UnitRecord& r : records) ids.push_back(r.id);
  return ids;
}

class Store : public StoreFixture {};

TEST_P(Store, KeepsEveryItemOfARecord) {
  auto store = Open();
  ASSERT_TRUE(store);
  const UnitRecord full = SampleRecord(1);
  const UnitRecord bare = BareRecord(records::NewRecordId(), "", "2026-12-01T09:00:00Z");
  // A line station's unit, with its slot, recipe, steps and exit code.
  UnitRecord line = SampleRecord(2);
  line.slot = "1-1.2";
  line.recipeName = "Line 7";
  line.recipeSha256 = std::string(64, 'e');
  line.recipeUnlocked = true;
  line.steps = {{"check", "pass", "IMEI 354043050000002", 0.4}, {"label", "fail", "no label within 30 s", 30.1}};
  line.exitCode = 1;
  std::string error;
  ASSERT_TRUE(store->Write({full, bare, line}, false, &error)) << error;
  const std::vector<UnitRecord> found = Query(*store);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0], line);  // newest first
  EXPECT_EQ(found[1], full);
  EXPECT_EQ(found[2], bare);
  EXPECT_FALSE(found[2].ttffSeconds);
  EXPECT_FALSE(found[2].highestSnr);
  EXPECT_FALSE(found[2].exitCode) << "not a station's unit";
}

TEST_P(Store, AZeroByteFromTheTrackerNeitherFailsTheRecordNorHoldsUpTheNext) {
  auto store = Open();
  ASSERT_TRUE(store);
  UnitRecord record = SampleRecord(3);
  record.moduleIdentity = std::string("SIEMENS\0X", 9);
  record.labels.back().label = std::string("35404\0", 6);
  const UnitRecord next = SampleRecord(4);
  std::string error;
  ASSERT_TRUE(store->Write({record, next}, false, &error)) << error;
  const std::vector<UnitRecord> found = Query(*store);
  ASSERT_EQ(found.size(), 2u);
  for (const UnitRecord& r : found) {
    if (r.id != record.id) continue;
    EXPECT_EQ(r.moduleIdentity, "SIEMENS\xEF\xBF\xBDX");
    EXPECT_EQ(r.labels.back().label, "35404\xEF\xBF\xBD");
  }
}

TEST_P(Store, ALaterVersionReplacesTheRecordAndItsLists) {
  auto store = Open();
  ASSERT_TRUE(store);
  UnitRecord record = SampleRecord(2);
  std::string error;
  ASSERT_TRUE(store->Write({record}, false, &error)) << error;
  record.labels.pop_back();
  record.updates.clear();
  record.verdict = records::kFail;
  record.endedAt = "2026-12-01T12:00:00Z";
  ASSERT_TRUE(store->Write({record}, false, &error)) << error;
  const std::vector<UnitRecord> found = Query(*store);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0], record);
}

TEST_P(Store, FiltersByImeiAndStartTime) {
  auto store = Open();
  ASSERT_TRUE(store);
  const std::vector<UnitRecord> units = {
      BareRecord("a", "354043051234567", "2026-12-01T08:00:00Z"),
      BareRecord("b", "354043059999999", "2026-12-01T09:00:00Z"),
      BareRecord("c", "35404305123456_", "2026-12-02T00:00:00Z"),  // a label typed with odd characters
      BareRecord("d", "354043051234567", "2026-12-03T10:00:00Z"),
  };
  std::string error;
  ASSERT_TRUE(store->Write(units, false, &error)) << error;
  struct Case {
    const char* legend;
    RecordFilter filter;
    std::vector<std::string> ids;
  };
  const Case cases[] = {
      {"everything, newest first", {}, {"d", "c", "b", "a"}},
      {"oldest first", {.newestFirst = false}, {"a", "b", "c", "d"}},
      {"IMEI part", {.imeiContains = "1234567"}, {"d", "a"}},
      {"a LIKE wildcard matches itself only", {.imeiContains = "_"}, {"c"}},
      {"a percent sign matches nothing here", {.imeiContains = "%"}, {}},
      {"from a time, inclusive", {.fromUtc = "2026-12-01T09:00:00Z"}, {"d", "c", "b"}},
      {"before a time, exclusive", {.beforeUtc = "2026-12-02T00:00:00Z"}, {"b", "a"}},
      {"one day", {.fromUtc = "2026-12-02T00:00:00Z", .beforeUtc = "2026-12-03T00:00:00Z"}, {"c"}},
      {"the latest two", {.limit = 2}, {"d", "c"}},
      {"IMEI and time", {.imeiContains = "1234567", .fromUtc = "2026-12-02T00:00:00Z"}, {"d"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Ids(Query(*store, c.filter)), c.ids) << c.legend;
}

TEST_P(Store, FindsTheLatestEarlierPassOfAnImei) {
  auto store = Open();
  ASSERT_TRUE(store);
  const std::string imei = "354043051234567";
  std::string error;
  ASSERT_TRUE(store->Write({BareRecord("old-pass", imei, "2026-11-30T10:00:00Z", records::kPass, "station-1"),
                            BareRecord("new-pass", imei, "2026-12-01T10:02:00Z", records::kPass, "station-3"),
                            BareRecord("later-fail", imei, "2026-12-02T10:00:00Z", records::kFail, "station-2"),
                            BareRecord("other-imei", "354043059999999", "2026-12-03T10:00:00Z", records::kPass)},
                           false, &error))
      << error;
  struct Case {
    const char* legend;
    std::string imei;
    std::string excludeId;
    std::optional<std::string> station;
  };
  const Case cases[] = {
      {"the latest pass, not the later fail", imei, "", "station-3"},
      {"the running session's own record does not count", imei, "new-pass", "station-1"},
      {"an IMEI with no pass", "354043050000000", "", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<records::PassRecord> pass;
    ASSERT_TRUE(store->LastPass(c.imei, c.excludeId, &pass, &error)) << error;
    ASSERT_EQ(pass.has_value(), c.station.has_value()) << c.legend;
    if (pass) {
      EXPECT_EQ(pass->station, *c.station) << c.legend;
    }
  }
  std::optional<records::PassRecord> pass;
  ASSERT_TRUE(store->LastPass(imei, "", &pass, &error));
  EXPECT_EQ(pass->at, "2026-12-01T10:02:00Z");
}

TEST_P(Store, TwoConnectionsShareTheTablesTheFirstCreated) {
  auto first = Open();
  auto second = Open();  // finds the tables made, migrates nothing
  ASSERT_TRUE(first && second);
  std::string error;
  ASSERT_TRUE(first->Write({SampleRecord(3)}, false, &error)) << error;
  ASSERT_TRUE(second->Write({SampleRecord(4)}, false, &error)) << error;
  EXPECT_EQ(Query(*first).size(), 2u);
  EXPECT_EQ(Query(*second).size(), 2u);
}

INSTANTIATE_TEST_SUITE_P(Databases, Store, testing::Values(Backend::Sqlite, Backend::Postgres), BackendName);

}  // namespace
