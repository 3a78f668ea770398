#pragma once
#include <string>
#include <vector>

#include "app/unit_records.h"
#include "records/unit_record.h"
#include "tests/records/records_fixture.h"
#include "tests/session/session_fixture.h"

// A session test whose main dialog keeps unit records, as the program's does,
// in a SQLite file of the test's own (station "bench-1", operator "Ann"),
// and shows what they tell as the program's window does.
class RecordedSessionTest : public SessionTest {
 protected:
  void TearDown() override;

  // Opens as SessionTest does, then gives the dialog its records; `records`
  // is the --records value (default: the test's file).
  void OpenRecorded(sim::TrackerOptions options = {}, const std::string& records = "");
  // Every record stored, newest first, read through the worker while the
  // dialog's calls are served.
  std::vector<records::UnitRecord> Stored();
  // The only record stored (a failure when there are others).
  records::UnitRecord Only();

  TempFolder folder_;
  app::UnitRecords records_;
};
