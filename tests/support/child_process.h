#pragma once
#include <sys/types.h>

#include <sys/wait.h>
#include <unistd.h>

#include <optional>
#include <string>
#include <vector>

// A program the test runs, waited for with a time-out and killed when it
// outlives it (or the object).
struct ChildOptions {
  std::optional<std::pair<uid_t, gid_t>> runAs;  // a user to run as, from root
  std::vector<std::string> environment;          // NAME=VALUE added to the test's own
  std::vector<std::string> unset;                // names taken out of it
  std::string outputFile;                        // standard output and error; empty: the test's own
  std::string errorFile;                         // standard error apart from the output, when given
};

class ChildProcess {
 public:
  ChildProcess() = default;
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Start(const std::vector<std::string>& argv, const ChildOptions& options = {});
  // The exit code; -1 when it did not exit normally within the time (it is then killed).
  int Wait(int milliseconds);
  // The running child, for a signal; -1 when there is none.
  pid_t Pid() const { return pid_; }
  // The same for a process started otherwise.
  static int Reap(pid_t pid, int milliseconds);

 private:
  pid_t pid_ = -1;
};

// Runs the program to its end, at most `milliseconds`; its exit code, or -1.
int RunChild(const std::vector<std::string>& argv, const ChildOptions& options, int milliseconds);

// The whole text of a file; empty when it cannot be read.
std::string ReadWholeFile(const std::string& path);

// Reads what a child process writes to the pipe until the child closes it,
// then waits for the child to end; returns its wait status.
inline int CollectChild(pid_t pid, int pipeReadEnd, std::string* output) {
  output->clear();
  char buffer[4096];
  for (ssize_t n; (n = read(pipeReadEnd, buffer, sizeof buffer)) > 0;) output->append(buffer, static_cast<std::size_t>(n));
  close(pipeReadEnd);
  int status = 0;
  waitpid(pid, &status, 0);
  return status;
}
