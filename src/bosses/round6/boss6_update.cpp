/*
 * Runs the round-6 boss once a tick. Boss6Handler::update wraps the handler's params, the context,
 * the slot and the terrain in a Fight. It then runs the per-tick checks, advances s.timer and
 * calls step with the timer's value from before this tick's increment. step sends each phase to
 * its phase function. choose_boss6_attack picks a door from the player's screen position and a
 * random column. boss6_aim turns the offset from a source to a target into a 16-way code, and
 * spawn_boss6_burst turns such a code into four moving pieces.
 */
#include "bosses/round6/boss6.h"

#include "bosses/round6/boss6_fight.h"
#include "bosses/kit/owned_objects.h"
#include "core/fixed.h"
#include "enemies/ctx.h"

namespace quillon::bosses::boss6 {

void Fight::resume()
{
    // A fight that was standing restarts through Recover; any other saved phase number is restored
    // as it was.
    if (static_cast<Phase>(slot.prev_phase) == Phase::Stand) {
        go(Phase::Recover);
    } else {
        slot.phase = slot.prev_phase;
    }
}

void Fight::step(std::int32_t t)
{
    // t is the number of ticks already spent in the phase and n counts this tick too, so n >= 32
    // ends Stand on its 32nd tick.
    auto const n = t + 1;
    switch (phase()) {
    case Phase::Start: phase_start(); break;
    case Phase::Rise: phase_rise(t); break;
    case Phase::Stand:
        if (first_form())
            slot.box_id = p.base_mapping;
        if (n < 32)
            break;
        // The second form flips facing and shows the first exit frame before leaving; the first
        // form only holds base_mapping.
        if (!first_form()) {
            toggle_facing();
            slot.box_id = p.exit_frames[0];
        }
        go(Phase::Exit);
        break;
    case Phase::Exit: phase_exit(t); break;
    // phase_hidden is the one phase function given n rather than t.
    case Phase::Hidden: phase_hidden(n); break;
    case Phase::Enter: phase_enter(t); break;
    case Phase::Burst: phase_burst(t); break;
    case Phase::Climb: phase_climb(t); break;
    case Phase::Throw: phase_throw(t); break;
    case Phase::Leap: phase_leap(t); break;
    case Phase::Recover:
        if (n < 60)
            break;
        toggle_facing();
        slot.box_id = p.exit_frames[0];
        go(Phase::Exit);
        break;
    case Phase::Dying:
        ctx.requests().set_player_effect(6);
        // Over the 120 dying ticks the death sound plays on ticks 15, 30 … 120, eight times in
        // all.
        if (n % 15 == 0)
            queue(p.death_sound);
        dying_puffs(t);
        if (n >= 120) {
            slot.box_id = 0;
            go(Phase::End);
        }
        break;
    case Phase::End: phase_end(t); break;
    case Phase::Change: phase_change(t); break;
    case Phase::Blink:
        // The sprite shows on even ticks and hides on odd ticks for 128 ticks before the form
        // change.
        slot.box_id = t % 2 == 0 ? p.base_mapping : 0;
        if (n >= 128) {
            slot.box_id = 0;
            go(Phase::Change);
        }
        break;
    case Phase::Recoil:
        if (n >= 20)
            go(Phase::Exit);
        break;
    // Any phase value without a case, including one read from door_attacks, falls back to Stand.
    default: go(Phase::Stand); break;
    }
}

} // namespace quillon::bosses::boss6

namespace quillon::bosses {

using enemies::EnemyCtx;
using enemies::EnemySlot;

std::uint8_t choose_boss6_attack(Boss6 const& p, EnemyCtx& ctx, std::int32_t previous)
{
    auto const sx = std::int64_t { ctx.view().player_x } - ctx.view().camera_x;
    auto const sy = std::int64_t { ctx.view().player_y } - ctx.view().camera_y;
    // The row is 2 left of screen x 112, 4 from x 208 on and 0 between, plus one from screen y 112
    // down. A player at screen (50, 130) gives row 3.
    std::size_t row = sx < 112 ? 2 : sx >= 208 ? 4 : 0;
    if (sy >= 112)
        ++row;
    auto const c = ctx.random().step_slow() % 5u;
    auto v = p.attack_rows[row][c];
    // A pick equal to the previous door is replaced by the next column, wrapping from 4 to 0, and
    // the replacement is not checked again.
    if (v == previous)
        v = p.attack_rows[row][(c + 1) % 5];
    return v;
}

std::uint8_t boss6_aim(Boss6 const& p, std::int32_t sx, std::int32_t sy, std::int32_t tx, std::int32_t ty)
{
    auto const ddx = static_cast<std::int16_t>(tx - sx);
    auto const ddy = static_cast<std::int16_t>(ty - sy);
    // The differences are cut to 16 bits before their absolute values are taken.
    auto const dx = static_cast<std::uint16_t>(ddx < 0 ? -ddx : ddx);
    auto const dy = static_cast<std::uint16_t>(ddy < 0 ? -ddy : ddy);
    // The product is formed from dy as a signed word, as the hardware multiply did.
    auto const numerator = static_cast<std::uint32_t>(std::int32_t { static_cast<std::int16_t>(dy) } * 16);
    auto const a = quadrant_angle(slope_angle(p.angle_table, numerator, dx, dy), ddy < 0, ddx < 0);
    // The angle is divided by 8 and wrapped to 0 to 15, so an angle of 100 gives code 12.
    return static_cast<std::uint8_t>((a / 8) % 16);
}

void spawn_boss6_burst(Boss6 const& p, EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint8_t code)
{
    // The direction comes from every eighth entry of direction_table, chosen by the low three bits
    // of the code, and is scaled by 16.
    auto const [ex, ey] = p.direction_table[(code % 8u) * 8u];
    std::int64_t vx = std::int64_t { ex } * 16, vy = std::int64_t { ey } * 16;
    // Codes 8 to 15 point opposite to codes 0 to 7.
    if ((code & 8) != 0)
        vx = -vx;
    else
        vy = -vy;
    auto const flags = p.piece_flags[code % 16u];
    auto const mapping = p.piece_mappings[code % 16u];
    // The pieces start three times vx >> 13 and vy >> 13 ahead of the source, and 46 up from its
    // y, before each piece's own offset.
    auto const ox = 3 * (vx >> 13), oy = 3 * (vy >> 13);
    for (int n = 3; n >= 0; --n) {
        auto const [px, py] = p.piece_offsets[static_cast<std::size_t>(n)];
        auto piece = owned::object(ctx, wrap32(x + ox + px), wrap32(y + oy - 46 + py));
        piece.vx = wrap32(vx * 8);
        piece.vy = wrap32(vy * 8);
        piece.mapping = mapping;
        // Bit 0 of the flags selects attr 0x3000 over 0x2000, and bit 1 sets the flip.
        piece.attr = (flags & 1) != 0 ? 0x3000 : 0x2000;
        piece.flip = (flags >> 1) & 1;
        piece.lifetime = BURST_PIECE_LIFETIME;
        piece.power = p.burst_power;
        piece.box_mode = combat::BoxMode::Explicit;
        // Spawning stops at the first piece refused under BOSS6_OBJECT_LIMIT. The sound plays only
        // after piece 0, so a partial burst is silent.
        if (!enemies::spawn_combat_object(ctx, piece, BOSS6_OBJECT_LIMIT))
            return;
        if (n == 0)
            ctx.sounds().push_back(p.burst_sound);
    }
}

void Boss6Handler::update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                          assets::CollisionMap const& terrain) const
{
    boss6::Fight f { { m_params, ctx, slot, terrain } };
    f.check_decoy();
    f.petals();
    auto flash = f.s.flash;
    // The first form always flashes against health index 3. The flash counter goes through a local
    // and is stored back, so any change the call makes to it is kept.
    combat::flash_health_palette(m_params.flash_palette, ctx.signals(), flash, m_params.health_palette,
                                 f.first_form() ? 3 : f.health_index());
    f.s.flash = flash;
    f.take_hits();
    if (auto const left = f.s.invulnerable; left > 0)
        f.s.invulnerable = left - 1;
    f.steer_objects();
    auto const t = f.s.timer;
    // contact sees the advanced count while step sees the old one, so a phase's first tick runs
    // step with the count it started at.
    f.s.timer = t + 1;
    f.contact(t + 1);
    f.step(t);
    f.hit_box_and_decoy();
}

} // namespace quillon::bosses
