/*
 * Drives the boss core each tick. It sends the layer and limit signals, then runs screen shake,
 * hit flash, hit handling, falling rocks and a random stage event, then steps the current phase
 * and places and publishes the slot. Phases come from p.phase_banks, addressed by bank_step as
 * bank * 256 + index. advance moves to the next entry, and next_phase rolls over to another bank
 * when a list runs out. phase_ticks counts ticks since the phase began and is reset by every phase
 * change. The core steers its two parts only through the upper and lower command words, and it
 * follows the upper sweep by recomputing the same sweep_walk.
 */
#include "bosses/round5/boss5.h"

#include "bosses/kit/owned_objects.h"
#include "core/fixed.h"
#include "enemies/ctx.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::bosses {

namespace palette = game_types::palette;
namespace signal = game_types::signal;

namespace boss5 {
namespace {

using enemies::EnemyCtx;
using enemies::EnemySlot;
using Phase = Boss5Phase;

// Bank numbers at or past this have no list.
constexpr std::size_t BANKS = 7;
constexpr std::uint32_t DEFEAT_BANK = 6;
// base_y while on the ground during hops.
constexpr std::int32_t HOP_GROUND = 208;
constexpr std::int32_t HOP_REST = 60;
constexpr std::int32_t SHAKE_START = 19;
constexpr std::int32_t FLASH_TICKS = 64;
constexpr std::int32_t PLAYER_LIMIT_X = 432;
constexpr std::int32_t CAMERA_LIMIT_X = 128;
constexpr std::int32_t SLOT_Y_BELOW_CORE = 176;
constexpr std::size_t ROCK_LIMIT = 16;
constexpr std::int32_t ROCK_GRAVITY = 4096;
constexpr std::size_t ROCK_SOUND = 37;
constexpr std::uint8_t HEALTH_LINE = 1;
// Past this many terms a hop has certainly come down.
constexpr std::int32_t HOP_TERMS = 25;

// Bank 0 moves on to 1 and bank 3 to 4. Every other bank moves on to itself, so its list repeats.
std::uint32_t bank_moved_on(std::uint32_t bank) { return bank == 0 ? 1 : bank == 3 ? 4 : bank; }

// Height of a hop after n + 1 ticks: speed 2 - k/8 pixels per tick on tick k, floored each tick.
std::int32_t hop_height(std::int32_t n)
{
    // Terms are capped at 26, where the sum is already negative, so a large n costs no more.
    auto const terms = static_cast<std::int32_t>(std::min<std::int64_t>(std::int64_t { n } + 1, HOP_TERMS + 1));
    std::int64_t height = 0;
    for (std::int32_t k = 1; k <= terms; ++k)
        height += floor_div(131072 - 8192 * std::int64_t { k }, 65536);
    return static_cast<std::int32_t>(height);
}

struct Core : BossTick<Boss5> {
    // Boss state kept in the slot between ticks.
    Boss5State& s = slot.type_state.as<Boss5State>();

    std::uint32_t bank_step() const { return s.bank_step; }
    std::uint32_t bank() const { return bank_step() / 256; }
    std::int32_t base_x() const { return s.base_x; }
    std::int32_t base_y() const { return s.base_y; }
    bool facing() const { return slot.facing_left != 0; }
    void set_facing(bool v) { slot.facing_left = v ? 1 : 0; }
    void next_phase()
    {
        auto bank = this->bank();
        auto const index = bank_step() % 256;
        if (bank < BANKS && index < p.phase_banks[bank].size()) {
            slot.phase = p.phase_banks[bank][index]; // a phase byte: see Boss5Phase
        } else {
            // A list that ran out, or a bank out of range, moves on. For example, bank 0 with
            // three entries reaches step 3 and restarts at step 256 with bank 1's first phase.
            bank = bank_moved_on(bank);
            // Empty banks are skipped, for at most seven tries; a bank that moves on to itself
            // stays put.
            for (int tries = 0; tries < 7 && (bank >= BANKS || p.phase_banks[bank].empty()); ++tries)
                bank = bank_moved_on(bank);
            if (bank >= BANKS || p.phase_banks[bank].empty()) {
                // Nothing left to run: wait, then look again.
                s.bank_step = bank_moved_on(bank) * 256;
                set_phase(slot, Phase::WaitStart);
            } else {
                s.bank_step = bank * 256;
                slot.phase = p.phase_banks[bank][0];
            }
        }
        // Every phase change made here restarts phase_ticks.
        s.phase_ticks = 0;
    }
    void advance()
    {
        ++s.bank_step;
        next_phase();
    }
    void goto_phase(Phase phase)
    {
        set_phase(slot, phase);
        s.phase_ticks = 0;
    }

    // The count above the low four bits tells the parts that the same command was given again.
    static void command(std::uint32_t& word, std::uint32_t c) { word = (word & ~15u) + 16 + c; }

    void place_slot()
    {
        // The slot sits 4 pixels left of base_x when facing left, 4 right otherwise, and 176
        // pixels below base_y.
        slot.x = wrap32(std::int64_t { base_x() } + (facing() ? -4 : 4));
        slot.y = wrap32(std::int64_t { base_y() } + SLOT_Y_BELOW_CORE);
    }

    void publish()
    {
        // HeadCopy goes out every tick, including in bank 0 and during defeat.
        ctx.signals().push_back(signal::HeadCopy { slot.facing_left, base_x(), base_y() });
        auto const bank = this->bank();
        // Palette cycling runs only in banks 1 to 6.
        if (bank < 1 || bank > 6)
            return;
        // bank_ticks counts only those ticks, and the palette changes on every eighth.
        auto const ticks = ++s.bank_ticks;
        if (ticks % 8 != 0)
            return;
        // The same rotation is sent twice.
        auto const rotate = palette::RotateRight { HEALTH_LINE, 13, 3 };
        ctx.signals().push_back(signal::Palette { rotate });
        ctx.signals().push_back(signal::Palette { rotate });
        // A triangle 0..15..0 over 128 ticks.
        auto v = static_cast<std::uint16_t>((slot.age >> 2) & 15);
        // For example, age 70 gives 17 & 15 = 1, and bit 64 is set, so v becomes 14.
        if ((slot.age & 64) != 0)
            v ^= 15;
        ctx.signals().push_back(signal::Palette { palette::SetEntry { v, HEALTH_LINE, 12 } });
    }

    void drop_rock()
    {
        std::uint16_t r = 0;
        // Redraws until the low nine bits are under 320, giving an x offset of 0 to 319 from the
        // camera.
        do {
            r = ctx.random().step_slow();
        } while ((r & 511) >= 320);
        auto const x = wrap32(std::int64_t { ctx.view().camera_x } + (r & 511));
        // Bit 1 of r - 1 picks between the two rock kinds.
        auto const kind = ((static_cast<std::uint16_t>(r - 1) & 2) != 0) ? p.rock_kinds[0] : p.rock_kinds[1];
        ctx.random().step_slow();
        // The rock waits 0 to 63 ticks before falling; land_rocks counts the delay down.
        auto const delay = static_cast<std::uint8_t>(ctx.random().step_slow() & 63);
        auto rock = owned::object(ctx, x, ctx.view().camera_y);
        rock.mapping = kind;
        rock.attr = 0x2000;
        rock.power = p.rock_damage;
        rock.kind_state.start(Boss5RockState { .delay = delay });
        // A rock with no delay falls from its first tick.
        if (delay == 0)
            rock.ay = ROCK_GRAVITY;
        enemies::spawn_combat_object_on_layer(ctx, rock, p.rock_layer_word, ROCK_LIMIT);
    }

    // Whether the core is in the air; lands after 25 ticks and rests.
    bool hop()
    {
        // After a landing, 60 ticks of rest keep the core on the ground, and hop reports it as not
        // in the air.
        if (s.hop_rest > 0) {
            --s.hop_rest;
            return false;
        }
        auto const n = s.hop_step;
        if (n == INT32_MAX) {
            s.base_y = HOP_GROUND;
            s.hop_step = INT32_MIN;
            return true;
        }
        auto const height = hop_height(n);
        // Only a positive height is applied, so the core never goes below the ground line.
        s.base_y = HOP_GROUND - std::max(height, 0);
        s.hop_step = n + 1;
        // The first negative height, at n = 24, is the landing: reset, rest, landing sound and a
        // shake, plus two rocks in bank 1. The landing tick still returns true.
        if (height < 0) {
            s.base_y = HOP_GROUND;
            s.hop_step = 0;
            s.hop_rest = HOP_REST;
            queue(p.landing_sound);
            s.shake = SHAKE_START;
            if (bank() == 1) {
                drop_rock();
                drop_rock();
            }
        }
        return true;
    }
    void clear_hop()
    {
        s.hop_step = 0;
        s.hop_rest = 0;
    }

    void shake()
    {
        auto& left = s.shake;
        // left is decremented before use, so a shake of 19 shows entries 18, 16 and so on down to
        // 2 on alternate ticks, with 0 between them.
        if (left > 0)
            --left;
        std::int32_t v = 0;
        if (left > 0 && left % 2 == 0 && static_cast<std::size_t>(left) < p.shake_table.size())
            v = p.shake_table[static_cast<std::size_t>(left)];
        // An offset is sent every tick, 0 when still.
        ctx.signals().push_back(signal::VerticalOffset { v });
    }

    void flash()
    {
        auto& t = s.flash_timer;
        if (t <= 0)
            return;
        // It decrements first and acts on multiples of 4, so a timer of 64 gives 16 updates, at
        // 60, 56 and so on down to 0.
        if (--t % 4 != 0)
            return;
        // The hit flash reddens the core more as it loses health.
        auto colours = p.core_palette;
        // For example, damage level 4 adds 8 to the low four bits, and a colour with 9 there is
        // capped at 15.
        auto const redden = std::clamp<std::int64_t>(2 * std::int64_t { s.damage_level }, 0, 15);
        auto const n = std::min<std::uint64_t>(p.flash_colours, colours.size());
        for (std::size_t i = 0; i < n; ++i) {
            auto const red = std::min<std::int64_t>((colours[i] & 15) + redden, 15);
            colours[i] = static_cast<std::uint16_t>((colours[i] & ~15u) | static_cast<std::uint16_t>(red));
        }
        ctx.signals().push_back(signal::Palette { palette::FadeFirst { colours, HEALTH_LINE, 12 } });
    }

    void take_hits()
    {
        auto const taken = enemies::take_pending_hit(ctx, slot);
        if (taken == enemies::HIT_DEFEATED) {
            // Defeat jumps to bank 6. phase_ticks of -1 makes this tick's count -1, because update
            // reads it only afterwards, so defeat's setup step runs.
            s.bank_step = DEFEAT_BANK * 256;
            s.phase_ticks = -1;
            set_phase(slot, Phase::Defeat);
            return;
        }
        if (taken != enemies::HIT_HURT)
            return;
        // A hurt does not interrupt the phase list.
        slot.phase = slot.prev_phase;
        // In bank 1, a hurt that leaves health under 11 switches to bank 3 at once and gives the
        // upper part command 3, with no white flash.
        if (bank() == 1 && slot.health < 11) {
            s.flash_timer = 0;
            s.bank_step = 3 * 256;
            next_phase();
            command(s.upper_command, 3);
            return;
        }
        ctx.signals().push_back(signal::Palette {
            palette::FillFirst { palette::WHITE, HEALTH_LINE, static_cast<std::uint8_t>(p.flash_colours) } });
        s.flash_timer = FLASH_TICKS;
        // h is the health before the hit. damage_level rises when h - 1 is under a threshold that
        // drops by damage_step per level, floored at 0. For example, threshold 40 and step 10 at
        // level 1 give 30, so a hit from health 30 raises the level to 2.
        auto const h = saturate<std::uint16_t>(std::uint32_t { slot.health } + slot.damage_taken);
        auto const level = s.damage_level;
        auto const t
            = std::max<std::int64_t>(std::int64_t { p.damage_threshold } - std::int64_t { level } * p.damage_step, 0);
        if ((h == 0 ? 0 : h - 1) < t)
            s.damage_level = level + 1;
        // A hurt with no enemy objects out sends the lower part command 1, which spawns balls.
        if (!owned::any_enemy_object_live(ctx))
            command(s.lower_command, 1);
    }

    void land_rocks()
    {
        enemies::TerrainView const view(terrain, ctx.instances().current_layer());
        std::size_t landed = 0;
        for (auto& o : ctx.combat_objects()) {
            auto* rock = o.kind_state.find<Boss5RockState>();
            if (!owned::by_current(ctx, o) || o.active == 0 || rock == nullptr)
                continue;
            if (rock->delay > 0)
                --rock->delay;
            if (rock->delay != 0)
                continue;
            // Gravity is reapplied every tick once the delay is over.
            o.ay = ROCK_GRAVITY;
            if (!rock->landed && view.is_solid(o.x, o.y)) {
                // A small bounce up off the ground.
                o.vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(o.vy) | 0xFFFF0000u);
                o.harmless = 1;
                rock->landed = true;
                ++landed;
            }
        }
        // One sound for each rock that landed this tick.
        for (std::size_t i = 0; i < landed; ++i)
            enemies::queue_table_sound(ctx, ROCK_SOUND);
    }

    void stage_event()
    {
        // Runs only in bank 1, on ticks the view flags, when no enemy objects are live and no
        // sweep is running.
        if (bank() != 1 || ctx.view().enemy_tick_flag == 0 || owned::any_enemy_object_live(ctx))
            return;
        auto const phase = phase_of<Phase>(slot);
        if (phase == Phase::Sweep || phase == Phase::SweepAgain || phase == Phase::SweepLast)
            return;
        // The word is read before the generator steps; its low bit chooses a lower attack,
        // otherwise a sweep.
        auto const old = ctx.random().word();
        ctx.random().step_slow();
        goto_phase((old & 1) != 0 ? Phase::LowerAttack : Phase::Sweep);
    }

    void start();
    void sweep_follow(std::int32_t count);
    void defeat(std::int32_t count);
    void step(std::int32_t count);

    // One step per phase.
    void land()
    {
        // Each of these one-step phases holds player effect 6 on its tick.
        queue(p.landing_sound);
        s.shake = SHAKE_START;
        ctx.requests().set_player_effect(6);
        goto_phase(Phase::Landed);
    }
    void landed()
    {
        ctx.requests().set_player_effect(6);
        advance();
    }
    void hold_then(Phase next)
    {
        ctx.requests().set_player_effect(6);
        goto_phase(next);
    }
    void glow(std::int32_t ticks);
    void begin_attack(std::uint32_t command_to_upper)
    {
        // The facing at attack start fixes which way sweep_follow walks.
        s.sweep_facing_left = slot.facing_left != 0;
        queue(p.attack_sound);
        command(s.upper_command, command_to_upper);
    }
    void charge(std::int32_t count);
    void sweep(std::int32_t count);
    void chase_start();
    void chase();
    void approach_start(Phase next);
    void approach();
    void lower_attack(std::int32_t count)
    {
        // Balls are requested on the first tick. The facing flag is set while the core is left of
        // the player, and the phase moves on after tick 225.
        if (count == 0)
            command(s.lower_command, 1);
        set_facing(slot.x < ctx.view().player_x);
        if (count > 225)
            advance();
    }
    void wait(std::int32_t ticks)
    {
        ctx.requests().set_player_effect(6);
        // The wait comes from p.difficulty_waits, chosen by the low two bits of difficulty; ticks
        // starts at 1.
        if (ticks >= p.difficulty_waits[ctx.view().difficulty & 3])
            advance();
    }
    void sparks(std::int32_t count)
    {
        // Fourteen single sparks, one every 4 ticks from 4 to 56, then the next phase at 60.
        if (count > 0 && count <= 56 && count % 4 == 0)
            spawn_boss5_sparks(ctx, slot.x, slot.y, 1);
        if (count >= 60)
            advance();
    }
    void pick()
    {
        auto const r = ctx.random().step_slow();
        // One of four phases in p.random_phases. bank_step is untouched, so a later advance
        // resumes the list.
        goto_phase(static_cast<Phase>(p.random_phases[r & 3]));
    }
};

// The column of 64 pixels that a point stands in, as the chase compares them.
std::uint32_t column(std::int32_t x) { return (static_cast<std::uint32_t>(x) + 256u) & ~63u; }

void Core::start()
{
    ctx.requests().set_player_effect(5);
    // Health starts one above p.start_health.
    slot.health = static_cast<std::uint16_t>(p.start_health + 1);
    slot.hurt_phase = static_cast<std::uint16_t>(Phase::Hurt);
    slot.defeat_phase = static_cast<std::uint16_t>(Phase::Defeat);
    slot.attr_override = p.core_attribute;
    slot.explicit_box.reset();
    s.base_x = p.home_x;
    s.base_y = p.home_y;
    clear_hop();
    s.upper_command = 0;
    s.lower_command = 0;
    s.damage_level = 0;
    s.flash_timer = 0;
    place_slot();
    // Parts spawn at base_y + 176 and base_y + 232, matching where each then places itself: at the
    // core's y, and 56 below it.
    if (auto* upper = enemies::spawn_extra_enemy(ctx, BOSS5_PART_TYPE, slot.x, wrap32(std::int64_t { base_y() } + 176)))
        set_phase(upper->slot, Boss5PartPhase::Upper);
    if (auto* lower = enemies::spawn_extra_enemy(ctx, BOSS5_PART_TYPE, slot.x, wrap32(std::int64_t { base_y() } + 232)))
        set_phase(lower->slot, Boss5PartPhase::Lower);
    slot.box_id = p.box_ids[0];
    // The phase list starts at bank 0, index 0.
    s.bank_step = 0;
    next_phase();
}

// The core turns with the upper part's sweep: the same walk of a point, 4 pixels a step.
void Core::sweep_follow(std::int32_t count)
{
    // Follows only sweep ticks 59 to 248. count - 58 steps matches the part's sweep(t, t - 59),
    // which walks n + 1 steps.
    if (count < 59 || count >= 249)
        return;
    auto const walk = sweep_walk(s.sweep_facing_left, count - 58);
    // The facing follows which side of 256 the point is on, and turning stops once the walk is
    // home.
    if (!walk.home)
        set_facing(walk.point < 256);
}

void Core::defeat(std::int32_t count)
{
    // The first defeat tick, set up by take_hits, starts 30 ticks of stun and a 180-tick fade.
    if (count < 0) {
        slot.stun = 30;
        s.fade_ticks = 180;
        stop();
        publish();
        return;
    }
    ctx.requests().set_player_effect(6);
    slot.vy = 0;
    // The core sinks one pixel every eight ticks.
    auto const was = slot.y_frac;
    // Adding 0x2000 to a 16-bit fraction carries every 8 ticks.
    slot.y_frac = static_cast<std::uint16_t>(slot.y_frac + 0x2000);
    if (slot.y_frac < was)
        ++s.base_y;
    place_slot();
    publish();
    // For the first 128 ticks, on ticks 7, 15 and so on, it puffs smoke at each offset and throws
    // four sparks. They land up to 64 pixels either side of slot.x and up to 127 above slot.y +
    // 96, and the shake restarts.
    if (count < 128 && count % 8 == 7) {
        for (auto const& [dx, dy] : p.smoke_offsets) {
            combat::AmbientObject smoke;
            smoke.kind = combat::AmbientKind::TimedSpark;
            smoke.x = wrap32(std::int64_t { slot.x } + dx);
            smoke.y = wrap32(std::int64_t { slot.y } + dy + 96);
            smoke.vy = -0x20000;
            smoke.attr = 0x8000;
            smoke.counted = 1;
            enemies::push_ambient_object(ctx, smoke);
        }
        for (int i = 0; i < 4; ++i) {
            auto const r1 = ctx.random().step_slow();
            auto const r2 = ctx.random().step_slow();
            spawn_boss5_sparks(ctx, wrap32(std::int64_t { slot.x } - 64 + (r1 & 127)),
                               wrap32(std::int64_t { slot.y } + 96 - (r2 & 127)), 1);
        }
        s.shake = SHAKE_START;
    }
    if (count == 31 || count == 63 || count == 95)
        queue(p.sinking_sound);
    if (count == 127)
        queue(p.final_sound);
    // The fade waits until stun reaches 0, which takes 30 ticks.
    if (slot.stun != 0) {
        --slot.stun;
        if (slot.stun > 0)
            return;
    }
    auto& fade = s.fade_ticks;
    if (fade > 0)
        --fade;
    if (fade % 8 == 0) {
        for (std::uint8_t line = 1; line <= 3; ++line)
            ctx.signals().push_back(signal::Palette { palette::FadeTo { p.final_palettes[line - 1u], line } });
    }
    // At 0 the PinDevice signal is cleared and the fight ends.
    if (fade == 0) {
        ctx.signals().push_back(signal::PinDevice { 0, 0, 0, 0, 0 });
        leave_fight();
    }
}

// The core glows and cools again: its glow colour first, then its whole line.
void Core::glow(std::int32_t ticks)
{
    ctx.requests().set_player_effect(6);
    // Glow fades only entry 12 toward the core colour, Cool fades the whole line back, and both
    // end after 60 ticks.
    if (ticks % 4 == 0) {
        if (phase_of<Phase>(slot) == Phase::Glow)
            ctx.signals().push_back(signal::Palette { palette::FadeEntry { p.core_palette[12], HEALTH_LINE, 12 } });
        else
            ctx.signals().push_back(signal::Palette { palette::FadeTo { p.core_palette, HEALTH_LINE } });
    }
    if (ticks >= 60)
        advance();
}

void Core::charge(std::int32_t count)
{
    if (count == 0)
        begin_attack(1);
    ctx.requests().set_player_effect(6);
    if (count > 0 && count % 4 == 0)
        ctx.signals().push_back(signal::Palette { palette::FadeTo { p.charge_palette, 3 } });
    if (count >= 60)
        advance();
}

void Core::sweep(std::int32_t count)
{
    if (count == 0)
        begin_attack(2);
    sweep_follow(count);
    // The sweep phase ends at 249 or 250, depending on the sweep direction.
    auto const end = s.sweep_facing_left ? 249 : 250;
    if (count >= end)
        advance();
}

void Core::chase_start()
{
    clear_hop();
    set_phase(slot, Phase::Chase);
    // Already in the player's column, the chase is skipped.
    if (column(slot.x) == column(ctx.view().player_x))
        advance();
}

// Hops toward the player's column and moves on once it has landed there.
void Core::chase()
{
    bool const air = hop();
    auto const m = column(slot.x), o = column(ctx.view().player_x);
    // Moves one pixel per airborne tick toward the player's column. On the ground in a different
    // column, it waits out the rest and hops again.
    if (air && m != o) {
        s.base_x += m < o ? 1 : -1;
        set_facing(m < o);
    } else if (!air && m == o) {
        advance();
    }
}

void Core::approach_start(Phase next)
{
    // Only the hop step is reset; any rest left over still applies.
    s.hop_step = 0;
    set_phase(slot, next);
    set_facing(ctx.view().player_x > slot.x);
    auto const d = std::int64_t { ctx.view().player_x } - slot.x;
    // Skips the approach when the player is 128 or more away, or base_x is outside 64 to 254.
    if (std::llabs(d) > 127 || base_x() < 64 || base_x() > 254)
        advance();
}

// Hops about near the player, within its bounds, until the player is far or it has left them.
void Core::approach()
{
    // d is measured before hop runs; base_x changes only below.
    auto const d = std::int64_t { ctx.view().player_x } - slot.x;
    bool const inside = base_x() >= 64 && base_x() <= 254;
    bool const air = hop();
    if (std::llabs(d) < 128) {
        if (air) {
            set_facing(d > 0);
            if (inside)
                s.base_x += d < 1 ? 1 : -1;
        } else if (!inside) {
            advance();
        }
    } else if (air) {
        set_facing(d > 0);
    } else {
        // Once the player is far, the phase moves on as soon as the core is on the ground.
        advance();
    }
}

void Core::step(std::int32_t count)
{
    // Glow, Cool and Wait receive count + 1; unknown phases simply advance.
    switch (phase_of<Phase>(slot)) {
    case Phase::Start:
    case Phase::StartAgain: start(); break;
    case Phase::Land: land(); break;
    case Phase::Landed: landed(); break;
    case Phase::GlowStart: hold_then(Phase::Glow); break;
    case Phase::CoolStart: hold_then(Phase::Cool); break;
    case Phase::Glow:
    case Phase::Cool: glow(count + 1); break;
    case Phase::Charge:
    case Phase::ChargeAgain: charge(count); break;
    case Phase::Sweep:
    case Phase::SweepAgain:
    case Phase::SweepLast: sweep(count); break;
    case Phase::ChaseStart: chase_start(); break;
    case Phase::Chase: chase(); break;
    case Phase::ApproachStart: approach_start(Phase::Approach); break;
    case Phase::LateApproachStart: approach_start(Phase::LateApproach); break;
    case Phase::Approach:
    case Phase::LateApproach: approach(); break;
    case Phase::LowerAttack:
    case Phase::LowerAttackAgain:
    case Phase::LateLowerAttack:
    case Phase::LateLowerAttackAgain: lower_attack(count); break;
    case Phase::WaitStart: hold_then(Phase::Wait); break;
    case Phase::Wait: wait(count + 1); break;
    case Phase::Sparks:
    case Phase::SparksAgain: sparks(count); break;
    case Phase::PickStart: set_phase(slot, Phase::Pick); break;
    case Phase::Pick: pick(); break;
    default: advance(); break;
    }
}

} // namespace
} // namespace boss5

SweepWalk sweep_walk(bool out_right, std::int32_t steps)
{
    SweepWalk walk;
    // The point moves 4 per step. When the next step would reach the edge, the stage rises and the
    // direction flips before moving. From 256 with out_right set, the point climbs to 444, turns,
    // falls to 68, turns and climbs to 252, which counts as home in stage 2. With out_right clear,
    // it mirrors this and ends at 256.
    std::int32_t dir = out_right ? 4 : -4;
    for (std::int32_t s = 0; s < steps; ++s) {
        // A walk already home returns early, so extra steps leave it at home.
        if (walk.stage == 2 && (walk.point == 252 || walk.point == 256)) {
            walk.home = true;
            return walk;
        }
        // Out to one side, across to the other, and back: it turns before the edge.
        auto const edge = (walk.stage == 0) == out_right ? 448 : 64;
        if (walk.stage < 2 && walk.point + dir == edge) {
            ++walk.stage;
            dir = -dir;
        }
        walk.point += dir;
    }
    // home is also set when the last step lands on a home point.
    walk.home = walk.stage == 2 && (walk.point == 252 || walk.point == 256);
    return walk;
}

void spawn_boss5_sparks(enemies::EnemyCtx& ctx, std::int32_t x, std::int32_t y, unsigned n)
{
    auto const& sine_table = ctx.tables().sine_table;
    // Angles wrap at 1024, and an angle past the table's size reads as 0.
    auto const sine = [&](std::uint32_t angle) {
        return (angle & 1023u) < sine_table.size() ? std::int32_t { sine_table[angle & 1023u] } : 0;
    };
    for (unsigned i = 0; i < n; ++i) {
        auto const r = ctx.random().step_slow();
        // Angles 512..1023 of the table: the upper half turn.
        auto const s = sine((r & 511u) | 512u);
        // c reads the table 256 ahead of s's angle.
        auto const c = sine(((r & 511u) + 768u) & 1023u);
        combat::AmbientObject spark;
        spark.kind = combat::AmbientKind::TimedSpark;
        spark.x = x;
        spark.y = y;
        // vx comes to about 8.5 times c: 8c plus 2 times c shifted right by 2.
        spark.vx = 8 * c + 2 * (c >> 2);
        spark.vy = 8 * s;
        spark.ay = 512;
        spark.attr = 0x8000;
        spark.counted = 1;
        enemies::push_ambient_object(ctx, spark);
    }
}

void Boss5Handler::update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const&,
                          assets::CollisionMap const& terrain) const
{
    using boss5::CAMERA_LIMIT_X;
    using boss5::Core;
    using boss5::PLAYER_LIMIT_X;
    Core c { { m_params, ctx, slot, terrain } };
    // Every tick pins the player layer and limits the player to x 432 and the camera to 128.
    ctx.signals().push_back(signal::PlayerLayer {});
    ctx.signals().push_back(signal::LimitPlayerX { PLAYER_LIMIT_X });
    ctx.signals().push_back(signal::LimitCameraX { CAMERA_LIMIT_X });
    // These run before the phase step, so a stage event or a bank-3 switch takes effect in this
    // tick's step with count 0.
    c.shake();
    c.flash();
    c.take_hits();
    c.land_rocks();
    c.stage_event();

    // count is the value before the increment, 0 on a phase's first tick.
    auto const count = c.s.phase_ticks++;
    if (phase_of<Boss5Phase>(slot) == Boss5Phase::Defeat) {
        c.defeat(count);
        return;
    }
    c.step(count);
    // Bank 4 shows the second box, every other bank the first.
    slot.box_id = c.bank() == 4 ? m_params.box_ids[1] : m_params.box_ids[0];
    c.place_slot();
    c.publish();
}

} // namespace quillon::bosses
