/*
 * Runs one tick of the round-1 boss fight. Boss1Handler::update builds a Fight over the
 * parameters, slot and terrain. It then turns any pending hurt or defeat into a recoil and applies
 * body contact while the boss is on its feet. Next it clears the explicit box and sets the hit
 * mode to Immune before Fight::step dispatches on the phase word, so each phase sets its box and
 * mode afresh every tick. Fight::strikes runs last and tests the two strike parts against the
 * player. Between ticks the whole fight lives in the slot: its phase word, stun, position and the
 * Boss1State in its type state.
 */
#include "bosses/round1/boss1.h"

#include "bosses/kit/boss_tick.h"
#include "enemies/ctx.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::bosses {

namespace boss1 {
namespace {

using enemies::EnemyCtx;
using enemies::EnemySlot;
using Phase = Boss1Phase;
using HitMode = Boss1HitMode;

// Player animation ids with an entry in the reaction and attack tables.
constexpr std::uint64_t REACTIONS = 56;
// An id at or above these counts has no table entry, so it neither reacts nor opens the boss.
constexpr std::uint64_t ATTACK_ANIMATIONS = 74;
// This id counts as opening without any lookup in the attack table.
constexpr std::uint64_t ANIM_SPECIAL = 29;

// s is initialised after the base, so it can already reach slot. It views the slot's type state as
// Boss1State for the life of the Fight.
struct Fight : BossTick<Boss1> {
    Boss1State& s = slot.type_state.as<Boss1State>();

    void hit_mode(HitMode mode) { s.hit_mode = mode; }
    void go(Phase phase) { set_phase(slot, phase); }
    Phase phase() const { return phase_of<Phase>(slot); }
    bool facing() const { return slot.facing_left != 0; }

    void frame_change()
    {
        // The clamp keeps any value held in frame_index, such as a recoil, step or charge frame,
        // inside the ten frames.
        auto const i = std::clamp(s.frame_index, 0, 9);
        slot.box_id = p.frames[static_cast<std::size_t>(i)];
    }
    void first_frame() { slot.box_id = p.frames[0]; }
    void face_player() { slot.facing_left = ctx.view().player_x >= slot.x ? 1 : 0; }
    std::int32_t player_distance() const { return std::abs(slot.x - ctx.view().player_x); }

    // A ready id in the attack table, or the special one, opens the boss up.
    bool opening(std::uint64_t anim) const
    {
        return anim == ANIM_SPECIAL || (anim < ATTACK_ANIMATIONS && p.attack_animations[anim] == 1);
    }
    // An id reacts when it is in range and its table byte has bit 7 clear. near then uses the
    // byte's value to pick the attack.
    bool reacts(std::uint64_t anim) const { return anim < REACTIONS && (p.reaction_table[anim] & 0x80) == 0; }

    combat::HitBox body_box(std::uint16_t box_id) const
    {
        combat::BoxPlacement place { .x = slot.x,
                                     .y = slot.y,
                                     .facing = facing() ? combat::Facing::Left : combat::Facing::Right,
                                     .box_id = box_id,
                                     .attr_override = slot.attr_override };
        return combat::object_hit_box(ctx.mappings(), place);
    }
    bool touches_player(std::uint16_t box_id) const
    {
        // With no player box there is no contact.
        return ctx.view().player_box && combat::overlaps(*ctx.view().player_box, body_box(box_id));
    }

    // Sets the explicit box to the box of `box_id` grown by (dw, dh), when the id has a box.
    void grown_box(std::uint16_t box_id, std::int32_t dw, std::int32_t dh)
    {
        // An id with no mapping leaves explicit_box as update left it, which is empty.
        auto const found = ctx.mappings().find(box_id);
        if (found == ctx.mappings().end())
            return;
        auto box = combat::mapping_box(found->second);
        box.half_w += dw;
        box.half_h += dh;
        slot.explicit_box = box;
    }

    std::uint64_t player_animation() const
    {
        // Used when the view has no animation. Example: an attack point on the boss's layer 30
        // across and 50 above the player gives 5, because it is within 40 across and between 80
        // above and 8 below. Otherwise the player standing higher than the boss gives 16, and
        // anything else gives 1.
        if (ctx.view().player_anim)
            return *ctx.view().player_anim;
        auto const layer = ctx.instances().current_layer();
        for (auto const& point : ctx.view().player_attacks) {
            auto const dy = point.y - ctx.view().player_y;
            if (point.layer == layer && std::abs(point.x - ctx.view().player_x) <= 40 && dy >= -80 && dy <= 8)
                return 5;
        }
        return ctx.view().player_y < slot.y ? 16 : 1;
    }

    void spawn_debris()
    {
        // An index past the 13 offsets wraps to 0, so a long explosion starts the list over.
        auto const index
            = s.debris_index >= p.debris_offsets.size() ? std::size_t { 0 } : std::size_t { s.debris_index };
        auto const [dx, dy] = p.debris_offsets[index];
        combat::AmbientObject puff;
        puff.kind = combat::AmbientKind::Debris;
        puff.x = slot.x + dx;
        puff.y = slot.y + dy + p.debris_y;
        puff.mapping = puff_mapping();
        // The same puff is pushed twice, the second time with a random flip, so each call adds two
        // ambient objects.
        enemies::push_ambient_object(ctx, puff);
        puff.flip = (ctx.random().step_slow() & 1) != 0 ? 1 : 0;
        enemies::push_ambient_object(ctx, puff);
        s.debris_index = static_cast<std::uint16_t>(index + 1);
    }
    std::uint16_t puff_mapping() const
    {
        // With no debris frames loaded, the puff uses mapping 0.
        return ctx.tables().debris_frames.empty() ? 0 : ctx.tables().debris_frames[0];
    }

    void finish_attack()
    {
        s.frame_index = 0;
        first_frame();
        // Near the player the boss goes on guard as if it had come from the near phase. Otherwise
        // it walks again with a fresh walk timer.
        if (player_distance() < p.near_distance) {
            s.guard_entered = true;
            go(Phase::Guard);
        } else {
            slot.stun = p.walk_time;
            go(Phase::Walk);
        }
    }
    void start_attack(Phase attack)
    {
        s.attack_timer = p.attack_wait;
        s.attack_step = 0;
        go(attack);
    }
    // Saturating; true when the countdown was 0 or 1.
    static bool count_down(std::uint16_t& value)
    {
        // Example: 2 becomes 1 and gives false, 1 becomes 0 and gives true. 0 stays 0 and gives
        // true, so an expired timer fires every tick until it is reloaded.
        auto const was = value;
        if (value > 0)
            --value;
        return was <= 1;
    }

    void enter_count()
    {
        // The counter drops on every fourth tick of the slot's age, and the walk starts once it
        // goes below 0. A count of 3 therefore lasts about 16 ticks.
        if (slot.age % 4 == 0)
            --s.counter;
        if (s.counter < 0) {
            slot.stun = p.walk_time;
            go(Phase::Walk);
        }
    }

    void step(std::uint64_t anim);
    void start();
    void enter();
    void walk(std::uint16_t box_id);
    void near(std::uint16_t box_id, std::uint64_t anim);
    void attack_a(std::uint16_t box_id);
    void attack_b(std::uint16_t box_id);
    void guard(std::uint64_t anim);
    void recoil();
    void step_back();
    void charge();
    void explode();
    void fade();
    void strikes();
};

void Fight::step(std::uint64_t anim)
{
    // The box id is taken before the phase runs, so growth and hit mode follow the box that was
    // shown when the tick began.
    auto const box_id = slot.box_id;
    switch (phase()) {
    case Phase::Start: start(); break;
    case Phase::Enter:
    case Phase::EnterWait: enter(); break;
    case Phase::EnterCount:
        ctx.requests().set_player_effect(6);
        enter_count();
        break;
    case Phase::Walk: walk(box_id); break;
    case Phase::Near: near(box_id, anim); break;
    case Phase::AttackA: attack_a(box_id); break;
    case Phase::AttackB: attack_b(box_id); break;
    case Phase::Guard: guard(anim); break;
    case Phase::Recoil: recoil(); break;
    case Phase::Charge: charge(); break;
    case Phase::Explode: explode(); break;
    case Phase::Fade: fade(); break;
    default: break;
    }
}

void Fight::start()
{
    // Health is kept one above the cartridge value. update feeds health − 1 to the palette flash.
    slot.health = static_cast<std::uint16_t>(p.start_health + 1);
    // update also switches to Recoil on a taken hurt or defeat. recoil tells the two apart only by
    // s.defeated.
    slot.hurt_phase = slot.defeat_phase = static_cast<std::uint16_t>(Phase::Recoil);
    // The start x is relative to the camera.
    slot.x = ctx.view().camera_x + p.start_x;
    slot.stun = p.walk_time;
    s.frame_index = 0;
    s.patience = p.patience;
    first_frame();
    go(Phase::Enter);
}

// The player is held while the boss waits, then counts in.
void Fight::enter()
{
    ctx.requests().set_player_effect(6);
    if (phase() == Phase::Enter) {
        // Example: intro_wait 3 sets the counter to 2 on the first tick. It drops by one on each
        // later tick and goes below 0 on the fourth tick overall.
        s.counter = p.intro_wait - 1;
        go(Phase::EnterWait);
    } else {
        --s.counter;
    }
    if (s.counter < 0) {
        s.counter = p.intro_count;
        go(Phase::EnterCount);
        // The first count step runs on the same tick, so no tick passes between waiting and
        // counting.
        enter_count();
    }
}

void Fight::walk(std::uint16_t box_id)
{
    grown_box(box_id, p.box_growth.first, p.box_growth.second);
    hit_mode(HitMode::Guarded);
    if (player_distance() < p.near_distance) {
        go(Phase::Near);
    } else if (count_down(slot.stun)) {
        slot.x += ctx.view().player_x >= slot.x ? p.walk_step : -p.walk_step;
        slot.stun = p.walk_time;
        s.frame_index = (s.frame_index + 1) % 4;
        frame_change();
    }
}

void Fight::near(std::uint16_t box_id, std::uint64_t anim)
{
    grown_box(box_id, p.box_growth.first, p.box_growth.second);
    hit_mode(HitMode::Guarded);
    if (reacts(anim)) {
        // A reaction byte of 1 picks attack A. Any other reacting value picks attack B.
        start_attack(p.reaction_table[anim] == 1 ? Phase::AttackA : Phase::AttackB);
    } else {
        s.guard_entered = true;
        go(Phase::Guard);
    }
}

// Wind-up, a long swing and a short one; open to hits until it is back on guard.
void Fight::attack_a(std::uint16_t box_id)
{
    auto const step = s.attack_step;
    // Steps 0 to 2 are the open wind-up and swings, with the box grown only in height. Step 3 is a
    // timed wait on guard before finish_attack.
    if (step >= 3) {
        grown_box(box_id, p.box_growth.first, p.box_growth.second);
        hit_mode(HitMode::Guarded);
    } else {
        grown_box(box_id, 0, p.attack_box_growth);
        hit_mode(HitMode::Open);
    }
    // Both the step and the frame are clamped, so neither table is read out of range.
    slot.box_id = p.frames[std::min<std::size_t>(p.attack_a_frames[std::min<std::size_t>(step, 3)], 9)];
    if (!count_down(s.attack_timer))
        return;
    s.attack_timer = p.attack_a_time;
    switch (step) {
    case 0:
        ctx.sounds().push_back(p.attack_a_sound);
        s.attack_step = 1;
        break;
    case 1:
        // The second swing lasts attack_a_time plus attack_a_extra.
        s.attack_timer = static_cast<std::uint16_t>(s.attack_timer + p.attack_a_extra);
        s.attack_step = 2;
        break;
    case 2: s.attack_step = 3; break;
    default: finish_attack(); break;
    }
}

void Fight::attack_b(std::uint16_t box_id)
{
    auto const step = s.attack_step;
    grown_box(box_id, 0, p.attack_box_growth);
    hit_mode(HitMode::Open);
    slot.box_id = p.frames[std::min<std::size_t>(p.attack_b_frames[std::min<std::size_t>(step, 3)], 9)];
    if (!count_down(s.attack_timer))
        return;
    // Attack B has three timed steps, 0 to 2, all open, and plays its sound when it leaves step 0.
    if (step == 2) {
        finish_attack();
    } else {
        s.attack_timer = p.attack_b_time;
        s.attack_step = static_cast<std::uint8_t>(step + 1);
        if (step == 0)
            ctx.sounds().push_back(p.attack_b_sound);
    }
}

void Fight::guard(std::uint64_t anim)
{
    auto const box_id = slot.box_id;
    // Just after entering guard, each tick without a reacting move spends patience, and at 0 the
    // boss strikes with A. A reacting move instead starts a hold of guard_time. If the player's
    // side disagrees with facing_left, the boss goes back to walking with patience refilled.
    if (s.guard_entered) {
        if (!reacts(anim)) {
            if (--s.patience <= 0) {
                s.patience = p.patience;
                s.guard_entered = false;
                start_attack(Phase::AttackA);
                return;
            }
        } else {
            s.guard_entered = false;
            s.counter = p.guard_time;
            if ((ctx.view().player_x < slot.x) != facing()) {
                s.patience = p.patience;
                go(Phase::Walk);
                return;
            }
        }
    } else if (--s.counter <= 0) {
        go(Phase::Walk);
        return;
    }
    // An animation id at or above guard_animation_limit leaves the box and the Immune mode that
    // update set.
    if (anim >= p.guard_animation_limit)
        return;
    // When boss and player have the same facing value, only an opening move leaves the boss open.
    // Otherwise it is open, with the box grown only in height.
    if (slot.facing_left == ctx.view().player_facing) {
        grown_box(box_id, p.box_growth.first, p.box_growth.second);
        hit_mode(opening(anim) ? HitMode::Open : HitMode::Guarded);
    } else {
        grown_box(box_id, 0, p.box_growth.second);
        hit_mode(HitMode::Open);
    }
}

void Fight::recoil()
{
    // update enters Recoil with hold 2, so the setup runs on the second recoil tick. That setup
    // sets patience, the first recoil frame and its timer, the facing and the palette flash.
    if (s.hold != 0) {
        if (--s.hold != 0)
            return;
        s.patience = p.patience;
        s.recoil_timer = p.recoil_first_time;
        s.frame_index = p.recoil_first_frame;
        frame_change();
        face_player();
        s.flash = p.flash_length;
    }
    // After a hurt's last recoil frame, stepping passes every later tick to step_back, while the
    // phase word stays Recoil until the charge.
    if (s.stepping) {
        step_back();
        return;
    }
    if (ctx.view().player_anim && opening(*ctx.view().player_anim)) {
        // The boss shoves a player who swings at it while it reels, unless a wall is behind the player.
        std::int32_t const w = slot.x <= ctx.view().player_x ? 2 : -2;
        // Without a player box, a half width of 15 is used.
        std::int32_t const half = ctx.view().player_box ? ctx.view().player_box->half_w : 15;
        enemies::TerrainView const view(terrain, ctx.instances().current_layer());
        // Example: with the boss left of the player, w is 2 and the probe sits at player_x + 2 +
        // half, one above the player's y. A solid cell there blocks the push.
        if (!view.is_solid(ctx.view().player_x + w + (w > 0 ? half : -half), ctx.view().player_y - 1))
            ctx.signals().push_back(game_types::signal::PushPlayer { w });
    }
    if (--s.recoil_timer > 0)
        return;
    auto const frame = s.frame_index;
    // Frames advance every recoil_frame_time ticks up to recoil_last_frame. After that a defeat
    // explodes, and a hurt starts the step back from frame 0.
    if (frame != p.recoil_last_frame) {
        s.recoil_timer = p.recoil_frame_time;
        s.frame_index = frame + 1;
        frame_change();
    } else if (s.defeated) {
        go(Phase::Explode);
        // stun, counter and debris_index restart for the explosion. patience 1 makes its first
        // sound play on the first explode tick.
        slot.stun = 0;
        s.debris_index = 0;
        s.counter = 0;
        s.patience = 1;
        ctx.sounds().push_back(p.defeat_sound);
    } else {
        s.stepping = true;
        s.frame_index = 0;
        slot.stun = p.step_time;
        first_frame();
    }
}

// After the recoil the boss steps away, frame by frame, and then charges.
void Fight::step_back()
{
    if (!count_down(slot.stun)) {
        frame_change();
        return;
    }
    auto const frame = s.frame_index;
    // Each step moves step_distance to the left when facing_left is set and to the right
    // otherwise, and frame 2 is held step_extra ticks longer. At step_last_frame the charge starts
    // instead.
    if (frame == p.step_last_frame) {
        go(Phase::Charge);
        s.stepping = false;
        face_player();
        bool const left = ctx.view().player_x < slot.x;
        auto const accel = std::abs(p.charge_accel);
        // Example: with the player to the left, vx becomes +charge_speed and ax becomes
        // −|charge_accel|, so the acceleration always works against the starting speed.
        slot.vx = left ? p.charge_speed : -p.charge_speed;
        slot.ax = left ? -accel : accel;
        s.frame_index = p.charge_frame;
        frame_change();
        ctx.sounds().push_back(p.charge_sound);
    } else {
        slot.stun = static_cast<std::uint16_t>(p.step_time + (frame == 2 ? p.step_extra : 0));
        slot.x += facing() ? -p.step_distance : p.step_distance;
        s.frame_index = frame + 1;
        frame_change();
    }
}

void Fight::charge()
{
    // Any speed whose magnitude exceeds charge_max_speed is set to that limit with its sign kept,
    // and its acceleration is zeroed, so the speed stays there.
    auto cap = [&](std::int32_t& v, std::int32_t& a) {
        if (std::abs(std::int64_t { v }) > p.charge_max_speed) {
            a = 0;
            v = v < 0 ? -p.charge_max_speed : p.charge_max_speed;
        }
    };
    cap(slot.vx, slot.ax);
    cap(slot.vy, slot.ay);
    auto const d = slot.x - ctx.view().camera_x;
    // With facing_left set, the charge goes on while the camera-relative x is below
    // charge_right_limit. Otherwise it goes on while the boss is right of the camera or less than
    // charge_left_limit to its left.
    bool const going = facing() ? d < p.charge_right_limit : (d >= 0 || -d < p.charge_left_limit);
    if (going) {
        hit_mode(HitMode::Guarded);
        if (!ctx.requests().forced_contact() && touches_player(slot.box_id)) {
            // Contact during the charge deals charge_damage and passes facing_left + 1 as the
            // player effect. This happens only when nothing has forced contact yet.
            ctx.requests().set_player_effect(static_cast<std::uint8_t>(slot.facing_left + 1));
            ctx.requests().force_contact(p.charge_damage);
        }
        return;
    }
    // Leaving those bounds ends the charge: motion stops and the walk resumes from frame 0.
    go(Phase::Walk);
    s.stepping = false;
    slot.stun = p.walk_time;
    s.frame_index = 0;
    stop();
    first_frame();
}

void Fight::explode()
{
    ctx.requests().set_player_effect(6);
    // stun counts the explosion's ticks: every fourth tick spawns debris, and explode_mask moves
    // the fight to the fade. Separately, counter brings a pair of blasts every 30 ticks.
    ++slot.stun;
    if (--s.patience <= 0) {
        s.patience = p.explosion_sound_period;
        ctx.sounds().push_back(p.explosion_sound);
    }
    if (++s.counter == 30) {
        s.counter = 0;
        combat::AmbientObject blast;
        blast.kind = combat::AmbientKind::Debris;
        blast.x = slot.x;
        blast.y = slot.y + 8;
        blast.mapping = puff_mapping();
        enemies::push_ambient_object(ctx, blast);
        blast.flip = 1;
        enemies::push_ambient_object(ctx, blast);
    }
    if (slot.stun % 4 == 0)
        spawn_debris();
    if ((slot.stun & p.explode_mask) != 0) {
        s.hold = 2;
        // counter restarts to count the whitening steps, and hold 2 spaces them two ticks apart.
        s.counter = 0;
        go(Phase::Fade);
    }
    frame_change();
}

void Fight::fade()
{
    ctx.requests().set_player_effect(6);
    bool const fading = s.fading;
    // Until the boss vanishes, sounds and debris go on, paced by patience.
    if (!fading) {
        if (--s.patience <= 0) {
            s.patience = p.explosion_sound_period;
            ctx.sounds().push_back(p.explosion_sound);
        }
        if (s.patience % 4 == 0)
            spawn_debris();
    }
    if (--s.hold > 0)
        return;
    s.hold = 2;
    if (!fading) {
        // There is one whitening step every two ticks. On the 16th the boss vanishes, the fade
        // sound plays, and fade_delay further steps are counted down in frame_index.
        combat::whiten_palette_lines(ctx.signals(), 1, 2);
        if (++s.counter > 15) {
            ctx.sounds().push_back(p.fade_sound);
            s.fading = true;
            slot.stun = 0;
            slot.box_id = 0;
            s.frame_index = p.fade_delay;
        }
        return;
    }
    if (s.frame_index >= 1) {
        --s.frame_index;
        return;
    }
    // Each later two-tick step fades toward clear_palette. stun counts these steps, and the fight
    // ends when it equals fade_steps.
    ctx.signals().push_back(game_types::signal::Palette { game_types::palette::FadeTo { p.clear_palette, 2 } });
    ++slot.stun;
    if (slot.stun == p.fade_steps) {
        leave_fight();
    }
}

void Fight::strikes()
{
    // Strikes land only while the slot is active or hurt, and only from a part whose box id
    // matches the frame shown.
    if (slot.state != enemies::STATE_ACTIVE && slot.state != enemies::STATE_HURT)
        return;
    auto const player
        = combat::mapping_box_at(ctx.mappings(), 1, ctx.view().player_x, ctx.view().player_y, combat::Facing::Right);
    for (auto const& part : p.parts) {
        if (slot.box_id != part.box_id || player.half_w <= 0 || player.half_h <= 0 || part.half_width <= 0
            || part.half_height <= 0)
            continue;
        // Example: at x 100 with x_offset 20, facing_left set puts the box at 120 and clear puts
        // it at 80.
        auto const px = std::int64_t { slot.x } + (facing() ? part.x_offset : -part.x_offset);
        auto const py = std::int64_t { slot.y } + part.y_offset;
        // The boxes overlap when the centre distance on both axes is below the summed half sizes.
        // An equal distance counts as a miss.
        if (std::llabs(px - player.x) >= std::int64_t { part.half_width } + player.half_w)
            continue;
        if (std::llabs(py - player.y) >= std::int64_t { part.half_height } + player.half_h)
            continue;
        // A hit spawns a child object carrying the part's damage and placement flag at the boss's
        // x. During the charge, a part without the flag also sets the player effect.
        enemies::spawn_child_object(ctx, part.damage, part.placement_flag, slot.x);
        if (phase() == Phase::Charge && !part.placement_flag)
            ctx.requests().set_player_effect(static_cast<std::uint8_t>(slot.facing_left + 1));
    }
}

} // namespace
} // namespace boss1

void Boss1Handler::update(enemies::EnemyCtx& ctx, enemies::EnemySlot& slot, combat::SpawnRecord const&,
                          assets::CollisionMap const& terrain) const
{
    using boss1::Fight;
    using Phase = Boss1Phase;
    using HitMode = Boss1HitMode;
    Fight f { { m_params, ctx, slot, terrain } };
    ctx.signals().push_back(game_types::signal::KeepPlayerInView {});

    // The flash runs before the pending hit is taken, so a new hit's flash starts from the recoil
    // setup two ticks later.
    combat::flash_health_palette(m_params.flash_palette, ctx.signals(), f.s.flash, m_params.health_palette,
                                 slot.health == 0 ? 0 : slot.health - 1u);

    // A hurt or defeat restarts the recoil with hold 2 and stops motion, whatever phase was
    // running. A defeat is remembered in s.defeated.
    auto const taken = enemies::take_pending_hit(ctx, slot);
    if (taken == enemies::HIT_HURT || taken == enemies::HIT_DEFEATED) {
        if (taken == enemies::HIT_DEFEATED)
            f.s.defeated = true;
        f.go(Phase::Recoil);
        f.s.hold = 2;
        f.stop();
    }

    auto const anim = f.player_animation();

    auto const phase = f.phase();
    // Body contact hurts only in the on-feet phases below Charge, never in Recoil, and only if
    // nothing has forced contact this tick.
    if (phase < Phase::Charge && phase != Phase::Recoil) {
        if (!ctx.requests().forced_contact() && f.touches_player(slot.box_id)) {
            ctx.requests().force_contact(m_params.body_contact_damage);
        }
        if (phase == Phase::Start || phase == Phase::Walk)
            f.face_player();
    }

    // These resets mean a phase that sets no box or mode leaves the boss with no explicit box and
    // immune.
    slot.explicit_box.reset();
    f.hit_mode(HitMode::Immune);
    f.step(anim);
    // strikes runs after step so that it sees the frame the phase has just chosen.
    f.strikes();
}

} // namespace quillon::bosses
