// The program of a build without Qt: the runs without a window only.
#include <string>
#include <vector>

#include "cli/program.h"
#include "platform/program_start.h"

int main(int argc, char** argv) {
  cli::ProgramParts parts;
  parts.simulation = QZ_SIMULATION;
  return cli::RunProgram(platform::StartProgram(argc, argv), parts);
}
