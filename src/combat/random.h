#pragma once

// The combat's one random word, shared by the fights, the enemies and the
// bosses. The cartridge kept it in a single 16-bit variable and stepped it
// with three linear recurrences; each user names the step it takes.

#include <cstdint>

namespace quillon::combat {

class Random {
public:
    constexpr Random() = default;
    constexpr explicit Random(std::uint16_t word)
        : m_word(word)
    {
    }

    constexpr std::uint16_t word() const { return m_word; }
    constexpr void set_word(std::uint16_t word) { m_word = word; }

    // The recurrences on a given value; callers also derive jitter from the
    // value before a step without storing it. All wrap at 16 bits.
    static constexpr std::uint16_t slow(std::uint16_t r) { return static_cast<std::uint16_t>(r * 5u + 1u); }
    static constexpr std::uint16_t debris(std::uint16_t r) { return static_cast<std::uint16_t>(r * 125u + 31u); }
    static constexpr std::uint16_t dust(std::uint16_t r) { return static_cast<std::uint16_t>(r * 25u + 6u); }

    // Each step stores the new value and returns it.
    constexpr std::uint16_t step_slow() { return m_word = slow(m_word); }
    constexpr std::uint16_t step_debris() { return m_word = debris(m_word); }
    constexpr std::uint16_t step_dust() { return m_word = dust(m_word); }

    constexpr bool operator==(Random const&) const = default;

private:
    std::uint16_t m_word = 0; // every combat build starts here
};

} // namespace quillon::combat
