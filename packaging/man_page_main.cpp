// Writes the manual page qz380test(1) at build time.
// Usage: qz380test_man_page OUTPUT VERSION DATE
#include <cstdio>
#include <fstream>

#include "packaging/man_page.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: qz380test_man_page OUTPUT VERSION DATE\n");
    return 2;
  }
  std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
  out << packaging::ManPage(argv[2], argv[3]);
  out.close();
  if (!out) {
    std::fprintf(stderr, "qz380test_man_page: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
