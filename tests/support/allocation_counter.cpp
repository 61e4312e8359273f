#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
std::atomic<long> count { 0 };
std::atomic<std::size_t> largest { 0 };
}

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++count;
    for (std::size_t seen = largest.load(); size > seen && !largest.compare_exchange_weak(seen, size);) { }
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace quillon::test_support {

long allocations() { return count.load(); }
std::size_t largest_allocation() { return largest.load(); }
void reset_largest_allocation() { largest = 0; }

} // namespace quillon::test_support
