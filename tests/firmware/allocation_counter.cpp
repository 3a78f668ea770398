#include "tests/firmware/allocation_counter.h"

#include <cstdlib>
#include <new>

std::atomic<bool> g_countAllocations{false};
std::atomic<int> g_allocations{0};

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define QZ_SANITIZER_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define QZ_SANITIZER_ALLOCATOR 1
#endif
#endif

#ifdef QZ_SANITIZER_ALLOCATOR
#include <sanitizer/allocator_interface.h>

// A sanitizer's runtime defines every form of operator new and delete itself
// (a replacement of some forms would pair its allocations with our free, or
// not link at all), so the count comes from its allocation hook, which sees
// malloc and every operator new.
namespace {

void CountAllocation(const volatile void*, std::size_t) {
  if (g_countAllocations) ++g_allocations;
}
void IgnoreFree(const volatile void*) {}

[[maybe_unused]] const int kHookInstalled = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);

}  // namespace
#else
// The library's other forms of operator new and delete (nothrow, array) call
// these two.
void* operator new(std::size_t size) {
  if (g_countAllocations) ++g_allocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
#endif
