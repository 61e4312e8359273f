#pragma once

// One tick of the Hydra, shared by its body half (hydra_update.cpp) and its
// head, breath and plane half (hydra_effects.cpp). Internal to the module.

#include "bosses/round3/hydra.h"
#include "core/fixed.h"
#include "enemies/ctx.h"

#include <algorithm>
#include <cstdlib>
#include <cstdint>

namespace quillon::bosses::hydra {

inline constexpr std::int32_t ONE = 0x10000; // 1.0 in 16.16
inline constexpr std::int32_t BODY_TO_SLOT_Y = 272;

// Whole pixels of a 16.16 value (an arithmetic shift).
constexpr std::int32_t whole(std::int32_t v) { return v >> 16; }
constexpr std::int32_t add(std::int32_t a, std::int64_t b) { return wrap32(std::int64_t { a } + b); }

inline std::int32_t sine(enemies::EnemyCtx const& ctx, std::uint32_t angle)
{
    auto const& table = ctx.tables().sine_table;
    auto const i = angle & 1023u;
    return i < table.size() ? table[i] : 0;
}
inline std::int32_t cosine(enemies::EnemyCtx const& ctx, std::uint32_t angle) { return sine(ctx, angle + 256u); }

// Where the breath leaves the mouth, x part: the neck sways with the wave.
inline std::int64_t mouth_sway(enemies::EnemyCtx const& ctx, std::uint16_t wave_phase)
{
    auto const c = cosine(ctx, (wave_phase / 2u) & 1023u);
    return std::int64_t { c } * 16 + (c & ~3);
}

// An enemy object that lives one tick; the player's weapons pass through it.
inline combat::CombatObject one_tick_object(std::uint16_t mapping, std::int32_t x, std::int32_t y, std::uint8_t power)
{
    combat::CombatObject object;
    object.mapping = mapping;
    object.x = x;
    object.y = y;
    object.power = power;
    object.lifetime = 1;
    object.active = 1;
    object.hostile = 1;
    return object;
}

// Beyond 96 pixels left or right of the view, or 256 above or below its middle.
inline bool outside_view(enemies::EnemyCtx const& ctx, std::int32_t x, std::int32_t y)
{
    constexpr std::int32_t MARGIN = 96;
    return x <= std::int64_t { ctx.view().camera_x } + ctx.view().view_left - MARGIN
        || x >= std::int64_t { ctx.view().camera_x } + ctx.view().view_right + MARGIN
        || std::llabs(std::int64_t { ctx.view().camera_y } - y + 112) > 255;
}

struct Tick {
    HydraParams const& p;
    enemies::EnemyCtx& ctx;
    enemies::EnemySlot& slot;
    HydraWork& w;
    std::size_t health_index = 0;
    HydraPhase tick_phase = HydraPhase::Start;
    bool head_was_hidden = false;

    std::uint32_t by_level(LevelTable const& table) const
    {
        return table[std::min<std::size_t>(ctx.view().difficulty, 3)];
    }
    void sound_from_list(std::size_t n) { enemies::queue_table_sound(ctx, n); }
    void signal(game_types::GameSignal const& s) { ctx.signals().push_back(s); }
    void plane_patch(std::uint32_t address) { signal(game_types::signal::WordMap { address }); }
    void palette(game_types::PaletteOp const& op) { signal(game_types::signal::Palette { op }); }
    void health_palette() { combat::set_health_palette(p.health, ctx.signals(), health_index); }
    std::uint32_t damage_patch() const;

    // Body half.
    void first_tick();
    void react_to_hit(std::uint8_t taken);
    void phase_step();
    void next_action();
    bool act(std::uint8_t code);
    void spawn_flames();
    void debris(std::int32_t& counter, std::int32_t x, std::int32_t dx);
    void dive();
    void approach();
    void hurt();
    bool defeat(); // true when the Hydra froze and the tick ends

    // Head, breath and plane half.
    void head_step();
    void breath_step();
    void charge_tick();
    void fire();
    void beam_lines(std::int8_t step);
    void beam_tick();
    void post_step();
    void patch_animation();
    void shove_boxes();
    void push_objects();
};

} // namespace quillon::bosses::hydra
