#include "tests/support/child_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

ChildProcess::~ChildProcess() {
  if (pid_ > 0) Wait(0);
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const ChildOptions& options) {
  pid_ = fork();
  if (pid_ < 0) return false;
  if (pid_ > 0) return true;
  if (!options.outputFile.empty()) {
    const int out = open(options.outputFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (out < 0) _exit(126);
    dup2(out, STDOUT_FILENO);
    dup2(out, STDERR_FILENO);
    close(out);
  }
  if (!options.errorFile.empty()) {
    const int err = open(options.errorFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (err < 0) _exit(126);
    dup2(err, STDERR_FILENO);
    close(err);
  }
  for (const std::string& name : options.unset) unsetenv(name.c_str());
  for (const std::string& pair : options.environment) putenv(const_cast<char*>(pair.c_str()));
  if (options.runAs) {
    if (setgroups(0, nullptr) != 0 || setgid(options.runAs->second) != 0 || setuid(options.runAs->first) != 0) {
      _exit(126);
    }
  }
  // Set after any change of user, which clears it: a test that dies takes its programs with it.
  prctl(PR_SET_PDEATHSIG, SIGKILL);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execv(args[0], args.data());
  _exit(127);
}

int ChildProcess::Wait(int milliseconds) {
  if (pid_ <= 0) return -1;
  const int code = Reap(pid_, milliseconds);
  pid_ = -1;
  return code;
}

int ChildProcess::Reap(pid_t pid, int milliseconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG);
    if (done == pid) break;
    if (done < 0) return -1;
    if (std::chrono::steady_clock::now() >= deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

int RunChild(const std::vector<std::string>& argv, const ChildOptions& options, int milliseconds) {
  ChildProcess child;
  return child.Start(argv, options) ? child.Wait(milliseconds) : -1;
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}
