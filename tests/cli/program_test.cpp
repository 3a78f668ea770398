// The program as a build without the window and the unit records runs it.
#include "cli/program.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace {

struct Ran {
  int code;
  std::string errors;
};

Ran RunWithout(const std::vector<std::string>& args, bool simulation = true) {
  cli::ProgramParts parts;
  parts.simulation = simulation;
  testing::internal::CaptureStderr();
  const int code = cli::RunProgram(args, parts);
  return {code, testing::internal::GetCapturedStderr()};
}

TEST(ProgramWithoutQt, RefusesWhatItLacksWithExitCodeTwo) {
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{}, "qz380test: this build lacks the window: it was made without Qt; it runs --update-firmware, "
           "--set-settings, --check and --decode-nmea\n"},
      {{"--service-view"}, "qz380test: this build lacks --service-view: it was made without Qt; it runs "
                           "--update-firmware, --set-settings, --check and --decode-nmea\n"},
      {{"--records", "r.db", "--update-firmware", "COM3", "fw.bin"},
       "qz380test: this build lacks --records: it was made without Qt, which the unit records need\n"},
      {{"--records-export", "out.csv"},
       "qz380test: this build lacks --records-export: it was made without Qt, which the unit records need\n"},
      {{"--operator", "Ann", "--decode-nmea", "-"},
       "qz380test: this build lacks --operator: it was made without Qt, which the unit records need\n"},
      {{"--station", "bench 2", "--update-firmware", "COM3", "fw.bin"},
       "qz380test: this build lacks --station: it was made without Qt, which the unit records need\n"},
  };
  for (const auto& c : cases) {
    const Ran run = RunWithout(c.args);
    EXPECT_EQ(run.code, 2) << c.said;
    EXPECT_EQ(run.errors, c.said);
  }
}

TEST(ProgramWithoutQt, SimulateNeedsAPseudoTerminalWhereThereIsNone) {
  const Ran run = RunWithout({"--simulate"}, false);
  EXPECT_EQ(run.code, 2);
  EXPECT_EQ(run.errors, "qz380test: --simulate: the simulated tracker needs a Linux pseudo-terminal\n");
}

// The runs it has need no records; an update that keeps none says so once.
TEST(ProgramWithoutQt, RunsTheUpdateAndTheDecoderWithoutRecords) {
  TempFolder folder;
  ASSERT_FALSE(folder.Path().empty());
  std::ofstream(folder / "capture.log", std::ios::binary) << "$GPGGA,not a fix\r\n";
  const Ran decoded = RunWithout({"--decode-nmea", folder / "capture.log"});
  EXPECT_EQ(decoded.code, 0) << decoded.errors;
  EXPECT_EQ(decoded.errors, "");

  std::ofstream(folder / "fw.bin", std::ios::binary) << std::string(1024, 'x');
  const Ran update = RunWithout({"--update-firmware", folder / "no-such-port", folder / "fw.bin"});
  EXPECT_EQ(update.code, 1);
  const std::string said = "qz380test: no unit record is kept: this build was made without Qt\n";
  EXPECT_NE(update.errors.find(said), std::string::npos) << update.errors;
  EXPECT_EQ(update.errors.find(said), update.errors.rfind(said)) << "said once: " << update.errors;
}

}  // namespace
