#pragma once
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// Runs a program in a folder and returns its exit code (-1 when it did not
// exit normally); its standard output goes to *output, its standard error to
// *errors when given (else to the test's own). The folder is its data folder
// too, so the tool's unit records of the run go to its records.sqlite there.
inline int RunInFolder(const std::string& folder, const std::vector<std::string>& argv, std::string* output,
                       std::string* errors = nullptr) {
  int out[2], err[2] = {-1, -1};
  if (pipe(out) != 0) return -1;
  if (errors != nullptr && pipe(err) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    if (errors != nullptr) dup2(err[1], STDERR_FILENO);
    for (int fd : {out[0], out[1], err[0], err[1]})
      if (fd >= 0) close(fd);
    if (chdir(folder.c_str()) != 0) _exit(126);
    setenv("XDG_DATA_HOME", folder.c_str(), 1);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  close(out[1]);
  if (errors != nullptr) close(err[1]);
  output->clear();
  if (errors != nullptr) errors->clear();
  // Both at once, so neither pipe can fill up and stall the program.
  pollfd pipes[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
  std::string* into[2] = {output, errors};
  for (int open = errors != nullptr ? 2 : 1; open > 0 && poll(pipes, 2, -1) > 0;) {
    for (int i = 0; i < 2; ++i) {
      if (pipes[i].fd < 0 || pipes[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = read(pipes[i].fd, buffer, sizeof buffer);
      if (n > 0) {
        into[i]->append(buffer, static_cast<std::size_t>(n));
      } else {
        close(pipes[i].fd);
        pipes[i].fd = -1;
        --open;
      }
    }
  }
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string Qz380testPath() { return QZ_BUILD_DIR "/qz380test"; }

// qz380test --update-firmware PORT FILE, run in the folder.
inline int RunHeadlessUpdate(const std::string& folder, const std::string& port, const std::string& file,
                             std::string* output, std::string* errors = nullptr) {
  return RunInFolder(folder, {Qz380testPath(), "--update-firmware", port, file}, output, errors);
}
