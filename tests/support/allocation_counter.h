#pragma once

// Counts every call of the global operator new, and notes the largest request and the most bytes held, in the test
// binary that links quillon_test_allocation_counter (which replaces the global allocator, so only binaries that count
// link it).

#include <cstddef>

namespace quillon::test_support {

long allocations();
// The largest single request since the last reset.
std::size_t largest_allocation();
void reset_largest_allocation();
// The most bytes held at once since the last reset, as the allocator counts them.
std::size_t peak_bytes_held();
void reset_peak_bytes_held();
// The bytes held now, as the allocator counts them.
std::size_t bytes_held();

} // namespace quillon::test_support
