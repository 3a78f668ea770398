// Test entry for tests without windows. The process ends as the program's
// does (platform::EndProgram): on Windows without the exit code of the
// runtime and DLLs, which under wine now and then crashed a test program
// after its tests had passed.
#include <gtest/gtest.h>

#include "platform/program_start.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return platform::EndProgram(RUN_ALL_TESTS());
}
