#pragma once
#include <cstdio>
#include <cstdlib>

// Ends the run when a property of the code under test does not hold; the
// fuzzer then keeps the input as a finding, and the corpus replay fails.
inline void Require(bool holds, const char* property) {
  if (holds) return;
  std::fprintf(stderr, "property does not hold: %s\n", property);
  std::abort();
}
