/*
 * Replaces the global operator new and delete to count allocations, note the largest request, and
 * track bytes held and their peak using the allocator's usable size; the query functions read
 * these atomics.
 */
#include "support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include <malloc.h>

namespace {
std::size_t usable_size(void* p)
{
#ifdef _WIN32
    return _msize(p);
#else
    return malloc_usable_size(p);
#endif
}

std::atomic<long> count { 0 };
std::atomic<std::size_t> largest { 0 };
std::atomic<std::size_t> held { 0 };
std::atomic<std::size_t> peak { 0 };

// Raises mark to value only when larger; a failed compare_exchange_weak reloads seen, so
// concurrent raises keep the maximum.
void raise(std::atomic<std::size_t>& mark, std::size_t value)
{
    for (std::size_t seen = mark.load(); value > seen && !mark.compare_exchange_weak(seen, value);) { }
}
} // namespace

// The replacements pair malloc with free themselves.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++count;
    raise(largest, size);
    // A zero-size request asks malloc for one byte so new still returns a distinct pointer.
    if (void* p = std::malloc(size ? size : 1)) {
        // Counting the usable size, not the request, makes it match what delete subtracts for the
        // same block.
        raise(peak, held += usable_size(p));
        return p;
    }
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    held -= usable_size(p);
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace quillon::test_support {

long allocations() { return count.load(); }
std::size_t largest_allocation() { return largest.load(); }
void reset_largest_allocation() { largest = 0; }
std::size_t peak_bytes_held() { return peak.load(); }
// Resets the peak to the current bytes held, not to zero, so the next peak counts from what is
// already live.
void reset_peak_bytes_held() { peak = held.load(); }
std::size_t bytes_held() { return held.load(); }

} // namespace quillon::test_support
