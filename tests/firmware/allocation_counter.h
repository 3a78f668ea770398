#pragma once
#include <atomic>

// Heap allocations made through any form of operator new while
// g_countAllocations is set (the test program replaces them all to count, or,
// in a sanitizer build, counts through the sanitizer's allocation hook).
extern std::atomic<bool> g_countAllocations;
extern std::atomic<int> g_allocations;
