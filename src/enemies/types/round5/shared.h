#pragma once

// What round 5's two types share: the slot helpers of round 2 and the marker
// the commando shows in its scratch while it enters, which the bomb throwers
// read through the parent snapshots.

#include "enemies/ctx.h"
#include "enemies/types/forest/forest.h"
#include "enemies/types/round2/shared.h"

#include <cstdint>

namespace quillon::enemies::types::round5 {

inline constexpr std::uint16_t TYPE_10 = 0x10;
inline constexpr std::uint16_t TYPE_28 = 0x28;
inline constexpr std::size_t OBJECT_LIMIT = 8;

// The last four scratch bytes of the commando.
using CommandoMarker = Word<19>;
inline constexpr std::int32_t COMMANDO_ENTERING = 0x53590003;

} // namespace quillon::enemies::types::round5
