// Appends the lines of hours of a 1 Hz NMEA stream to the session log pane and
// prints the resident memory after each block of lines: it must level off
// once the pane holds all the lines it keeps.
#include <QApplication>
#include <cstdio>
#include <fstream>
#include <string>

#include "app/main_dlg.h"
#include "platform/ui_calls.h"

namespace {

long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  const int blocks = argc > 1 ? std::stoi(argv[1]) : 10;
  constexpr int kLinesPerBlock = 25000;  // about an hour of the tracker's lines
  platform::UiCalls calls([] {});  // every append comes from this thread: nothing is queued
  app::CMainDlg dialog(calls, {});
  const std::string line = "$GPGSV,3,1,12,20,45,100,30,17,30,200,25,23,10,300,20,31,08,100,22*7E\r\n";
  std::printf("lines,resident_kib\n0,%ld\n", ResidentKiB());
  for (int block = 1; block <= blocks; ++block) {
    for (int i = 0; i < kLinesPerBlock; ++i) {
      dialog.AppendLog(line.c_str(), static_cast<int>(line.size()), platform::Rgb(0, 0, 255));
      QApplication::processEvents();  // as the user-interface thread does between two appends
    }
    std::printf("%d,%ld\n", block * kLinesPerBlock, ResidentKiB());
    std::fflush(stdout);
  }
  return 0;
}
