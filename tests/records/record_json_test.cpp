// A record handed from a line station's unit to its station as JSON.
#include <gtest/gtest.h>

#include "records/record_export.h"
#include "tests/records/sample_records.h"

namespace {

TEST(RecordJson, ReadsBackEveryItemAndList) {
  records::UnitRecord sample = SampleRecord(7);
  EXPECT_EQ(records::RecordOfJson(records::RecordJson(sample)), sample);
  sample.ttffSeconds.reset();
  sample.highestSnr.reset();
  sample.labels.clear();
  EXPECT_EQ(records::RecordOfJson(records::RecordJson(sample)), sample) << "items not known, a list empty";
}

}  // namespace
