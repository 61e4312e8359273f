#pragma once

// Counts every call of the global operator new in the test binary that links
// quillon_test_allocation_counter (which replaces the global allocator, so
// only binaries that count link it).

namespace quillon::test_support {

long allocations();

} // namespace quillon::test_support
