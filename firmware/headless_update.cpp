#include "firmware/headless_update.h"

#include <cstdio>

int RunHeadlessUpdate(const char*, const char*) {
  std::fprintf(stderr, "qz380test: firmware update is not built yet\n");
  return 1;
}
