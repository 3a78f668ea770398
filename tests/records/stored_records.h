#pragma once
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/sql_store.h"

// Every unit record a run left in the SQLite file.
inline std::vector<records::UnitRecord> StoredRecords(const std::string& file) {
  std::string error;
  auto store = records::SqlStore::OpenFile(file, &error);
  std::vector<records::UnitRecord> all;
  EXPECT_TRUE(store && store->Query({}, &all, &error)) << error;
  return all;
}
