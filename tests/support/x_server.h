#pragma once
#include <unistd.h>

#include <cstdio>
#include <string>

#include "tests/support/child_process.h"

// An X server of the test's own (Xvfb), for the program's real windows.
class TestXServer {
 public:
  TestXServer() {
    int displayPipe[2];
    if (pipe(displayPipe) != 0) return;
    server_.Start({"/usr/bin/Xvfb", "-displayfd", std::to_string(displayPipe[1]), "-nolisten", "tcp", "-screen", "0",
                   "1280x1024x24"});
    close(displayPipe[1]);
    std::string number;
    char c;
    while (read(displayPipe[0], &c, 1) == 1 && c != '\n') number += c;
    close(displayPipe[0]);
    if (!number.empty()) display_ = ":" + number;
  }
  ~TestXServer() {
    if (server_.Pid() > 0) kill(server_.Pid(), SIGTERM);
  }

  // ":N"; empty when the server did not start.
  const std::string& Display() const { return display_; }

 private:
  ChildProcess server_;
  std::string display_;
};

// What a command printed on its standard output.
inline std::string CommandOutput(const std::string& command) {
  std::string out;
  if (FILE* pipe = popen(command.c_str(), "r")) {
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
    pclose(pipe);
  }
  return out;
}
