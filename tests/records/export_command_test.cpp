// qz380test --records-export, run as a user runs it.
#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tests/records/csv_reader.h"
#include "tests/records/records_fixture.h"
#include "tests/records/sample_records.h"
#include "tests/support/child_process.h"

namespace {

constexpr int kRunMs = 60000;

int Export(const std::vector<std::string>& arguments, const std::string& output,
           std::vector<std::string> environment = {"TZ=UTC"}) {
  std::vector<std::string> argv = {QZ_BUILD_DIR "/qz380test", "--records-export"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.environment = std::move(environment);
  options.outputFile = output;
  return RunChild(argv, options, kRunMs);
}

int CsvRows(const std::string& text) { return static_cast<int>(ParseCsv(text).size()) - 1; }  // after the header

TEST(ExportCommand, WritesTheFileRecordsSinceADate) {
  TempFolder folder;
  const std::string file = folder / "records.sqlite";
  {
    std::string error;
    auto store = records::SqlStore::OpenFile(file, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->Write({BareRecord("a", "354043051234567", "2026-11-30T15:00:00Z"),
                              BareRecord("b", "354043051234568", "2026-11-30T17:00:00Z"),
                              BareRecord("c", "354043051234569", "2026-12-01T10:00:00Z")},
                             false, &error))
        << error;
  }
  struct Case {
    const char* legend;
    std::vector<std::string> since;
    std::string zone;
    int rows;
  };
  const Case cases[] = {
      {"all", {}, "TZ=UTC", 3},
      {"a date: local midnight, UTC", {"--since", "2026-12-01"}, "TZ=UTC", 1},
      {"a date: local midnight eight hours east", {"--since", "2026-12-01"}, "TZ=XST-8", 2},
      {"a UTC time", {"--since", "2026-11-30T17:00:00Z"}, "TZ=XST-8", 2},
      {"a time with an offset", {"--since", "2026-12-01 01:00+08:00"}, "TZ=UTC", 2},
  };
  for (const Case& c : cases) {
    std::vector<std::string> args = {folder / "out.csv", "--records", file};
    args.insert(args.end(), c.since.begin(), c.since.end());
    ASSERT_EQ(Export(args, folder / "run.log", {c.zone}), 0) << c.legend << ": " << ReadWholeFile(folder / "run.log");
    EXPECT_EQ(CsvRows(ReadWholeFile(folder / "out.csv")), c.rows) << c.legend;
  }
  EXPECT_NE(ReadWholeFile(folder / "run.log").find("2 records written to " + folder / "out.csv"), std::string::npos);

  ASSERT_EQ(Export({folder / "out.json", "--records", file}, folder / "run.log"), 0);
  const QJsonObject json =
      QJsonDocument::fromJson(QByteArray::fromStdString(ReadWholeFile(folder / "out.json"))).object();
  const QJsonArray list = json.value(QStringLiteral("records")).toArray();
  ASSERT_EQ(list.size(), 3);
  EXPECT_EQ(list[0].toObject().value(QStringLiteral("id")).toString(), QStringLiteral("a"));  // oldest first
}

TEST(ExportCommand, ReadsTheServerAndRefusesToExportPartOfIt) {
  auto server = StartTestPostgres();
  ASSERT_TRUE(server->Ready());
  TempFolder folder;
  {
    std::string error;
    auto store = records::SqlStore::OpenServer(server->Address(), 5, &error);
    ASSERT_TRUE(store) << error;
    ASSERT_TRUE(store->Write({SampleRecord(1, "station-1"), SampleRecord(2, "station-2")}, false, &error)) << error;
  }
  const std::vector<std::string> environment = {"TZ=UTC", std::string("PGPASSWORD=") + TestPostgres::kPassword,
                                                "XDG_DATA_HOME=" + folder.Path()};
  ASSERT_EQ(Export({folder / "line.csv", "--records", server->Uri()}, folder / "run.log", environment), 0)
      << ReadWholeFile(folder / "run.log");
  EXPECT_EQ(CsvRows(ReadWholeFile(folder / "line.csv")), 2);

  // Without the server, the station's file alone is not passed off as the line's records.
  ASSERT_TRUE(server->Stop());
  EXPECT_EQ(Export({folder / "partial.csv", "--records", server->Uri()}, folder / "down.log", environment), 1);
  EXPECT_FALSE(std::filesystem::exists(folder / "partial.csv"));
  EXPECT_NE(ReadWholeFile(folder / "down.log").find("nothing exported"), std::string::npos)
      << ReadWholeFile(folder / "down.log");
}

TEST(ExportCommand, WrongOptionsExitWithTwo) {
  TempFolder folder;
  const std::vector<std::vector<std::string>> wrong = {
      {folder / "out.txt"},
      {folder / "out.csv", "--since", "yesterday"},
      {folder / "out.csv", "--records", "postgresql://qa:hunter2@h/line"},
  };
  for (const auto& args : wrong) {
    EXPECT_EQ(Export(args, folder / "run.log"), 2) << args.back();
    EXPECT_EQ(ReadWholeFile(folder / "run.log").find("hunter2"), std::string::npos);
  }
}

}  // namespace
