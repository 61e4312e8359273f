#pragma once

// The scene's effect switches and their command-line words (--disable-effect): header-only, so that the
// command line names them without the scene itself; the entry copies them into the window loop's WindowConfig.

#include "core/result.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace quillon::scene {

// Effect switches, in the order of `StageScene::effects`.
enum Effect : std::uint8_t { EFFECT_PALETTE = 0, EFFECT_PARALLAX = 1, EFFECT_PRIORITY = 2, EFFECT_VEGETATION = 3 };
inline constexpr std::size_t EFFECT_COUNT = 4;

// Every switch, true for on.
using EffectSwitches = std::array<bool, EFFECT_COUNT>;

// The command-line word of each switch, in Effect order.
inline constexpr std::array<std::string_view, EFFECT_COUNT> EFFECT_NAMES { "palette", "parallax", "priority",
                                                                           "vegetation" };

// The switch a command-line word names.
constexpr std::optional<Effect> effect_named(std::string_view word)
{
    for (std::size_t i = 0; i < EFFECT_COUNT; ++i)
        if (word == EFFECT_NAMES[i])
            return Effect(i);
    return std::nullopt;
}

// Every switch on but the named ones; a word that names none is an error.
inline Result<EffectSwitches> effect_switches(std::span<std::string const> disabled)
{
    EffectSwitches switches { true, true, true, true };
    for (auto const& word : disabled) {
        auto const effect = effect_named(word);
        if (!effect)
            return fail("unknown effect");
        switches[*effect] = false;
    }
    return switches;
}

} // namespace quillon::scene
