#pragma once
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

// Another program on a port: a process that opens the device, with the
// exclusive lock the tool takes or without any lock (as gpsd opens it), then
// runs as "sleep" holding it, until the object goes.
class DeviceHolder {
 public:
  enum class Lock { None, Exclusive };

  // `closeFirst`, when given, is a descriptor the process closes before it
  // opens the device (a pseudo-terminal's master, so that it is not the
  // device's own end).
  DeviceHolder(const std::string& path, Lock lock, int closeFirst = -1) {
    int ready[2];
    if (pipe(ready) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      close(ready[0]);
      if (closeFirst >= 0) close(closeFirst);
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
      if (fd < 0 || (lock == Lock::Exclusive && flock(fd, LOCK_EX | LOCK_NB) != 0)) {
        [[maybe_unused]] const ssize_t said = write(ready[1], "!", 1);
        _exit(1);
      }
      fcntl(ready[1], F_SETFD, FD_CLOEXEC);  // closed by the exec: the sign that it holds the device
      execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
      _exit(1);
    }
    close(ready[1]);
    char byte;
    if (pid_ > 0 && read(ready[0], &byte, 1) != 0) Stop();  // it could not take the device
    close(ready[0]);
  }
  ~DeviceHolder() { Stop(); }
  DeviceHolder(const DeviceHolder&) = delete;
  DeviceHolder& operator=(const DeviceHolder&) = delete;

  // Its process number; -1 when it could not take the device.
  pid_t Pid() const { return pid_; }

 private:
  void Stop() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    pid_ = -1;
  }

  pid_t pid_ = -1;
};
