// The Hydra's body: the order of a tick, its first tick, its answer to hits,
// the action script, the body phases, the debris it throws up and its defeat.

#include "bosses/round3/hydra_tick.h"

#include "enemies/spawners.h"

namespace quillon::bosses {

namespace {

using enemies::EnemySlot;
namespace palette = game_types::palette;
namespace signal = game_types::signal;
using Phase = HydraPhase;
using hydra::add;
using hydra::ONE;
using hydra::whole;

// Bounds next_action's loop: a script whose codes all return true (walks already past the limit,
// flame codes) still stops after sixteen codes in one tick.
constexpr std::size_t MAX_ACTIONS_PER_CALL = 16;
constexpr std::int32_t DEBRIS_X_OFFSET = 64;
constexpr std::int32_t DEBRIS_Y = 496;
constexpr std::uint8_t FIRE_PATCH_TICKS = 47;
constexpr std::int32_t FLAME_FLIGHT = 32;
constexpr std::uint16_t PART_ATTRIBUTE = 0x2000;
constexpr std::uint32_t HIT_PATCH = 0x2D8D6;
constexpr std::uint16_t WHITE = 0x0FFF;

// A new whole-pixel part for a 16.16 value, its fraction kept.
std::int32_t with_whole_part(std::int32_t value, std::int64_t pixels)
{
    // The fraction is the low 16 bits of value and the new whole part is the low 16 bits of
    // pixels; e.g. value 0x00128000 with pixels 5 gives 0x00058000.
    auto const fraction = static_cast<std::uint32_t>(value) & 0xFFFFu;
    return static_cast<std::int32_t>((static_cast<std::uint32_t>(pixels) << 16) | fraction);
}

// Takes the body out of play: defeated with no defeat run, no mapping box and no motion.
void freeze(EnemySlot& slot)
{
    slot.state = enemies::STATE_DEFEATED;
    slot.defeat_running = 0;
    slot.box_id = 0;
    slot.vx = slot.vy = slot.ax = slot.ay = 0;
}

} // namespace

namespace hydra {

std::uint32_t Tick::damage_patch() const
{
    if (health_index < 3)
        return 0x2D794;
    if (health_index < 6)
        return 0x2D782;
    return 0x2D770;
}

// Runs on the tick the slot is still in Phase::Start; the health word holds health minus one.
void Tick::first_tick()
{
    slot.health = static_cast<std::uint16_t>(p.body.health_minus_one + 1u);
    slot.hurt_phase = static_cast<std::uint16_t>(Phase::Hurt);
    slot.defeat_phase = static_cast<std::uint16_t>(Phase::Defeated);
    slot.box_id = 0;
    slot.explicit_box
        = combat::BoxOffset { p.body_box.dx, p.body_box.dy, static_cast<std::int32_t>(p.body_box.half_width),
                              static_cast<std::int32_t>(p.body_box.half_height) };
    slot.facing_left = 0;

    // The work state is reset whole before its fields are set, so nothing carries over from an
    // earlier fight in the slot.
    w = HydraWork {};
    w.wave_step = p.wave_speed;
    w.cursor = p.start_cursor;
    w.body_x = p.start_x;
    w.body_y = p.start_y;
    w.head_state = head_state::HIDDEN;
    w.breath_state = breath_state::IDLE;
    w.flicker = 255;

    // One part per mode from ZONE_A to HEAD; a part that cannot be spawned is skipped and simply
    // missing for the fight.
    for (std::uint32_t mode = part_mode::ZONE_A; mode <= part_mode::HEAD; ++mode) {
        auto* part = enemies::spawn_extra_enemy(ctx, HYDRA_PART_TYPE, slot.x, slot.y);
        if (part == nullptr)
            continue;
        part->slot.type_state.start(HydraPartState { .mode = mode });
        set_phase(part->slot, Phase::Walk);
        part->slot.attr_override = PART_ATTRIBUTE;
    }
    slot.state = enemies::STATE_ACTIVE;
    set_phase(slot, Phase::Walk);
    // Walk is set first so the script's first code can replace it on this same tick.
    next_action();
}

// While fade is non-zero hit_class answers immune; HEAD_BUSY keeps hurt() from handing back the
// interrupted phase and HeadAttack from moving on.
void Tick::react_to_hit(std::uint8_t taken)
{
    if (taken != enemies::HIT_HURT && taken != enemies::HIT_DEFEATED)
        return;
    palette(palette::FillLine { WHITE, combat::HEALTH_LINE });
    plane_patch(HIT_PATCH);
    w.fade = 1;
    w.set_flag(HydraWork::HEAD_BUSY, true);
    w.wave_step = p.wave_speed_hit;
    if (taken == enemies::HIT_HURT) {
        w.hurt_count = static_cast<std::uint16_t>(p.hurt_time);
    } else {
        w.shake_index = 0;
        // defeat() counts this timer down through debris() and then shakes and sinks the body.
        w.timer = static_cast<std::int32_t>(p.defeat_time);
    }
}

// The cursor's bits above 14 select the list and the low 14 bits the byte, e.g. 0x4003 is byte 3
// of list 1; a byte with bit 7 set ends a list.
void Tick::next_action()
{
    for (std::size_t taken = 0; taken < MAX_ACTIONS_PER_CALL; ++taken) {
        auto const& list = p.action_lists[w.cursor >> 14];
        std::size_t const position = w.cursor & 0x3FFFu;
        std::uint8_t code = 0;
        if (position < list.size() && (list[position] & 0x80) == 0) {
            code = list[position];
            ++w.cursor;
        } else {
            // Off the end or on a terminator: back to the start of list 0.
            auto const& first = p.action_lists[0];
            w.cursor = 0;
            // If list 0 is empty or starts with a terminator the cursor stays 0 and no code runs
            // this tick.
            if (first.empty() || (first[0] & 0x80) != 0)
                return;
            code = first[0];
            w.cursor = 1;
        }
        if (!act(code))
            return;
    }
}

// True when the script goes on with its next byte in the same call.
bool Tick::act(std::uint8_t code)
{
    // Codes are multiples of four; true means the next byte runs in the same call, and any code
    // not listed stops the script.
    switch (code) {
    case 0:
    // Walk only continues at once when the body is already at or past the walk limit; otherwise
    // phase_step walks it there first.
    case 4: set_phase(slot, Phase::Walk); return w.body_x <= p.walk_limit;
    case 8:
        set_phase(slot, Phase::Flames);
        sound_from_list(p.flame_sound_index);
        w.fire_count = FIRE_PATCH_TICKS;
        spawn_flames();
        return true;
    case 12:
        set_phase(slot, Phase::HeadAttack);
        w.set_flag(HydraWork::HEAD_BUSY, true);
        return false;
    case 16:
        set_phase(slot, Phase::Dive);
        w.timer = static_cast<std::int32_t>(by_level(p.timer_by_level));
        w.speed_x = p.drift;
        w.speed_y = p.gravity;
        debris(w.timer, slot.x, DEBRIS_X_OFFSET);
        sound_from_list(p.sound_index);
        return false;
    case 20: {
        set_phase(slot, Phase::Approach);
        w.timer = static_cast<std::int32_t>(by_level(p.timer_by_level));
        // A negative target uses approach_min; e.g. player_x 300, gap 100, whole walk limit 180
        // and camera 50 give min(180, 200) - 50 = 130.
        auto target = std::int64_t { ctx.view().player_x } - p.approach_gap;
        if (target < 0)
            target = p.approach_min;
        auto const x = std::min<std::int64_t>(whole(p.walk_limit), target) - ctx.view().camera_x;
        w.body_x = with_whole_part(w.body_x, x);
        sound_from_list(p.sound_index);
        debris(w.timer, slot.x, DEBRIS_X_OFFSET);
        return false;
    }
    case 32:
        set_phase(slot, Phase::Wait);
        // phase_step subtracts one before testing, so a level value of 3 sets 2 and the next code
        // runs on the second tick; a value of 1 or less still waits one tick.
        w.speed_x = static_cast<std::int32_t>(by_level(p.wait_by_level)) - 1;
        return false;
    case 36:
        set_phase(slot, Phase::Breath);
        w.set_flag(HydraWork::BREATH_WANTED, true);
        return false;
    default: return false;
    }
}

// Flames start at the body plus flame_dy plus each record's offset; the first failed spawn ends
// the loop, so later flames are not made.
void Tick::spawn_flames()
{
    for (auto const& flame : p.flames) {
        auto const x = add(slot.x, flame.dx);
        auto const y = add(add(slot.y, p.flame_dy), flame.dy);
        auto* spawned = enemies::spawn_extra_enemy(ctx, HYDRA_PART_TYPE, x, y);
        if (spawned == nullptr)
            return;
        auto& part = spawned->slot;
        // fly() decrements the timer before choosing a layer, so 32 keeps a flame over the scenery
        // for 32 ticks.
        part.type_state.start(HydraPartState { .mode = part_mode::FLAME, .flight_timer = FLAME_FLIGHT });
        set_phase(part, Phase::Walk);
        part.attr_override = p.flame.attribute;
        part.box_id = p.flame.mapping;
        part.layer = 1;
        part.vx = flame.vx;
        part.vy = flame.vy;
        part.ax = flame.ax;
        part.ay = flame.ay;
        // Fractions start at zero so each flight begins on a whole pixel.
        part.x_frac = part.y_frac = 0;
    }
}

// Also serves as the phase countdown: dive, approach and defeat pass w.timer here, and a piece is
// thrown only when the decremented counter is a multiple of four.
void Tick::debris(std::int32_t& counter, std::int32_t x, std::int32_t dx)
{
    counter = add(counter, -1);
    if ((counter & 3) != 0)
        return;
    auto const old = ctx.random().word();
    auto const v = ctx.random().step_slow();
    // The low byte of the random value picks an angle from 384 to 639 of the 1024-unit circle, and
    // bits 2 to 4 pick one of eight speeds.
    auto const s = std::int64_t { sine(ctx, (v & 255u) + 384u) };
    auto const c = std::int64_t { sine(ctx, (v & 255u) + 640u) };
    auto const g = p.debris_speeds[(v >> 2) & 7u];

    combat::AmbientObject piece;
    piece.kind = combat::AmbientKind::BouncingPiece;
    auto vx = wrap32(s * g * 4);
    auto vy = wrap32(((c >> 2) + c * 4) * g);
    piece.ax = wrap32(wrap_neg(std::int64_t { vx } * 1024) >> 16);
    piece.ay = 0x4000;
    // Bit 0 of the word read before the step picks a big piece, lasting 255 ticks on its
    // attribute's top-bit layer, or a small one at a quarter of the speed lasting 20.
    if ((old & 1) != 0) {
        piece.mapping = p.big_debris.mapping;
        piece.attr = p.big_debris.attribute;
        piece.layer = static_cast<std::uint8_t>(p.big_debris.attribute >> 15);
        piece.timer = 255;
    } else {
        vx >>= 2;
        vy >>= 2;
        piece.mapping = p.small_debris_mapping;
        piece.attr = 0x8000;
        piece.layer = 1;
        piece.timer = 20;
    }
    piece.vx = vx;
    piece.vy = vy;
    // The top six bits of the value, taken as signed, spread the piece from -32 to 31 pixels.
    piece.x = add(add(x, dx), static_cast<std::int16_t>(v) >> 10);
    piece.y = DEBRIS_Y;
    enemies::push_ambient_object(ctx, piece);
}

// Gravity is added after the move, so the first tick falls by the starting speed; speed_x times 16
// is a drift of speed_x/4096 pixels a tick.
void Tick::dive()
{
    debris(w.timer, slot.x, DEBRIS_X_OFFSET);
    w.body_y = add(w.body_y, w.speed_y);
    w.speed_y = add(w.speed_y, p.gravity);
    if (w.body_y >= p.dive_floor) {
        w.body_x = with_whole_part(w.body_x, p.landing_x);
        next_action();
    } else {
        w.body_x = add(w.body_x, std::int64_t { w.speed_x } * 16);
    }
}

// While the timer is not yet negative this only counts down; after that the body rises a pixel a
// tick to rise_limit and moves right a pixel a tick while short of the walk limit.
void Tick::approach()
{
    bool const ran_out = w.timer < 0;
    debris(w.timer, slot.x, DEBRIS_X_OFFSET);
    if (!ran_out)
        return;
    bool const short_of_limit = whole(w.body_x) < whole(p.walk_limit);
    if (w.body_y > p.rise_limit) {
        w.body_y = add(w.body_y, -ONE);
        if (short_of_limit)
            w.body_x = add(w.body_x, ONE);
    } else if (short_of_limit) {
        w.body_x = add(w.body_x, ONE);
    } else {
        next_action();
    }
}

// Stays hurt until HEAD_BUSY is cleared; a resumed Wait gets speed_x 1 so it ends on its next
// tick.
void Tick::hurt()
{
    if (w.hurt_count > 0 && --w.hurt_count == 0)
        ctx.sounds().push_back(p.hurt_sound);
    if (w.flag(HydraWork::HEAD_BUSY))
        return;
    slot.phase = slot.prev_phase;
    if (phase_of<Phase>(slot) == Phase::Wait) {
        w.speed_x = 1;
        health_palette();
    }
}

// The timer runs down while the body rises; once negative the sounds play once and the body shakes
// and sinks until below dive_floor, when the stage ends.
bool Tick::defeat()
{
    ctx.requests().set_player_effect(6);
    if (w.timer >= 0) {
        if (w.body_y > p.rise_limit)
            w.body_y = add(w.body_y, -ONE);
        debris(w.timer, slot.x, DEBRIS_X_OFFSET);
        if (w.timer < 0) {
            sound_from_list(p.sound_index);
            ctx.sounds().push_back(p.defeat_sound);
        }
    }
    if (w.timer < 0 && w.body_y > p.dive_floor) {
        enemies::push_stage_clear_signal(ctx);
        signal(signal::PlaneFill { 64, 64, 0xE000, 0 }); // clears the second boss plane
        freeze(slot);
        return true;
    }
    if (w.timer < 0) {
        // shake_index steps by two, so (index & 14) / 2 cycles the eight shake offsets in turn.
        auto const& [sx, sy] = p.shake[(w.shake_index & 14u) / 2u];
        w.body_x = add(w.body_x, std::int64_t { sx } * ONE);
        w.body_y = add(w.body_y, ONE + std::int64_t { sy } * ONE);
        w.shake_index = static_cast<std::uint8_t>(w.shake_index + 2);
        debris(w.timer, slot.x, DEBRIS_X_OFFSET);
    }
    return false;
}

void Tick::phase_step()
{
    switch (phase_of<Phase>(slot)) {
    case Phase::Walk:
        if (w.body_x > p.walk_limit)
            w.body_x = add(w.body_x, -ONE);
        else
            next_action();
        break;
    case Phase::HeadAttack:
        if (!w.flag(HydraWork::HEAD_BUSY))
            next_action();
        break;
    case Phase::Dive: dive(); break;
    case Phase::Approach: approach(); break;
    case Phase::Hurt: hurt(); break;
    case Phase::Wait:
        w.speed_x = add(w.speed_x, -1);
        if (w.speed_x <= 0)
            next_action();
        break;
    // The body keeps moving left while at or past the limit, and the script moves on once
    // BREATH_WANTED is cleared.
    case Phase::Breath:
        if (w.body_x >= p.walk_limit)
            w.body_x = add(w.body_x, -ONE);
        if (!w.flag(HydraWork::BREATH_WANTED))
            next_action();
        break;
    default: break;
    }
}

} // namespace hydra

template <>
void HydraHandler::update(enemies::EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                          assets::CollisionMap const&) const
{
    hydra::Tick t { m_params, ctx, slot, slot.type_state.as<HydraWork>() };
    if (phase_of<Phase>(slot) == Phase::Start)
        t.first_tick();
    t.react_to_hit(enemies::take_pending_hit(ctx, slot));
    // Health 0 gives index 0, otherwise health minus one capped at 15.
    t.health_index = slot.health == 0 ? 0 : std::min<std::size_t>(slot.health - 1u, 15);
    // The phase after the hit is taken and before the step; it alone decides whether objects are
    // pushed this tick.
    t.tick_phase = phase_of<Phase>(slot);

    if (phase_of<Phase>(slot) == Phase::Defeated) {
        // A frozen Hydra skips the head, breath, plane and object steps.
        if (t.defeat())
            return;
    } else {
        t.phase_step();
    }
    t.head_step();
    t.breath_step();
    t.post_step();
    // Outside Hurt and Defeated the post step runs again after the animation patch.
    if (phase_of<Phase>(slot) != Phase::Hurt && phase_of<Phase>(slot) != Phase::Defeated) {
        t.patch_animation();
        t.post_step();
    }
    t.shove_boxes();
    if (t.tick_phase != Phase::Defeated)
        t.push_objects();
}

// Breath, Flames, Hurt, Defeated and Start fall to the default and are immune, as is any tick with
// fade set.
template <>
std::uint8_t HydraHandler::hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const
{
    auto const& w = slot.type_state.read<HydraWork>();
    if (w.fade != 0)
        return enemies::CLASS_IMMUNE;
    switch (phase_of<Phase>(slot)) {
    case Phase::Walk:
    case Phase::HeadAttack:
    case Phase::Dive:
    case Phase::Wait: return enemies::CLASS_DAMAGE;
    case Phase::Approach: return w.timer < 0 ? enemies::CLASS_DAMAGE : enemies::CLASS_IMMUNE;
    default: return enemies::CLASS_IMMUNE;
    }
}

} // namespace quillon::bosses
