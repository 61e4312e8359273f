#pragma once

// Integer helpers for fixed-point positions and counters: one meaning each, for every module.

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <limits>
#include <utility>

namespace quillon {

// Two's-complement negation and product of 64-bit values: the low 64 bits, never overflow.
constexpr std::int64_t wrap_neg(std::int64_t a) { return static_cast<std::int64_t>(0 - static_cast<std::uint64_t>(a)); }
constexpr std::int64_t wrap_mul(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a) * static_cast<std::uint64_t>(b));
}
// The low 32 bits of `v` as a signed 32-bit value.
constexpr std::int32_t wrap32(std::int64_t v) { return static_cast<std::int32_t>(static_cast<std::uint32_t>(v)); }

// a / b rounded towards minus infinity; a divisor of 0 gives 0 and INT64_MIN / -1 wraps to INT64_MIN.
constexpr std::int64_t floor_div(std::int64_t a, std::int64_t b)
{
    if (b == 0)
        return 0;
    if (b == -1)
        return wrap_neg(a);
    std::int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0))
        --q;
    return q;
}
// a - floor_div(a, b) * b: for b > 0 the remainder in [0, b).
// The product wraps: INT64_MIN / -1 wrapped, so its product with -1 must too.
constexpr std::int64_t floor_mod(std::int64_t a, std::int64_t b)
{
    return static_cast<std::int64_t>(static_cast<std::uint64_t>(a)
                                     - static_cast<std::uint64_t>(wrap_mul(floor_div(a, b), b)));
}

// `value` clamped into the range of the integer type T; a NaN gives 0.
template <std::integral T, class V>
constexpr T saturate(V value)
{
    constexpr T LOW = std::numeric_limits<T>::min(), HIGH = std::numeric_limits<T>::max();
    if constexpr (std::floating_point<V>) {
        if (value != value)
            return 0;
        // The top bound rounded down to what a double holds, so that it converts back into T.
        constexpr int SHIFT = std::max(0, std::numeric_limits<T>::digits - std::numeric_limits<double>::digits);
        constexpr double TOP = double(HIGH >> SHIFT << SHIFT);
        return T(std::clamp(double(value), double(LOW), TOP));
    } else {
        if (std::cmp_less(value, LOW))
            return LOW;
        if (std::cmp_greater(value, HIGH))
            return HIGH;
        return T(value);
    }
}

// Velocity and acceleration sums hold at the 32-bit limits instead of wrapping.
constexpr std::int32_t add_saturating(std::int32_t a, std::int32_t b)
{
    return saturate<std::int32_t>(std::int64_t { a } + b);
}

// One axis of the position step of a 16.16 mover kept as whole pixels plus a separate 16-bit fraction:
// velocity plus fraction moves the position by its whole part (rounded down), the low 16 bits stay as the fraction.
constexpr void advance_axis(std::int32_t& position, std::uint16_t& fraction, std::int32_t velocity)
{
    auto const sum = std::int64_t { velocity } + fraction;
    position = wrap32(std::int64_t { position } + (sum >> 16));
    fraction = static_cast<std::uint16_t>(sum & 0xFFFF);
}

} // namespace quillon
