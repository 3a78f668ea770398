#pragma once
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/support/child_process.h"

// Runs a program in a folder and returns its exit code (-1 when it did not
// exit normally); its standard output goes to *output.
inline int RunInFolder(const std::string& folder, const std::vector<std::string>& argv, std::string* output) {
  int out[2];
  if (pipe(out) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    if (chdir(folder.c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  const int status = CollectChild(pid, out[0], output);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Qz380testPath() { return QZ_BUILD_DIR "/qz380test"; }

// qz380test --update-firmware PORT FILE, run in the folder.
inline int RunHeadlessUpdate(const std::string& folder, const std::string& port, const std::string& file,
                             std::string* output) {
  return RunInFolder(folder, {Qz380testPath(), "--update-firmware", port, file}, output);
}
