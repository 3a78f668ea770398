#pragma once
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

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
