#pragma once

// What the boss handlers share: the family's constant answers, the view of
// one tick that a boss's phase steps work on, and the byte tables their
// loaders read.

#include "bosses/phase.h"
#include "core/result.h"
#include "enemies/ctx.h"
#include "enemies/handler.h"
#include "enemies/types/state.h"
#include "rom/reader.h"

#include <array>
#include <cstdint>

namespace quillon::bosses {

// The dispatch moves a boss, it draws no marker, its defeat scores, it keeps running its own update while
// defeated, and it touches the player only through its own tests.
class BossFamilyHandler : public enemies::EnemyHandler {
public:
    void update_defeated(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const& record,
                         assets::CollisionMap const& terrain) const override
    {
        update(ctx, slot, record, terrain);
    }
    bool engine_motion() const override { return true; }
    bool draws_marker() const override { return false; }
    bool awards_score(enemies::EnemyCtx const&, std::uint16_t, combat::SpawnRecord const&) const override
    {
        return true;
    }
    bool contact_follow_up(std::uint16_t) const override { return false; }
    bool player_contact() const override { return false; }
};

// One tick of a boss: its parameters, the tick's context, its instance and the terrain.
template <class Params>
struct BossTick {
    Params const& p;
    enemies::EnemyCtx& ctx;
    enemies::EnemySlot& slot;
    assets::CollisionMap const& terrain;

    void queue(std::uint8_t sound) { ctx.sounds().push_back(sound); }
    void stop() { slot.vx = slot.vy = slot.ax = slot.ay = 0; }
    // The combat sine table, $4000 = 1.0, a turn of 1024.
    std::int32_t sine(std::uint32_t angle) const
    {
        auto const i = angle & 1023u;
        return i < ctx.tables().sine_table.size() ? ctx.tables().sine_table[i] : 0;
    }
    // The stage is cleared once; the instance is left defeated for good, so the dispatch runs it no more.
    void leave_fight()
    {
        enemies::push_stage_clear_signal(ctx);
        slot.state = enemies::STATE_DEFEATED;
        slot.defeat_running = 0;
        slot.box_id = 0;
        stop();
    }
};

template <std::size_t N>
Result<std::array<std::uint8_t, N>> read_bytes(rom::RomBytes rom, std::uint64_t at)
{
    std::array<std::uint8_t, N> out {};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = TRY(rom::read_byte(rom, at + i));
    return out;
}

} // namespace quillon::bosses
