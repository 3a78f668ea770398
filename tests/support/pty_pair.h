#pragma once
#include <pty.h>
#include <unistd.h>

#include <string>

// A pseudo-terminal: the code under test opens the slave side by its path,
// the test plays the device on the master side. Both ends close with it.
struct PtyPair {
  PtyPair() {
    char name[128];
    if (openpty(&master, &slave, name, nullptr, nullptr) == 0) path = name;
  }
  ~PtyPair() {
    if (master >= 0) close(master);
    if (slave >= 0) close(slave);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int master = -1, slave = -1;
  std::string path;  // empty when no pseudo-terminal could be made
};
