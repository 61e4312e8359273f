#pragma once

// Palette fades as the console performs them: on CRAM nibbles, one step per update.

#include <cstdint>

namespace quillon::render {

// CRAM nibble steps of a complete fade: colours use the even nibbles 0..14.
inline constexpr uint8_t FADE_STEPS = 14;

struct Fade {
    enum class Kind : uint8_t { Out, In };

    Kind kind = Kind::Out;
    uint8_t step = 0;

    // Out(step): step decrements of every nibble (0 = unchanged, 14 = black).
    static constexpr Fade out(uint8_t step) { return { Kind::Out, step }; }
    // In(step): step increments from black toward the palette (0 = black, 14 = unchanged).
    static constexpr Fade in(uint8_t step) { return { Kind::In, step }; }

    // One update further: the step plus one, at most FADE_STEPS.
    constexpr Fade advance() const { return { kind, step >= FADE_STEPS ? FADE_STEPS : uint8_t(step + 1) }; }
    constexpr bool finished() const { return step >= FADE_STEPS; }
    // Whether applying this fade leaves every colour as it is.
    constexpr bool is_identity() const
    {
        return (kind == Kind::In && step == FADE_STEPS) || (kind == Kind::Out && step == 0);
    }
    // One 8-bit channel after the fade.
    uint8_t channel(uint8_t value) const;

    friend constexpr bool operator==(Fade, Fade) = default;
};

// One CRAM word moved one nibble unit toward `target` in each of its three channels; bits 12-15 cleared.
uint16_t fade_step(uint16_t current, uint16_t target);

} // namespace quillon::render
