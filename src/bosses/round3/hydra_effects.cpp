// The Hydra's head, its fire breath, and what it shows through the game: the
// neck's wave scroll, the hit fade, colour cycling and plane patches, the
// shove boxes of its body, and the objects that hurt the player on touch.

#include "bosses/round3/hydra_tick.h"

#include "enemies/spawners.h"

namespace quillon::bosses::hydra {

namespace {

namespace palette = game_types::palette;
namespace signal = game_types::signal;
using Phase = HydraPhase;
namespace hs = head_state;
namespace bs = breath_state;

// Plane patch laid down when the breath starts charging.
constexpr std::uint32_t CHARGE_PATCH = 0x2D8D6;
// Plane patch laid down when the breath fires and when a hit fade ends, each time followed by the
// damage patch.
constexpr std::uint32_t REST_PATCH = 0x2D920;
constexpr std::uint16_t CHARGE_COLOUR = 0x0FA7;
// Palette line that takes the breath palette and the flicker fades.
constexpr std::uint8_t BREATH_LINE = 2;
// Passed as the limit to spawn_combat_object; if that call reports failure, the breath is dropped.
constexpr std::size_t BREATH_OBJECT_LIMIT = 8;
constexpr std::uint8_t BEAM_FIRST_LINE = 144;
constexpr std::uint8_t BEAM_LINES = 32;

// The largest number of fade steps any colour of the palette still needs:
// a 3-bit component climbs two steps a fade step.
std::int32_t fade_steps_left(combat::Palette const& colours)
{
    std::int32_t most = 0;
    for (auto const colour : colours) {
        // Components sit in bits 1-3, 5-7 and 9-11, and the smallest one sets the count:
        // components 3, 5 and 6 give a low of 3 and need 15 - 6 = 9 steps.
        auto const low = std::min({ (colour >> 1) & 7, (colour >> 5) & 7, (colour >> 9) & 7 });
        most = std::max(most, 15 - 2 * low);
    }
    return most;
}

} // namespace

// Moves the head one tick. The loop is HIDDEN, then WAITING, LUNGING, RETURNING and back to
// HIDDEN, started by HEAD_BUSY. When the body is defeated, the path is HIDDEN, COMING_OUT, FALLING
// instead.
void Tick::head_step()
{
    // This is taken before the state changes so that push_objects adds the head only if it was out
    // when the tick began.
    head_was_hidden = w.head_state == hs::HIDDEN;
    if (!head_was_hidden) {
        // debris() takes a 32-bit reference, so the 16-bit timer goes through a local and is
        // narrowed back.
        std::int32_t timer = w.head_timer;
        debris(timer, whole(w.head_x), p.head_debris_dx);
        w.head_timer = static_cast<std::int16_t>(timer);
    }
    // The rest height is head.dy pixels below the camera top, in 16.16.
    auto const rest = wrap32((std::int64_t { p.head.dy } + ctx.view().camera_y) * ONE);
    switch (w.head_state) {
    case hs::HIDDEN:
        // Defeat brings the head out whether or not an attack was asked for.
        if (tick_phase == Phase::Defeated) {
            w.head_x = wrap32((std::int64_t { p.head_enter_x } + ctx.view().camera_x) * ONE);
            w.head_y = rest;
            w.head_state = hs::COMING_OUT;
        } else if (w.flag(HydraWork::HEAD_BUSY)) {
            w.head_x = wrap32((std::int64_t { p.head_enter_x } + ctx.view().camera_x) * ONE);
            w.head_y = rest;
            w.head_timer = static_cast<std::int16_t>(by_level(p.timer_by_level));
            w.head_state = hs::WAITING;
            sound_from_list(0);
        }
        break;
    case hs::WAITING:
    case hs::COMING_OUT: {
        if (w.head_state == hs::WAITING && w.head_timer >= 0)
            break;
        // The head climbs a sixteenth of its distance to head_top each tick, but at least one
        // pixel. From 48 px below the target it climbs 3 px.
        auto const target = wrap32(std::int64_t { ctx.view().camera_y } * ONE + p.head_top);
        auto const d = wrap32((std::int64_t { w.head_y } - target) >> 4);
        w.head_y = add(w.head_y, -std::int64_t { d > ONE ? d : ONE });
        // On reaching the top, a waiting head lunges and a coming-out head falls. Both load
        // lunge_ticks, although only the lunge counts it down.
        if (target >= w.head_y) {
            w.head_state = w.head_state == hs::WAITING ? hs::LUNGING : hs::FALLING;
            w.head_count = p.lunge_ticks;
        }
        break;
    }
    case hs::LUNGING: {
        // head_x closes a thirty-second of its gap to the raw value 64 each tick, so it slides
        // left, fast at first and then slower.
        w.head_x = add(w.head_x, -(wrap32(std::int64_t { w.head_x } - 64) >> 5));
        auto const was = w.head_count;
        if (w.head_count > 0)
            --w.head_count;
        // The test uses the count from before the decrement, so a lunge_ticks of 0 or 1 turns back
        // on the first lunge tick.
        if (was <= 1) {
            w.head_state = hs::RETURNING;
            sound_from_list(0);
        }
        break;
    }
    case hs::RETURNING: {
        // On the way back the head moves right head_speed pixels a tick and sinks a thirty-second
        // of its gap to rest, at least one pixel.
        w.head_x = add(w.head_x, std::int64_t { p.head_speed } * ONE);
        auto const d = wrap32((std::int64_t { rest } - w.head_y) >> 5);
        w.head_y = add(w.head_y, d > ONE ? d : ONE);
        // Going past rest or leaving the view hides the head at rest height. Clearing HEAD_BUSY
        // lets the body ask for a new attack.
        if (rest < w.head_y || outside_view(ctx, whole(w.head_x), whole(w.head_y))) {
            w.head_state = hs::HIDDEN;
            w.head_y = rest;
            w.set_flag(HydraWork::HEAD_BUSY, false);
        }
        break;
    }
    // A falling head drops 2 px a tick with no floor here.
    default: w.head_y = add(w.head_y, 2 * ONE); break;
    }
}

// Steps the breath: IDLE, then LIFTING, CHARGING, BEAM, LOWERING and back to IDLE. Defeat parks it
// in ENDLESS_LIFT, which only raises the lift.
void Tick::breath_step()
{
    switch (w.breath_state) {
    case bs::IDLE:
        if (tick_phase == Phase::Defeated) {
            w.breath_state = bs::ENDLESS_LIFT;
            break;
        }
        if (!w.flag(HydraWork::BREATH_WANTED))
            break;
        w.breath_state = bs::LIFTING;
        // The first lift step happens on the same tick the breath is wanted.
        [[fallthrough]];
    case bs::LIFTING:
        // The lift rises one step a tick up to lift_steps. On the tick it is full, charging starts
        // with the level's count, and the first charge tick runs at once.
        if (w.lift != p.lift_steps) {
            ++w.lift;
        } else {
            w.breath_state = bs::CHARGING;
            w.charge = static_cast<std::int32_t>(by_level(p.charge_by_level));
            plane_patch(CHARGE_PATCH);
            charge_tick();
        }
        break;
    case bs::CHARGING: charge_tick(); break;
    case bs::BEAM:
        // Recoil pushes the body 8 px right a tick while it lasts.
        if (w.recoil > 0) {
            --w.recoil;
            w.body_x = add(w.body_x, 8 * ONE);
        }
        // Once beam_tick has cleared BREATHING, palette entry 0 and the plane are restored and the
        // lift comes down.
        if (!w.flag(HydraWork::BREATHING)) {
            palette(palette::SetEntry { 0, 0, 0 });
            signal(signal::PlaneRestore { 64, 4, 0xDA80 });
            w.breath_state = bs::LOWERING;
        }
        break;
    case bs::LOWERING:
        if (w.lift > 0) {
            --w.lift;
        } else {
            w.breath_state = bs::IDLE;
            w.set_flag(HydraWork::BREATH_WANTED, false);
        }
        break;
    default:
        if (w.lift < p.lift_steps)
            ++w.lift;
        break;
    }
    // Runs after the state step whatever the state is, as long as the beam is on.
    if (w.flag(HydraWork::BREATHING))
        beam_tick();
}

void Tick::charge_tick()
{
    auto const c = w.charge;
    // The last 64 ticks flash the body between the charge colour and its own.
    if (c < 64 && c % 2 == 0)
        palette(palette::FillLine { CHARGE_COLOUR, combat::HEALTH_LINE });
    else
        health_palette();
    // The count is decremented before the zero test, so a count loaded as 1 fires on its first
    // tick.
    w.charge = add(c, -1);
    if (w.charge <= 0) {
        fire();
        return;
    }
    // The breath sound plays once, on the tick the count equals breath_sound_at.
    if (static_cast<std::int64_t>(w.charge) == p.breath_sound_at)
        sound_from_list(p.breath_sound_index);

    // The wave phase is halved and masked into the 1024-entry sine index.
    auto const a = (w.wave_phase / 2u) & 1023u;
    // This gives the mouth's x in whole pixels: the origin offset from the body, minus the mouth's
    // sway.
    auto const ox
        = wrap32((std::int64_t { p.breath_origin.dx } * ONE + w.body_x - mouth_sway(ctx, w.wave_phase)) >> 16);
    auto const spark_x = add(ox, -48);
    // A spark comes every fourth count, 48 px left of the mouth.
    if (w.charge % 4 == 0) {
        auto const oy = add(wrap32(((std::int64_t { w.lift } + p.breath_origin.dy) * ONE + w.body_y
                                    + std::int64_t { sine(ctx, a) } * 4 + 0x1100000)
                                   >> 16),
                            24);
        enemies::spawn_scatter_particle(ctx, spark_x, oy, 2);
    }
    // Both x values are compared as unsigned 16-bit. Once the spark line reaches the player's x or
    // passes to its right, the player is pushed.
    if (static_cast<std::uint16_t>(spark_x) >= static_cast<std::uint16_t>(ctx.view().player_x))
        signal(signal::PushPlayer { 1 });
}

// Fires the breath: it restores the body colours and plane, enters BEAM with recoil loaded, and
// spawns the breath object.
void Tick::fire()
{
    health_palette();
    plane_patch(REST_PATCH);
    plane_patch(damage_patch());
    w.breath_state = bs::BEAM;
    w.recoil = p.recoil_ticks;
    sound_from_list(p.breath_start_sound_index);

    auto breath = one_tick_object(p.breath.mapping, p.breath.dx, p.breath.dy, p.breath.contact);
    breath.lifetime = p.flicker_ticks;
    // If the object cannot be spawned, the breath goes straight to lowering. The patches and sound
    // have already played, but no recoil or beam follows.
    if (!enemies::spawn_combat_object(ctx, breath, BREATH_OBJECT_LIMIT)) {
        w.set_flag(HydraWork::BREATHING, false);
        w.breath_state = bs::LOWERING;
        return;
    }
    w.set_flag(HydraWork::BREATHING, true);
    // The flicker count runs first, and after it the beam shrinks from breath_steps down to below
    // zero.
    w.flicker = p.flicker_ticks;
    w.beam = static_cast<std::int8_t>(p.breath_steps);
    signal(signal::PlaneFill { 32, 4, 0xDAC0, 0x6000 });
    palette(palette::SetLine { p.breath_palette, BREATH_LINE });
    palette(palette::SetEntry { 0, 0, 0 });
    beam_lines(w.beam);
}

// The beam is a band of lines centred in lines 144 to 175.
void Tick::beam_lines(std::int8_t step)
{
    signal(signal::LineScrollFill { BEAM_FIRST_LINE, BEAM_LINES, 0, 0 });
    // The step is masked to 0-31, so a step of -1 would read width entry 31.
    auto const n = p.beam_widths[static_cast<std::uint8_t>(step) & 31u];
    if (n == 0)
        return;
    auto const m = std::min<std::uint8_t>(n, BEAM_LINES);
    auto const first = static_cast<std::uint8_t>(BEAM_FIRST_LINE + (BEAM_LINES - m) / 2);
    signal(signal::LineScrollFill { first, m, 0, 0xFF00 });
}

void Tick::beam_tick()
{
    // Each call sets entry 0 to a 12-bit colour built from three slow random steps, then fades the
    // breath line toward the flicker palette.
    auto random_colour = [this] {
        auto const r1 = ctx.random().step_slow();
        auto const r2 = ctx.random().step_slow();
        auto const r3 = ctx.random().step_slow();
        auto const colour = static_cast<std::uint16_t>((r1 / 16u + r2 / 16u + r3) & 0xFFFu);
        palette(palette::SetEntry { colour, 0, 0 });
        palette(palette::FadeTo { p.flicker_palette, BREATH_LINE });
    };
    random_colour();
    if (w.flicker != 0) {
        // The two ticks with the highest flicker counts draw twice. With flicker_ticks 10, counts
        // 10 and 9 pass this test and 8 does not.
        if (static_cast<std::uint8_t>(w.flicker + 2) > p.flicker_ticks)
            random_colour();
        --w.flicker;
    } else if (w.beam < 0) {
        w.set_flag(HydraWork::BREATHING, false);
    } else {
        beam_lines(w.beam);
        w.beam = static_cast<std::int8_t>(w.beam - 1);
    }
}

void Tick::post_step()
{
    // A wave_step that differs from wave_speed drops by 2 a tick until it matches.
    if (w.wave_step != p.wave_speed)
        w.wave_step = static_cast<std::uint16_t>(w.wave_step - 2);

    // While a hit fade runs, it counts up by one a tick and takes one fade step every 8 counts. It
    // ends once the count / 8 exceeds the steps the current health palette needs, so a need of 9
    // ends at count 80.
    if (w.fade != 0) {
        w.fade = static_cast<std::uint8_t>(w.fade + 1);
        if (w.fade % 8 == 0) {
            combat::fade_to_health_palette(p.health, ctx.signals(), health_index);
            if (fade_steps_left(p.health.at(health_index)) < w.fade / 8) {
                w.fade = 0;
                plane_patch(REST_PATCH);
                plane_patch(damage_patch());
                // A fade that ends during Wait sets speed_x to 1.
                if (phase_of<Phase>(slot) == Phase::Wait)
                    w.speed_x = 1;
            }
        }
    }
    // Outside Walk and outside a fade, part of the health line rotates every eighth tick.
    if (w.fade == 0 && phase_of<Phase>(slot) != Phase::Walk) {
        auto const was = w.cycle_count++;
        if (was % 8 == 7)
            palette(palette::RotateRight { combat::HEALTH_LINE, 12, 4 });
    }
    if (w.fire_count != 0) {
        // Counts of 32 and over use patch 2, 16-31 patch 1, and 1-15 patch 0. As the count runs
        // down, the patches go 2, 1, 0.
        plane_patch(p.fire_patches[w.fire_count < 32 ? w.fire_count / 16u : 2u]);
        --w.fire_count;
    }

    // The neck sways: each line of the body plane is shifted along the wave.
    signal::ColumnScroll::Rows rows {};
    std::uint16_t t = w.wave_phase;
    for (auto& h : rows) {
        auto const sway = sine(ctx, (t / 2u) & 1023u) >> 12;
        h = static_cast<std::int16_t>(std::int64_t { whole(w.body_x) } + sway - ctx.view().camera_x);
        // Each row is wave_step further along the sine than the row above, which makes the neck
        // ripple.
        t = static_cast<std::uint16_t>(t + w.wave_step);
    }
    signal::ColumnScroll::Columns columns {};
    for (std::size_t k = 0; k < columns.size(); ++k) {
        // Column k reads the sine 128 + 32k past the wave phase, cancelling the body's height
        // against the camera.
        auto const s = sine(ctx, w.wave_phase + 128u + 32u * static_cast<std::uint32_t>(k)) >> 12;
        columns[k]
            = static_cast<std::int16_t>(std::int64_t { s } + ctx.view().camera_y - whole(w.body_y) - BODY_TO_SLOT_Y);
    }
    signal(signal::ColumnScroll { 1, rows, columns });

    // The phase moves 8 a tick, which is 4 entries of the sine index.
    w.wave_phase = static_cast<std::uint16_t>(w.wave_phase + 8);
    // The slot follows the body, with y set BODY_TO_SLOT_Y below it.
    slot.x = whole(w.body_x);
    slot.y = add(whole(w.body_y), BODY_TO_SLOT_Y);
}

void Tick::patch_animation()
{
    // The patch lists alternate every 8 ticks.
    ++w.anim_count;
    for (auto const address : p.patch_lists[(w.anim_count / 8u) & 1u])
        plane_patch(address);
}

void Tick::shove_boxes()
{
    // One shove box is sent per part, in a, b, c order. A part whose mapping is unknown sends an
    // all-zero box, so three boxes are always sent.
    for (auto const* part : { &p.part_a, &p.part_b, &p.part_c }) {
        auto const found = ctx.mappings().find(part->mapping);
        if (found == ctx.mappings().end()) {
            signal(signal::ShoveBox { 0, 0, 0, 0 });
            continue;
        }
        auto const box = combat::mapping_box(found->second);
        signal(signal::ShoveBox { add(add(slot.x, part->dx), box.dx), add(add(slot.y, part->dy), box.dy), box.half_w,
                                  box.half_h });
    }
}

void Tick::push_objects()
{
    for (auto const* part : { &p.part_a, &p.part_b, &p.part_c }) {
        auto zone = one_tick_object(part->mapping, add(slot.x, part->dx), add(slot.y, part->dy), part->contact);
        zone.body_contact = 1; // the body hurts like an enemy's body
        enemies::push_combat_object(ctx, zone);
    }
    if (head_was_hidden)
        return;
    auto head = one_tick_object(p.head_mapping, whole(w.head_x), whole(w.head_y), p.head.contact);
    // When the head's record has bit 11 set, vx carries it as -1.
    head.vx = (p.head.attribute & 0x0800) != 0 ? -1 : 0;
    enemies::push_combat_object(ctx, head);
}

} // namespace quillon::bosses::hydra
