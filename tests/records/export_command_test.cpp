// qz380test --records-export, run as a user runs it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <fstream>

#include "tests/records/csv_reader.h"
#include "tests/records/records_fixture.h"
#include "tests/records/sample_records.h"
#include "tests/support/child_process.h"

namespace {

constexpr int kRunMs = 60000;

int Export(const std::vector<std::string>& arguments, const std::string& output,
           std::vector<std::string> environment = {"TZ=UTC"}, std::vector<std::string> argv = {}) {
  argv.insert(argv.end(), {QZ_BUILD_DIR "/qz380test", "--records-export"});
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  ChildOptions options;
  options.environment = std::move(environment);
  options.outputFile = output;
  return RunChild(argv, options, kRunMs);
}

int CsvRows(const std::string& text) { return static_cast<int>(ParseCsv(text).size()) - 1; }  // after the header

// qz380test --records-export with no file it writes allowed beyond `limit`
// bytes, as on a disk that fills up: the write falls short (the signal that
// would end the program for it is ignored, so the write itself fails).
int ExportOnAFullDisk(const std::vector<std::string>& arguments, rlim_t limit, const std::string& output) {
  std::vector<std::string> argv = {QZ_BUILD_DIR "/qz380test", "--records-export"};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  const int log = open(output.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(log, STDOUT_FILENO);
    dup2(log, STDERR_FILENO);
    signal(SIGXFSZ, SIG_IGN);
    const rlimit size{limit, limit};
    setrlimit(RLIMIT_FSIZE, &size);
    execv(args[0], args.data());
    _exit(127);
  }
  close(log);
  return ChildProcess::Reap(pid, kRunMs);
}

// Writes the records into a new station file.
void WriteStationFile(const std::string& file, const std::vector<records::UnitRecord>& units) {
  std::string error;
  auto store = records::SqlStore::OpenFile(file, &error);
  ASSERT_TRUE(store) << error;
  ASSERT_TRUE(store->Write(units, false, &error)) << error;
}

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

// An export that cannot be written whole is a failure that leaves the old
// file as it was: the last buffered write that falls short as well as a
// large write that does.
TEST(ExportCommand, AFullDiskFailsTheExportAndKeepsTheOldFile) {
  TempFolder folder;
  const std::string file = folder / "records.sqlite";
  std::vector<records::UnitRecord> units;
  for (int i = 0; i < 100; ++i) units.push_back(SampleRecord(i));
  WriteStationFile(file, units);
  const struct {
    const char* legend;
    std::string out;
    std::vector<std::string> since;  // how many records: five, or all
    rlim_t limit;
  } cases[] = {
      {"CSV, five records buffered, the commit's flush falls short", "old.csv", {"--since", "2026-12-01T10:55Z"}, 4096},
      {"JSON likewise", "old.json", {"--since", "2026-12-01T10:55Z"}, 4096},
      {"CSV, every record, the write itself falls short", "old.csv", {}, 40000},
  };
  for (const auto& c : cases) {
    const std::string out = folder / c.out;
    std::ofstream(out) << "the old export";
    std::vector<std::string> args = {out, "--records", file};
    args.insert(args.end(), c.since.begin(), c.since.end());
    EXPECT_EQ(ExportOnAFullDisk(args, c.limit, folder / "run.log"), 1)
        << c.legend << ": " << ReadWholeFile(folder / "run.log");
    EXPECT_TRUE(ReadWholeFile(out) == "the old export") << c.legend;
    EXPECT_NE(ReadWholeFile(folder / "run.log").find("cannot write " + out), std::string::npos)
        << c.legend << ": " << ReadWholeFile(folder / "run.log");
    EXPECT_EQ(ReadWholeFile(folder / "run.log").find("written"), std::string::npos) << c.legend;
  }
  // Without the limit the same exports are written.
  ASSERT_EQ(Export({folder / "old.json", "--records", file, "--since", "2026-12-01T10:55Z"}, folder / "run.log"), 0);
  EXPECT_NE(ReadWholeFile(folder / "run.log").find("5 records written"), std::string::npos);
}

// The export only reads a station file: one in a folder the user may not
// write is exported, one that is not there is refused and not made.
TEST(ExportCommand, ReadsAFileItCannotWriteAndRefusesOneThatIsNotThere) {
  TempFolder folder;
  const std::string data = folder / "data";
  const std::string out = folder / "out";
  WriteStationFile(data + "/records.sqlite", {SampleRecord(1)});
  ASSERT_EQ(mkdir(out.c_str(), 0777), 0);
  ASSERT_EQ(chmod(out.c_str(), 0777), 0);
  ASSERT_EQ(chmod(folder.Path().c_str(), 0755), 0);
  ASSERT_EQ(chmod(data.c_str(), 0555), 0);
  // Root writes anywhere: the export then runs as a user who may not write there.
  std::vector<std::string> user;
  if (geteuid() == 0) user = {"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"};
  const std::string log = out + "/run.log";
  ASSERT_EQ(Export({out + "/line.csv", "--records", data + "/records.sqlite"}, log, {"TZ=UTC"}, user), 0)
      << ReadWholeFile(log);
  EXPECT_EQ(CsvRows(ReadWholeFile(out + "/line.csv")), 1);
  EXPECT_NE(ReadWholeFile(log).find("1 record written to " + out + "/line.csv"), std::string::npos)
      << ReadWholeFile(log);

  for (const std::string& missing : {data + "/none.sqlite", out + "/none.sqlite", out + "/no-folder/none.sqlite"}) {
    EXPECT_EQ(Export({out + "/none.csv", "--records", missing}, log, {"TZ=UTC"}, user), 1) << missing;
    EXPECT_NE(ReadWholeFile(log).find("there is no records file " + missing + "; nothing exported"), std::string::npos)
        << ReadWholeFile(log);
    EXPECT_FALSE(std::filesystem::exists(missing)) << missing;
    EXPECT_FALSE(std::filesystem::exists(out + "/no-folder"));
    EXPECT_FALSE(std::filesystem::exists(out + "/none.csv")) << missing;
  }
  chmod(data.c_str(), 0755);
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
