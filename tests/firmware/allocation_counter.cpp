#include "tests/firmware/allocation_counter.h"

#include <cstddef>
#include <cstdlib>
#include <new>
#ifdef _WIN32
#include <malloc.h>
#endif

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

// A sanitizer's runtime defines every form of operator new and delete itself:
// ThreadSanitizer's will not link beside replacements, and AddressSanitizer
// checks that each block is freed by the form that allocated it. The count
// comes from its allocation hook instead, which sees malloc and every
// operator new.
namespace {

void CountAllocation(const volatile void*, std::size_t) {
  if (g_countAllocations) ++g_allocations;
}
void IgnoreFree(const volatile void*) {}

[[maybe_unused]] const int kHookInstalled = __sanitizer_install_malloc_and_free_hooks(CountAllocation, IgnoreFree);

}  // namespace
#else
// Every form of the global operator new and delete is replaced, so that each
// allocation is counted and freed by the function that matches it (a form
// left to the library would allocate with one allocator and free with the
// other).
namespace {

// Windows' C library has no aligned_alloc, and its aligned blocks need a free
// of their own; there every block is made and freed the aligned way.
void* Allocate(std::size_t size, std::size_t alignment = 0) noexcept {
  if (g_countAllocations) ++g_allocations;
  if (size == 0) size = 1;
#ifdef _WIN32
  return _aligned_malloc(size, alignment > alignof(std::max_align_t) ? alignment : alignof(std::max_align_t));
#else
  if (alignment <= alignof(std::max_align_t)) return std::malloc(size);
  return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
#endif
}

void Free(void* p) noexcept {
#ifdef _WIN32
  _aligned_free(p);
#else
  std::free(p);
#endif
}

void* AllocateOrThrow(std::size_t size, std::size_t alignment = 0) {
  if (void* p = Allocate(size, alignment)) return p;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return AllocateOrThrow(size); }
void* operator new[](std::size_t size) { return AllocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return Allocate(size); }
void* operator new(std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new[](std::size_t size, std::align_val_t a) { return AllocateOrThrow(size, static_cast<std::size_t>(a)); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept {
  return Allocate(size, static_cast<std::size_t>(a));
}

void operator delete(void* p) noexcept { Free(p); }
void operator delete[](void* p) noexcept { Free(p); }
void operator delete(void* p, std::size_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t) noexcept { Free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { Free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { Free(p); }
#endif
