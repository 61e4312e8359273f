/*
 * Runs the round-6 boss fight one tick at a time: Boss6Handler::update wraps the parameters,
 * context, slot and terrain in a Fight and calls its steps in a fixed order. Those steps run from
 * decoy bookkeeping and hits, through object steering, contact and the phase machine, to the hit
 * box and decoy. The fight's own state beyond the slot's fields sits in scratch fields read and
 * written with get and set, and TIMER counts ticks since the last go(). The first form rises at
 * door 3, then appears at chosen doors alongside a decoy panel at a second door. Once its share of
 * health is gone it blinks, fades and climbs back as the second form, whose attack depends on the
 * door it enters. The free functions pick doors, turn a line of aim into a 16-way code and spawn
 * the four pieces of a burst.
 */
#include "bosses/boss6.h"

#include "bosses/object_marks.h"
#include "core/fixed.h"
#include "enemies/ctx.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::bosses {

namespace {

using combat::AmbientObject;
using combat::CombatObject;
using enemies::EnemyCtx;
using enemies::EnemySlot;
using game_types::GameSignal;
using game_types::PaletteOp;
namespace ph = boss6_phase;
namespace sc = boss6_scratch;

// FORM holds one of these; first_form counts any value below SECOND_FORM, zero included, as the
// first form.
constexpr std::uint8_t FIRST_FORM = 1, SECOND_FORM = 2;
constexpr std::uint8_t HEALTH_LINE = 1, FORM_LINE = 3;
// Object lifetimes double as state tags for steer_objects: 1000 to 1002 are rising orbs by index,
// 4000 to 7002 are stopped orbs with their stop age folded in, and 2000 plus a delay marks a
// pillar.
constexpr std::uint16_t ORB_RISING = 1000, ORB_STOPPED = 4000, ORB_STOPPED_LAST = 7002, PILLAR_BASE = 2000;
constexpr std::uint8_t PUFF_KIND = 1, SPARK_KIND = 12, PETAL_KIND = 19;
constexpr std::uint16_t PETAL_MAPPING = 747, SPARK_MAPPING = 731;
constexpr std::uint8_t CLOUD_SOUND = 0xFC;
constexpr std::int32_t DECOY_DROP_TICKS = 20;
constexpr Palette BLACK {};

// go() both changes phase and zeroes TIMER; resume is the only path here that changes phase while
// the timer keeps running.
struct Fight : BossTick<Boss6> {

    bool first_form() const { return get<sc::FORM, std::uint8_t>() < SECOND_FORM; }
    bool defeated() const { return get<sc::DEFEATED>() != 0; }
    bool facing() const { return slot.facing_left != 0; }
    void toggle_facing() { slot.facing_left ^= 1; }
    void go(std::uint16_t phase)
    {
        slot.phase = phase;
        set<sc::TIMER>(0);
    }

    // Every door lookup clamps to 0..5, so an out-of-range door reads an end door: -1 reads door 0
    // and 9 reads door 5.
    static std::size_t door_index(std::int32_t door) { return static_cast<std::size_t>(std::clamp(door, 0, 5)); }
    std::int32_t door_x(std::int32_t door) const
    {
        return wrap32(std::int64_t { p.doors[door_index(door)].first } + ctx.camera_x);
    }
    std::int32_t door_y(std::int32_t door) const
    {
        return wrap32(std::int64_t { p.doors[door_index(door)].second } + ctx.camera_y);
    }
    // $FF faces the player, 1 faces right, anything else faces left.
    std::uint8_t door_facing(std::int32_t door) const
    {
        auto const rule = p.door_facing[door_index(door)];
        if (rule == 0xFF) return ctx.player_x >= door_x(door) ? 1 : 0;
        return rule == 1 ? 1 : 0;
    }
    void door_signal(std::int32_t door, std::int32_t frame)
    {
        ctx.signals.push_back(GameSignal::kabuki_door(static_cast<std::uint8_t>(door), static_cast<std::uint8_t>(frame)));
    }
    void fade_line(Palette const& colours, std::uint8_t line)
    {
        enemies::push_palette_signal(ctx, PaletteOp::fade_to(colours, line));
    }
    // Four health points per palette step: health 1 to 4 gives 0, 5 to 8 gives 1, and 0 also gives
    // 0.
    std::size_t health_index() const { return slot.health == 0 ? 0 : (slot.health - 1u) / 4; }

    // Empty when box_id has no entry in the mappings; callers then drop the explicit box, skip the
    // contact test or leave the decoy's box unset.
    std::optional<combat::BoxOffset> box_entry() const
    {
        auto const found = ctx.mappings.find(slot.box_id);
        if (found == ctx.mappings.end()) return std::nullopt;
        return combat::mapping_box(found->second);
    }

    void check_decoy();
    void petals();
    void take_hits();
    void resume();
    void steer_objects();
    void aim_orb(CombatObject& orb) const;
    void contact(std::int32_t n);
    void step(std::int32_t t);
    void hit_box_and_decoy();
    void push_decoy(std::int32_t k2, std::int32_t y, std::optional<combat::BoxOffset> const& box, bool vulnerable,
                    bool blink);

    void phase_start();
    void phase_rise(std::int32_t t);
    void phase_exit(std::int32_t t);
    void phase_hidden(std::int32_t n);
    void phase_enter(std::int32_t t);
    void phase_burst(std::int32_t t);
    void phase_climb(std::int32_t t);
    void phase_throw(std::int32_t t);
    void phase_leap(std::int32_t t);
    void phase_end(std::int32_t t);
    void phase_change(std::int32_t t);

    void throw_orbs();
    void raise_pillars();
    void spark();
    void smoke_puff();
    void dying_puffs(std::int32_t t);
    void cloud();
};

// Runs first in each tick and reads what last tick's decoy left behind. If this boss has no active
// decoy, DECOY_OPEN says it was open and a second door is still set, the drop countdown starts.
// All decoys are then erased, as hit_box_and_decoy builds a new one at the end of every tick.
void Fight::check_decoy()
{
    bool const standing = std::any_of(ctx.combat_objects.begin(), ctx.combat_objects.end(), [&](CombatObject const& o) {
        return marks::owned_by_current(ctx, o) && o.lifetime == DECOY_LIFETIME && o.active == 1;
    });
    // A decoy struck down last tick is gone from the list: it is dropped after a blink.
    if (!standing && get<sc::DECOY_OPEN>() != 0 && get<sc::SECOND_DOOR>() >= 0)
        set<sc::DECOY_COUNTDOWN>(DECOY_DROP_TICKS);
    set<sc::DECOY_OPEN>(0);
    std::erase_if(ctx.combat_objects, [&](CombatObject const& o) {
        return marks::owned_by_current(ctx, o) && o.lifetime == DECOY_LIFETIME;
    });
}

// Second form only, and not once defeated or during the change. PETAL_COUNTER counts calls; on the
// 32nd it resets and one petal falls from the top of the screen at a random x within 320 pixels of
// camera_x.
void Fight::petals()
{
    if (first_form() || defeated() || slot.phase == ph::CHANGE) return;
    auto counter = get<sc::PETAL_COUNTER>() + 1;
    if (counter < 32) {
        set<sc::PETAL_COUNTER>(counter);
        return;
    }
    set<sc::PETAL_COUNTER>(0);
    // The low bit of the word read before stepping picks the fall speed, and the second of three
    // steps gives x and the phase word, so each petal advances the generator three times.
    auto const before = ctx.random.word();
    ctx.random.step_slow();
    auto const r2 = ctx.random.step_slow();
    ctx.random.step_slow();
    AmbientObject petal;
    petal.vy = (before & 1) != 0 ? 0x14000 : 0xA000;
    petal.x = wrap32(std::int64_t { r2 % 320 } + ctx.camera_x);
    petal.y = ctx.camera_y;
    petal.origin_x = petal.x;
    petal.origin_y = petal.y;
    petal.mapping = PETAL_MAPPING;
    petal.attr = 0x4000;
    petal.phase_word = (r2 & 1) == 0 ? 64 : 0;
    petal.kind = PETAL_KIND;
    enemies::push_ambient_object(ctx, petal);
}

// A hit taken while standing goes to RECOVER with a fresh timer. From any other phase the
// interrupted phase resumes without resetting TIMER, so its animation carries on where it was.
void Fight::resume()
{
    if (slot.prev_phase == ph::STAND) {
        go(ph::RECOVER);
    } else {
        slot.phase = slot.prev_phase;
    }
}

// Only a hurt or defeat result matters, and only in the matching phase registered by phase_start;
// FLASH_STATE restarts for either. A defeat sets DEFEATED, yet the first form still goes through
// BLINK and the change, losing its decoy door.
void Fight::take_hits()
{
    auto const taken = enemies::take_pending_hit(ctx, slot);
    if (taken != enemies::HIT_HURT && taken != enemies::HIT_DEFEATED) return;
    set<sc::FLASH_STATE, std::uint32_t>(p.flash_length);
    if (slot.phase == ph::DEFEAT && taken == enemies::HIT_DEFEATED) {
        set<sc::DEFEATED>(1);
        set<sc::INVULNERABLE>(20);
        if (!first_form()) return resume();
        set<sc::SECOND_DOOR>(-1);
        go(ph::BLINK);
    } else if (slot.phase == ph::HURT && taken == enemies::HIT_HURT) {
        if (!first_form()) {
            set<sc::INVULNERABLE>(20);
            return resume();
        }
        set<sc::SECOND_DOOR>(-1);
        // The first form gives way to the second once its own share of health is spent.
        if (slot.health > p.form_health) {
            set<sc::INVULNERABLE>(25);
            go(ph::RECOIL);
        } else {
            go(ph::BLINK);
        }
    }
}

// Aims at 16 pixels above the player and scales each axis of the ratio from direction_ratio by 4.
void Fight::aim_orb(CombatObject& orb) const
{
    auto const d = enemies::direction_ratio(orb.x, orb.y, ctx.player_x, wrap32(std::int64_t { ctx.player_y } - 16));
    orb.vx = wrap32(std::int64_t { d.ux } * 4);
    orb.vy = wrap32(std::int64_t { d.uy } * 4);
}

// Walks this boss's objects once a tick and drives each by the state its lifetime tag encodes.
// Sounds wanted during the walk are queued after it, in order.
void Fight::steer_objects()
{
    std::vector<std::uint8_t> sounds;
    auto const top = static_cast<std::uint16_t>(slot.y - 160);
    for (auto& o : ctx.combat_objects) {
        if (!marks::owned_by_current(ctx, o)) continue;
        auto const screen_y = std::int64_t { o.y } - ctx.camera_y;
        bool const piece = std::find(p.piece_mappings.begin(), p.piece_mappings.end(), o.mapping) != p.piece_mappings.end();
        // Pieces fly through the band of the door sills.
        if (piece && screen_y >= 104 && screen_y <= 127) o.hit_terrain = 0;
        auto const life = o.lifetime;
        // A rising orb's next y is predicted from its 16.16 position plus vy and ay. When that
        // reaches the ceiling 160 above the boss, compared as 16-bit words, the orb is pinned
        // there and all its motion is cleared.
        if (life >= ORB_RISING && life <= ORB_RISING + 2) {
            o.mapping = p.orb_frames[(o.age / 2u) % 6];
            auto const next = static_cast<std::uint16_t>(
                (std::int64_t { o.y } * 65536 + o.y_frac + std::int64_t { o.vy } + o.ay) >> 16);
            if (next <= top) {
                o.y = wrap32(std::int64_t { slot.y } - 160);
                o.vx = o.vy = o.ax = o.ay = 0;
                o.x_frac = o.y_frac = 0;
                // The stop age is folded into the tag: orb 2 stopping at age 40 gets 1002 + 3000 +
                // 120 = 4122. Capping the age at 1000 keeps the tag within ORB_STOPPED_LAST.
                o.lifetime = static_cast<std::uint16_t>(life + 3000 + 3 * std::min<std::uint16_t>(o.age, 1000));
            }
        } else if (life >= ORB_STOPPED && life <= ORB_STOPPED_LAST) {
            // Undoes that encoding: 4122 gives u 122, j 2 for the orb index and q 40 for the age
            // it stopped at. Orbs thrown already stopped have q 0.
            auto const u = life - ORB_STOPPED;
            auto const j = u % 3, q = u / 3;
            o.mapping = p.orb_frames[(o.age / 2u) % 6];
            static constexpr std::array<int, 3> AIM_DELAY = { 60, 1, 30 };
            // Drift apart, hover, then home in one after another.
            if (o.age == static_cast<std::uint16_t>(q + 1)) {
                o.vx = (j - 1) * 0x10000;
                o.vy = o.ay = 0;
                o.x_frac = 1;
                o.y_frac = 0;
            }
            if (o.age == static_cast<std::uint16_t>(q + 70)) {
                o.vx = o.vy = o.ax = o.ay = 0;
                o.x_frac = 1;
                o.y_frac = 0;
            }
            if (o.age == static_cast<std::uint16_t>(q + AIM_DELAY[j] + 71)) {
                aim_orb(o);
                o.ax = o.ay = 0;
                o.x_frac = o.y_frac = 0;
                sounds.push_back(p.aim_sound);
                sounds.push_back(p.orb_sound);
            }
        } else if (life >= PILLAR_BASE && o.mapping == p.pillar_mapping) {
            auto const delay = life - PILLAR_BASE;
            if (o.age >= delay && o.vy == 0) {
                auto const n = o.age - delay;
                o.x_frac = 1;
                // Up from below the stage ten pixels a tick, to stand at 216, then sink.
                o.y = wrap32(std::max<std::int64_t>(std::int64_t { ctx.camera_y } + 216,
                                                    std::int64_t { ctx.camera_y } + 288 - 10 * n));
                // From 288 the pillar reaches 216 at n 8, where 288 - 80 is clamped up. It stands
                // there until n 38, when a downward vy ends the guard above.
                if (n >= 38) o.vy = 0x12000;
            }
        }
    }
    for (auto s : sounds)
        queue(s);
}

// Gets TIMER after this tick's increment, so STAND is tested only on its first 31 ticks. The
// centre negates dx when facing left and uses 16 - dy under a vertical flip: with x 100, dx 4 and
// facing left, cx is 96. Overlap must be strict, a leap widens the vertical reach by 16, and
// nothing happens if forced contact is already set.
void Fight::contact(std::int32_t n)
{
    bool test = false;
    switch (slot.phase) {
    case ph::STAND: test = n < 32; break;
    case ph::BURST: test = first_form() && get<sc::INVULNERABLE>() == 0; break;
    case ph::THROW: test = !first_form() && get<sc::INVULNERABLE>() == 0; break;
    case ph::LEAP:
    case ph::RECOVER: test = !first_form(); break;
    default: break;
    }
    if (!test) return;
    auto const box = box_entry();
    if (!box || ctx.forced_contact != 0 || !ctx.player_box) return;
    bool const turned_over = slot.attr_override && (*slot.attr_override & combat::ATTR_VERTICAL_FLIP) != 0;
    auto const cx = std::int64_t { slot.x } + (facing() ? -box->dx : box->dx);
    auto const cy = std::int64_t { slot.y } + (turned_over ? 16 - box->dy : box->dy - 16);
    auto const extra = slot.phase == ph::LEAP ? 16 : 0;
    auto const& player = *ctx.player_box;
    if (std::llabs(player.x - cx) < std::int64_t { box->half_w } + player.half_w
        && std::llabs(player.y - cy) < std::int64_t { box->half_h } + player.half_h + extra) {
        ctx.forced_contact = 1;
        ctx.forced_contact_damage = 1;
    }
}

// Sets up the first form at door 3, with the decoy at door 5 and no last door. Health is
// form_health plus extra_health, and the boss is placed rise_time below door 3 so that phase_rise
// can lift it.
void Fight::phase_start()
{
    set<sc::FORM, std::uint8_t>(FIRST_FORM);
    slot.health = static_cast<std::uint16_t>(p.form_health + p.extra_health);
    slot.hurt_phase = ph::HURT;
    slot.defeat_phase = ph::DEFEAT;
    slot.explicit_box.reset();
    stop();
    set<sc::DOOR>(3);
    set<sc::SECOND_DOOR>(5);
    set<sc::SECOND_FACING>(0);
    set<sc::DEFEATED>(0);
    set<sc::LAST_DOOR>(-1);
    set<sc::DECOY_COUNTDOWN>(0);
    enemies::push_palette_signal(ctx, PaletteOp::fill_line(0, HEALTH_LINE));
    slot.x = door_x(3);
    slot.y = wrap32(std::int64_t { door_y(3) } + p.rise_time);
    slot.facing_left = 1;
    slot.box_id = p.base_mapping;
    go(ph::RISE);
}

void Fight::phase_rise(std::int32_t t)
{
    ctx.player_effect = 5;
    // Line 3 fades in over the rise, one palette every 8 ticks.
    if (t > 34 && (t - 35) % 8 == 7) {
        // The first fade is at t 42 with k 8. k then falls by one every 8 ticks, reaching 0 at t
        // 106 and staying there, so fade_palettes is read at 0 to 8.
        auto const k = std::max(8 - (t - 35) / 8, 0);
        enemies::push_palette_signal(ctx, PaletteOp::set_line(p.fade_palettes[static_cast<std::size_t>(k)], FORM_LINE));
    }
    // y is door + rise_time + (t + 1) * rise_step. With a rise_step of -1 the boss meets the
    // door's y on the last rising tick, t = rise_time - 1.
    if (t < p.rise_time) {
        slot.y = wrap32(std::int64_t { door_y(get<sc::DOOR>()) } + p.rise_time + std::int64_t { t + 1 } * p.rise_step);
        return;
    }
    auto const u = t - p.rise_time;
    if (u == 30) queue(p.rise_sound);
    // Then the 88 entrance frames play, with the rise sound at u 30, before the boss goes to EXIT.
    if (u < 88) slot.box_id = p.entrance_frames[static_cast<std::size_t>(u)];
    else go(ph::EXIT);
}

// The first form turns both itself and the decoy round before closing. The health line fades to
// black over the first 24 ticks while the 24 exit frames play. HIDDEN follows after 43 ticks in
// the first form and after 48 in the second.
void Fight::phase_exit(std::int32_t t)
{
    bool const first = first_form();
    auto const door = get<sc::DOOR>(), second = get<sc::SECOND_DOOR>();
    if (t < 24) fade_line(BLACK, HEALTH_LINE);
    if (t == 0) {
        if (first) {
            toggle_facing();
            set<sc::SECOND_FACING>(get<sc::SECOND_FACING>() ^ 1);
        }
        queue(p.door_sound);
        door_signal(door, slot.facing_left * 4 + 1);
        if (first && second >= 0) door_signal(second, get<sc::SECOND_FACING>() != 0 ? 5 : 1);
    }
    // The panel turns through frames 1..5 and back to 0, one every 8 ticks.
    if (t >= 8 && t <= 40 && t % 8 == 0) {
        auto const f = t / 8;
        // Counting the opening signal, a boss facing left sends door frames 5, 4, 3, 2, 1, 0 and a
        // boss facing right sends 1, 2, 3, 4, 5, 0.
        door_signal(door, facing() ? 5 - f : (f + 1) % 6);
        if (first && second >= 0) door_signal(second, get<sc::SECOND_FACING>() != 0 ? 5 - f : (f + 1) % 6);
    }
    slot.box_id = t < 24 ? p.exit_frames[static_cast<std::size_t>(t)] : 0;
    if (first ? (t == 23 || t == 38) : (t == 24 || t == 39)) queue(p.close_sound);
    if (t + 1 >= (first ? 43 : 48)) go(ph::HIDDEN);
}

// Gets n = t + 1 and waits 63 ticks invisible before picking a door. A defeated boss takes door 1;
// otherwise choose_boss6_attack rolls one against LAST_DOOR. The first form also rolls a decoy
// door, passing the main door as the one to avoid.
void Fight::phase_hidden(std::int32_t n)
{
    slot.box_id = 0;
    if (n < 64) return;
    auto const k = defeated() ? std::int32_t { 1 } : std::int32_t { choose_boss6_attack(p, ctx, get<sc::LAST_DOOR>()) };
    set<sc::DOOR>(k);
    set<sc::LAST_DOOR>(k);
    if (first_form()) {
        auto const k2 = std::int32_t { choose_boss6_attack(p, ctx, k) };
        set<sc::SECOND_DOOR>(k2);
        set<sc::DECOY_COUNTDOWN>(0);
        // A new decoy door starts with no countdown, so the decoy is open from the first STAND or
        // BURST tick.
        set<sc::SECOND_FACING>(door_facing(std::min(k2, 5)));
    }
    // The roll is clamped to door 5 for placement, while DOOR keeps the rolled value.
    slot.x = door_x(std::min(k, 5));
    slot.y = door_y(std::min(k, 5));
    slot.facing_left = door_facing(std::min(k, 5));
    go(ph::ENTER);
}

// Opens the door over 48 ticks, with the decoy's door opening alongside in the first form. The
// boss is invisible for 16 ticks and then plays 36 appear frames. After 52 ticks the first form
// bursts, a defeated boss starts dying, and otherwise the door's entry in door_attacks names the
// next phase.
void Fight::phase_enter(std::int32_t t)
{
    bool const first = first_form();
    if (t < 48 && t % 8 == 0) {
        auto const f = t / 8;
        door_signal(get<sc::DOOR>(), slot.facing_left == 1 ? (f + 1) % 6 : 5 - f);
        auto const second = get<sc::SECOND_DOOR>();
        if (first && second >= 0) door_signal(second, get<sc::SECOND_FACING>() != 0 ? (f + 1) % 6 : 5 - f);
    }
    // t is 0 only in the else branch, since the first test needs t of 16 or more. The door sound
    // plays three times in the first form and once in the second.
    if (t >= 16 && !first) {
        fade_to_health_palette(p.health_palette, ctx.signals, health_index());
    } else if (t == 0) {
        for (int i = 0; i < (first ? 3 : 1); ++i)
            queue(p.door_sound);
    }
    // A defeated boss puffs smoke on every tick it spends entering.
    if (defeated()) smoke_puff();
    if (t < 16) slot.box_id = 0;
    else if (t - 16 < 36) slot.box_id = p.appear_frames[static_cast<std::size_t>(t - 16)];
    else slot.box_id = p.base_mapping;
    if (t + 1 < 52) return;
    if (first) {
        go(ph::BURST);
    } else if (defeated()) {
        queue(p.defeat_sound);
        go(ph::DYING);
        set<sc::RISEN>(0);
    } else {
        go(p.door_attacks[door_index(get<sc::DOOR>())]);
    }
}

// Plays 44 burst frames, then stands. The second form fires eight fixed codes at t 0, 5 and so on
// to 35. The first form fires once at t 24 from itself and once from the decoy's door, each aimed
// from 24 pixels above its source at 16 above the player.
void Fight::phase_burst(std::int32_t t)
{
    if (t == 0) queue(p.rise_sound);
    if (t < 44) slot.box_id = p.burst_frames[static_cast<std::size_t>(t)];
    if (!first_form()) {
        if (t % 5 == 0 && t <= 35) spawn_boss6_burst(p, ctx, slot.x, slot.y, p.burst_codes[static_cast<std::size_t>(t / 5)]);
    } else if (t == 24) {
        auto const tx = ctx.player_x, ty = wrap32(std::int64_t { ctx.player_y } - 16);
        spawn_boss6_burst(p, ctx, slot.x, slot.y, boss6_aim(p, slot.x, wrap32(std::int64_t { slot.y } - 24), tx, ty));
        auto const second = get<sc::SECOND_DOOR>();
        if (second >= 0) {
            auto const k2 = std::min(second, 5);
            auto const x = door_x(k2), y = door_y(k2);
            spawn_boss6_burst(p, ctx, x, y, boss6_aim(p, x, wrap32(std::int64_t { y } - 24), tx, ty));
        }
    }
    if (t + 1 >= 44) {
        slot.box_id = p.base_mapping;
        go(ph::STAND);
    }
}

// While RISEN is clear the boss climbs a pixel a tick from 120 below door 4. On the first tick its
// screen y is under 209 it is pinned at 208 and TIMER restarts without a phase change, so the 88
// entrance frames play from 0, with the sound at t 29. The boss then turns and leaves by EXIT.
void Fight::phase_climb(std::int32_t t)
{
    if (get<sc::RISEN>() == 0) {
        --slot.y;
        if (std::int64_t { slot.y } - ctx.camera_y < 209) {
            slot.y = wrap32(std::int64_t { ctx.camera_y } + 208);
            set<sc::TIMER>(0);
            set<sc::RISEN>(1);
        }
        return;
    }
    if (t == 29) queue(p.rise_sound);
    if (t < 88) {
        slot.box_id = p.entrance_frames[static_cast<std::size_t>(t)];
        return;
    }
    slot.box_id = p.exit_frames[0];
    toggle_facing();
    go(ph::EXIT);
}

// The orbs leave on t 31 of the 56 throw frames.
void Fight::phase_throw(std::int32_t t)
{
    if (t < 56) slot.box_id = p.throw_frames[static_cast<std::size_t>(t)];
    if (t == 31) throw_orbs();
    if (t + 1 >= 56) {
        slot.box_id = p.base_mapping;
        go(ph::STAND);
    }
}

// At t 0 the boss jumps with vy -0x60000 and ay 0x6000, heading right from door 0 and left from
// any other door, and the three pillars start.
void Fight::phase_leap(std::int32_t t)
{
    if (t == 0) {
        slot.ay = 0x6000;
        slot.vy = -0x60000;
        slot.vx = get<sc::DOOR>() == 0 ? 0x18000 : -0x18000;
        raise_pillars();
    }
    auto const sx = std::int64_t { slot.x } - ctx.camera_x;
    // Horizontal travel stops at screen x 256 going right, or below 64 going left; the boss keeps
    // hopping until then.
    if ((slot.vx > 0 && sx >= 256) || (slot.vx < 0 && sx < 64)) slot.vx = 0;
    bool const high = std::int64_t { slot.y } - ctx.camera_y < 72;
    slot.box_id = static_cast<std::uint16_t>(p.base_mapping + (high ? 2 : 1));
    if (high) {
        auto const count = get<sc::SPARK_COUNTER>() + 1;
        set<sc::SPARK_COUNTER>(count >= 16 ? 0 : count);
        if (count >= 16) spark();
    }
    // Landing is checked from t 1 and only while falling. Solid terrain at the boss's point, or
    // reaching the door's floor, ends the fall.
    if (t < 1 || slot.vy < 0) return;
    auto const floor = door_y(get<sc::DOOR>());
    if (!terrain.is_solid(slot.x, slot.y) && slot.y < floor) return;
    // At or below the floor the boss is set on it. On terrain above the floor, y rounds down to a
    // multiple of 8, so 203 becomes 200.
    slot.y = slot.y >= floor ? floor : (slot.y & ~7);
    if (slot.vx != 0) {
        slot.vy = -0x60000; // another hop
        return;
    }
    stop();
    // DOOR flips between 0 and 2, with any other value becoming 0, so the next leap goes the other
    // way.
    set<sc::DOOR>(get<sc::DOOR>() == 0 ? 2 : 0);
    toggle_facing();
    slot.box_id = p.base_mapping;
    go(ph::STAND);
}

// The cloud and its sound come at t 40, and the fight ends after 180 ticks.
void Fight::phase_end(std::int32_t t)
{
    ctx.player_effect = 6;
    if (t == 40) {
        cloud();
        queue(CLOUD_SOUND);
    }
    if (t + 1 < 180) return;
    leave_fight();
}

// Runs 314 ticks with the boss invisible. The health and form lines fade to black every 4 ticks up
// to t 51, the form sound plays at t 102, and the form line fades toward form_palette every 4
// ticks from t 263. On the last tick the second form is set up 120 below door 4, ready to climb.
void Fight::phase_change(std::int32_t t)
{
    auto const n = t + 1;
    auto const anim = ctx.player_anim.value_or(0);
    if (!ctx.player_anim || (anim != 41 && anim != 42 && anim != 43 && anim != 46)) ctx.player_effect = 5;
    bool settle = true;
    if (t < 52 && n % 4 == 0) {
        fade_line(BLACK, HEALTH_LINE);
        fade_line(BLACK, FORM_LINE);
    } else if (t >= 262 && n % 4 == 0) {
        fade_line(p.form_palette, FORM_LINE);
    } else if (t == 102) {
        queue(p.form_sound);
        settle = false;
    }
    slot.box_id = 0;
    // Health resets to form_health unless the boss was already defeated. A defeated boss keeps
    // DEFEATED, so phase_hidden sends it to door 1 and phase_enter sends it on to DYING.
    if (!settle || n < 314) return;
    set_health_palette(p.health_palette, ctx.signals, 3);
    set<sc::FORM, std::uint8_t>(SECOND_FORM);
    if (!defeated()) slot.health = p.form_health;
    set<sc::DOOR>(4);
    set<sc::LAST_DOOR>(-1);
    slot.x = door_x(4);
    slot.y = wrap32(std::int64_t { door_y(4) } + 120);
    slot.box_id = p.entrance_frames[0];
    go(ph::CLIMB);
    set<sc::RISEN>(0);
}

// Gets the timer's value from before this tick's increment, so t is 0 on the first tick after
// go(), and n = t + 1 counts ticks in the phase. Phases without a case here fall back to STAND.
void Fight::step(std::int32_t t)
{
    auto const n = t + 1;
    switch (slot.phase) {
    case ph::START: phase_start(); break;
    case ph::RISE: phase_rise(t); break;
    // STAND lasts 32 ticks. The first form holds its base frame throughout, while the second form
    // turns and shows exit frame 0 before EXIT.
    case ph::STAND:
        if (first_form()) slot.box_id = p.base_mapping;
        if (n < 32) break;
        if (!first_form()) {
            toggle_facing();
            slot.box_id = p.exit_frames[0];
        }
        go(ph::EXIT);
        break;
    case ph::EXIT: phase_exit(t); break;
    case ph::HIDDEN: phase_hidden(n); break;
    case ph::ENTER: phase_enter(t); break;
    case ph::BURST: phase_burst(t); break;
    case ph::CLIMB: phase_climb(t); break;
    case ph::THROW: phase_throw(t); break;
    case ph::LEAP: phase_leap(t); break;
    // RECOVER, reached through resume after a hit while standing, lasts 60 ticks before the boss
    // turns to leave.
    case ph::RECOVER:
        if (n < 60) break;
        toggle_facing();
        slot.box_id = p.exit_frames[0];
        go(ph::EXIT);
        break;
    // Dying lasts 120 ticks, with two puffs every tick and the death sound on every 15th.
    case ph::DYING:
        ctx.player_effect = 6;
        if (n % 15 == 0) queue(p.death_sound);
        dying_puffs(t);
        if (n >= 120) {
            slot.box_id = 0;
            go(ph::END);
        }
        break;
    case ph::END: phase_end(t); break;
    case ph::CHANGE: phase_change(t); break;
    // The boss shows on even ticks and vanishes on odd ones for 128 ticks, then the change begins.
    case ph::BLINK:
        slot.box_id = t % 2 == 0 ? p.base_mapping : 0;
        if (n >= 128) {
            slot.box_id = 0;
            go(ph::CHANGE);
        }
        break;
    case ph::RECOIL:
        if (n >= 20) go(ph::EXIT);
        break;
    default: go(ph::STAND); break;
    }
}

// Last in the tick, after step has chosen the frame, so the boss's explicit box and the decoy both
// follow it. The decoy is skipped in the second form, with no second door, in BLINK or while
// box_id is 0, and those ticks do not advance the countdown.
void Fight::hit_box_and_decoy()
{
    auto const box = box_entry();
    auto const extra = slot.phase == ph::LEAP ? 16 : 0;
    if (box) slot.explicit_box = combat::BoxOffset { box->dx, box->dy - 16, box->half_w, box->half_h + extra };
    else slot.explicit_box.reset();

    auto const second = get<sc::SECOND_DOOR>();
    if (!first_form() || second < 0 || slot.phase == ph::BLINK) return;
    auto const k2 = std::min(second, 5);
    auto y = door_y(k2);
    // TIMER here is one ahead of step's t. So rise_time - TIMER equals the boss's offset rise_time
    // + (t + 1) * rise_step when rise_step is -1, which keeps the decoy level with the boss.
    auto const timer = get<sc::TIMER>();
    // The decoy rises with the boss, a pixel a tick.
    if (slot.phase == ph::RISE && timer <= p.rise_time) y = wrap32(std::int64_t { y } + p.rise_time - timer);
    if (slot.box_id == 0) return;
    auto const countdown = get<sc::DECOY_COUNTDOWN>();
    bool vulnerable = false;
    // From 20, the decoy is shown on even counts and hidden on odd ones. At a count of 1 the door
    // is cleared instead of pushing a decoy. Only at 0 is the decoy open, and then only in STAND
    // or BURST.
    if (countdown > 0) {
        set<sc::DECOY_COUNTDOWN>(countdown - 1);
        if (countdown - 1 == 0) {
            set<sc::SECOND_DOOR>(-1);
            return;
        }
    } else if (countdown == 0) {
        vulnerable = slot.phase == ph::STAND || slot.phase == ph::BURST;
    }
    set<sc::DECOY_OPEN>(vulnerable ? 1 : 0);
    push_decoy(k2, y, box, vulnerable, countdown > 0 && countdown % 2 == 1);
}

// Builds the decoy from the boss's current frame, copied into all four cycle frames so it holds
// that pose, and mirrors it by SECOND_FACING. Its DECOY_LIFETIME tag is what check_decoy looks
// for, and blink hides it for the tick.
void Fight::push_decoy(std::int32_t k2, std::int32_t y, std::optional<combat::BoxOffset> const& box, bool vulnerable,
                       bool blink)
{
    auto const mirrored = static_cast<std::uint8_t>(get<sc::SECOND_FACING>() != 0 ? 1 : 0);
    CombatObject decoy;
    decoy.parent = ctx.current_index;
    decoy.hostile = 1;
    decoy.active = 1;
    decoy.x = door_x(k2);
    decoy.y = y;
    decoy.mapping = slot.box_id;
    decoy.flip = mirrored;
    decoy.frame_cycle = std::array<combat::CycleFrame, 4> {};
    for (auto& frame : *decoy.frame_cycle)
        frame = { slot.box_id, mirrored };
    decoy.box_mode = combat::BoxMode::Explicit;
    if (box) {
        decoy.box_dx = mirrored != 0 ? -box->dx : box->dx;
        decoy.box_dy = box->dy - 16;
        decoy.box_half_w = box->half_w;
        decoy.box_half_h = box->half_h + (slot.phase == ph::LEAP ? 16 : 0);
    }
    decoy.attr = 0x2000;
    decoy.lifetime = DECOY_LIFETIME;
    decoy.power = 1;
    decoy.deflected = 1; // never stopped by the terrain
    decoy.body_contact = 1;
    decoy.hidden = blink ? 1 : 0;
    // Open, the player's weapons break it; closed, they pass through and it cannot hurt.
    if (vulnerable) decoy.break_effect.effect_kind = combat::BreakKind::Debris;
    else decoy.harmless = 1;
    enemies::push_combat_object(ctx, std::move(decoy));
}

// Three orbs start 32 pixels to one side of the boss. Rising orbs start 56 pixels up and fly
// sideways the other way while a negative ay speeds their climb. Stopped orbs go straight to the
// ceiling 160 above, where steer_objects takes over.
void Fight::throw_orbs()
{
    std::int32_t const d = slot.facing_left == 1 ? 1 : -1;
    // A boss standing too high for the rise starts its orbs stopped.
    bool const rising = static_cast<std::uint16_t>(slot.y - 160) < static_cast<std::uint16_t>(slot.y - 57);
    for (std::uint16_t j = 0; j < 3; ++j) {
        auto orb = marks::owned_object(ctx, wrap32(std::int64_t { slot.x } + 32 * d), 0);
        if (rising) {
            orb.lifetime = static_cast<std::uint16_t>(ORB_RISING + j);
            orb.y = wrap32(std::int64_t { slot.y } - 56);
            orb.vx = -d * 0x20000;
            orb.ay = -0x2000;
        } else {
            orb.lifetime = static_cast<std::uint16_t>(ORB_STOPPED + j);
            orb.y = wrap32(std::int64_t { slot.y } - 160);
        }
        orb.mapping = p.orb_frames[0];
        orb.attr = 0x4000;
        orb.power = p.orb_power;
        orb.box_mode = combat::BoxMode::CurrentPose;
        // A spawn refused under BOSS6_OBJECT_LIMIT ends the throw, and each orb that does spawn
        // gets its own sound.
        if (!enemies::spawn_combat_object(ctx, orb, BOSS6_OBJECT_LIMIT)) return;
        queue(p.orb_sound);
    }
}

// Places one pillar under each of doors 0 to 2, 288 below the camera top. Facing left, they rise
// from door 0 onward at delays of 20, 70 and 120; facing right, the order starts from door 2.
void Fight::raise_pillars()
{
    static constexpr std::array<std::uint16_t, 3> DELAYS = { 2020, 2070, 2120 };
    for (std::size_t i = 0; i < 3; ++i) {
        auto pillar = marks::owned_object(ctx, door_x(static_cast<std::int32_t>(i)),
                                          wrap32(std::int64_t { ctx.camera_y } + 288));
        pillar.lifetime = slot.facing_left != 0 ? DELAYS[i] : DELAYS[2 - i];
        pillar.mapping = p.pillar_mapping;
        pillar.attr = 0x2000;
        pillar.power = p.pillar_power;
        pillar.deflected = 1;
        enemies::spawn_combat_object(ctx, pillar, BOSS6_OBJECT_LIMIT);
    }
}

// The random low bit picks left or right. The spark starts 24 pixels above the boss moving up,
// falls back under ay 0x3000 and lasts 80 ticks.
void Fight::spark()
{
    auto const before = ctx.random.word();
    ctx.random.step_slow();
    AmbientObject s;
    s.x = slot.x;
    s.y = wrap32(std::int64_t { slot.y } - 24);
    s.vx = (before & 1) != 0 ? 0x40000 : -0x40000;
    s.vy = -0x80000;
    s.ay = 0x3000;
    s.timer = 80;
    s.mapping = SPARK_MAPPING;
    s.attr = 0x4000;
    s.kind = SPARK_KIND;
    enemies::push_ambient_object(ctx, s);
}

// Each puff lands within 16 pixels either side of the boss and up to 63 pixels above its y, then
// rises slowly.
void Fight::smoke_puff()
{
    auto const r1 = ctx.random.step_slow();
    auto const r2 = ctx.random.step_slow();
    AmbientObject puff;
    puff.x = wrap32(std::int64_t { slot.x } + (r1 % 32) - 16);
    puff.y = wrap32(std::int64_t { slot.y } - (r2 % 64));
    puff.vy = -0x8000;
    puff.kind = PUFF_KIND;
    enemies::push_ambient_object(ctx, puff);
}

// Centres on the boss's hit box when one can be found, otherwise on 16 pixels above slot.y. The
// offsets cycle through 13 entries of debris_offsets, and each tick adds a plain puff and a
// flipped puff at the same spot.
void Fight::dying_puffs(std::int32_t t)
{
    std::int32_t cx = slot.x, cy = wrap32(std::int64_t { slot.y } - 16);
    if (slot.explicit_box || ctx.mappings.contains(slot.box_id)) {
        auto const centre = combat::object_hit_box(
            ctx.mappings, { .x = slot.x,
                            .y = slot.y,
                            .facing = facing() ? combat::Facing::Left : combat::Facing::Right,
                            .box_id = slot.box_id,
                            .explicit_box = slot.explicit_box,
                            .attr_override = slot.attr_override });
        cx = centre.x;
        cy = centre.y;
    }
    auto const [dx, dy] = p.debris_offsets[static_cast<std::size_t>(t % 13)];
    AmbientObject puff;
    puff.x = wrap32(std::int64_t { cx } + dx);
    puff.y = wrap32(std::int64_t { cy } + dy);
    puff.vy = -0x10000;
    puff.kind = PUFF_KIND;
    enemies::push_ambient_object(ctx, puff);
    puff.flip = 1;
    enemies::push_ambient_object(ctx, puff);
}

// Makes twenty puffs in a grid five wide and four high, alternately flipped. They sit 12 pixels
// apart across from 24 left of the boss and 10 apart down from 48 above it. The mapping is the
// table's first entry, or 0 when the table is empty.
void Fight::cloud()
{
    auto const mapping = ctx.tables.data_036d7c.empty() ? std::uint16_t { 0 } : ctx.tables.data_036d7c[0];
    for (int i = 0; i < 20; ++i) {
        AmbientObject puff;
        puff.x = wrap32(std::int64_t { slot.x } - 24 + 12 * (i % 5));
        puff.y = wrap32(std::int64_t { slot.y } - 48 + 10 * (i / 5));
        puff.mapping = mapping;
        puff.kind = PUFF_KIND;
        puff.flip = static_cast<std::uint8_t>(i % 2);
        enemies::push_ambient_object(ctx, puff);
    }
}

} // namespace

// Picks a row from the player's screen position: 2 left of x 112, 4 from x 208, else 0, plus 1 at
// screen y 112 or more. A random column of five then selects the entry; a player at x 250, y 40
// uses row 4. A pick equal to previous moves one column on, wrapping from 4 to 0.
std::uint8_t choose_boss6_attack(Boss6 const& p, EnemyCtx& ctx, std::int32_t previous)
{
    auto const sx = std::int64_t { ctx.player_x } - ctx.camera_x;
    auto const sy = std::int64_t { ctx.player_y } - ctx.camera_y;
    std::size_t row = sx < 112 ? 2 : sx >= 208 ? 4 : 0;
    if (sy >= 112) ++row;
    auto const c = ctx.random.step_slow() % 5u;
    auto v = p.attack_rows[row][c];
    if (v == previous) v = p.attack_rows[row][(c + 1) % 5];
    return v;
}

// Turns the line from source to target into one of 16 direction codes. The deltas are cut to
// 16-bit words and split into magnitude and sign for slope_angle and quadrant_angle. The angle is
// then divided by 8 and wrapped at 16, so 100 gives 12.
std::uint8_t boss6_aim(Boss6 const& p, std::int32_t sx, std::int32_t sy, std::int32_t tx, std::int32_t ty)
{
    auto const ddx = static_cast<std::int16_t>(tx - sx);
    auto const ddy = static_cast<std::int16_t>(ty - sy);
    auto const dx = static_cast<std::uint16_t>(ddx < 0 ? -ddx : ddx);
    auto const dy = static_cast<std::uint16_t>(ddy < 0 ? -ddy : ddy);
    // The product is formed from dy as a signed word, as the hardware multiply did.
    auto const numerator = static_cast<std::uint32_t>(std::int32_t { static_cast<std::int16_t>(dy) } * 16);
    auto const a = quadrant_angle(slope_angle(p.angle_table, numerator, dx, dy), ddy < 0, ddx < 0);
    return static_cast<std::uint8_t>((a / 8) % 16);
}

// Reads every eighth entry of direction_table, chosen by the code's low three bits, and scales it
// by 16; the code's low four bits also pick each piece's mapping, attr and flip. Four pieces are
// placed at piece_offsets 46 pixels above the point and pushed 3 * (v >> 13) out along the
// direction. They launch at eight times that scaled velocity.
void spawn_boss6_burst(Boss6 const& p, EnemyCtx& ctx, std::int32_t x, std::int32_t y, std::uint8_t code)
{
    auto const [ex, ey] = p.direction_table[(code % 8u) * 8u];
    std::int64_t vx = std::int64_t { ex } * 16, vy = std::int64_t { ey } * 16;
    // Codes 8 to 15 point opposite to codes 0 to 7.
    if ((code & 8) != 0) vx = -vx;
    else vy = -vy;
    auto const flags = p.piece_flags[code % 16u];
    auto const mapping = p.piece_mappings[code % 16u];
    auto const ox = 3 * (vx >> 13), oy = 3 * (vy >> 13);
    for (int n = 3; n >= 0; --n) {
        auto const [px, py] = p.piece_offsets[static_cast<std::size_t>(n)];
        auto piece = marks::owned_object(ctx, wrap32(x + ox + px), wrap32(y + oy - 46 + py));
        piece.vx = wrap32(vx * 8);
        piece.vy = wrap32(vy * 8);
        piece.mapping = mapping;
        piece.attr = (flags & 1) != 0 ? 0x3000 : 0x2000;
        piece.flip = (flags >> 1) & 1;
        piece.lifetime = BURST_PIECE_LIFETIME;
        piece.power = p.burst_power;
        piece.box_mode = combat::BoxMode::Explicit;
        if (!enemies::spawn_combat_object(ctx, piece, BOSS6_OBJECT_LIMIT)) return;
        // The burst sound needs all four pieces, because a refused spawn ends the burst before the
        // last one.
        if (n == 0) ctx.sounds.push_back(p.burst_sound);
    }
}

// The order matters. check_decoy reads last tick's decoy before anything erases it. take_hits runs
// after the flash, so a new flash_length shows from the next tick. Invulnerability counts down
// after hits. TIMER advances before contact and step, so contact gets the new count and step the
// old one. hit_box_and_decoy comes last to use the frame step chose.
void Boss6Handler::update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                          assets::CollisionMap const& terrain) const
{
    Fight f { { m_params, ctx, slot, terrain } };
    f.check_decoy();
    f.petals();
    auto flash = f.get<sc::FLASH_STATE, std::uint32_t>();
    flash_health_palette(m_params.flash_palette, ctx.signals, flash, m_params.health_palette,
                         f.first_form() ? 3 : f.health_index());
    f.set<sc::FLASH_STATE, std::uint32_t>(flash);
    f.take_hits();
    // A hit's 20 ticks are already 19 when contact reads them later this same tick.
    if (auto const left = f.get<sc::INVULNERABLE>(); left > 0) f.set<sc::INVULNERABLE>(left - 1);
    f.steer_objects();
    auto const t = f.get<sc::TIMER>();
    f.set<sc::TIMER>(t + 1);
    f.contact(t + 1);
    f.step(t);
    f.hit_box_and_decoy();
}

} // namespace quillon::bosses
