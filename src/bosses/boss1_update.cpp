/*
 * Runs one tick of the round-1 boss fight. Boss1Handler::update wraps the loaded parameters,
 * context, slot and terrain in a Fight, advances the health flash, turns a pending hit into
 * RECOIL, works out the player's animation and applies body contact. It then clears the explicit
 * box and hit mode, lets step() run the current phase and checks the strike parts with strikes().
 * Each phase keeps its timers in slot fields (stun, aux_word) and in the scratch words named by
 * boss1_scratch, so one word such as COUNTER or FRAME_INDEX means something different from phase
 * to phase.
 */
#include "bosses/boss1.h"

#include "bosses/boss_tick.h"
#include "enemies/ctx.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::bosses {

namespace {

using enemies::EnemyCtx;
using enemies::EnemySlot;
namespace ph = boss1_phase;
namespace sc = boss1_scratch;
namespace fl = boss1_flags;

// Player animation ids with an entry in the reaction and attack tables.
constexpr std::uint64_t REACTIONS = 56;
// Matches the 74 entries of attack_animations. opening() checks ids against it before indexing, as
// reacts() does with REACTIONS for the 56-entry reaction_table.
constexpr std::uint64_t ATTACK_ANIMATIONS = 74;
// opening() treats this id as an opening without looking it up in the table.
constexpr std::uint64_t ANIM_SPECIAL = 29;

struct Fight : BossTick<Boss1> {

    std::uint32_t flags() const { return get<sc::FLAGS, std::uint32_t>(); }
    void set_flags(std::uint32_t v) { set<sc::FLAGS, std::uint32_t>(v); }
    void hit_mode(std::uint32_t v) { set<sc::HIT_MODE, std::uint32_t>(v); }
    bool facing() const { return slot.facing_left != 0; }

    void frame_change()
    {
        // Keeps the index inside the ten frames. A ROM recoil frame of 12, for example, shows
        // frames[9].
        auto const i = std::clamp(get<sc::FRAME_INDEX>(), 0, 9);
        slot.box_id = p.frames[static_cast<std::size_t>(i)];
    }
    void first_frame() { slot.box_id = p.frames[0]; }
    // Sets facing_left to 1 when the player is at or right of the boss. With that value, facing()
    // is true, part offsets are added in strikes() and recoil steps subtract step_distance.
    void face_player() { slot.facing_left = ctx.player_x >= slot.x ? 1 : 0; }
    std::int32_t player_distance() const { return std::abs(slot.x - ctx.player_x); }

    // A ready id in the attack table, or the special one, opens the boss up.
    bool opening(std::uint64_t anim) const
    {
        return anim == ANIM_SPECIAL || (anim < ATTACK_ANIMATIONS && p.attack_animations[anim] == 1);
    }
    // Only ids inside the table whose entry has bit 7 clear react. NEAR then picks ATTACK_A for an
    // entry of exactly 1 and ATTACK_B for any other.
    bool reacts(std::uint64_t anim) const { return anim < REACTIONS && (p.reaction_table[anim] & 0x80) == 0; }

    combat::HitBox body_box(std::uint16_t box_id) const
    {
        combat::BoxPlacement place { .x = slot.x,
                                     .y = slot.y,
                                     .facing = facing() ? combat::Facing::Left : combat::Facing::Right,
                                     .box_id = box_id,
                                     .attr_override = slot.attr_override };
        return combat::object_hit_box(ctx.mappings, place);
    }
    bool touches_player(std::uint16_t box_id) const
    {
        // False whenever the context has no player box this tick.
        return ctx.player_box && combat::overlaps(*ctx.player_box, body_box(box_id));
    }

    // Sets the explicit box to the box of `box_id` grown by (dw, dh), when the id has a box.
    void grown_box(std::uint16_t box_id, std::int32_t dw, std::int32_t dh)
    {
        auto const found = ctx.mappings.find(box_id);
        // An unknown id leaves the explicit box unset, and update has already reset it, so the
        // boss has no explicit box this tick.
        if (found == ctx.mappings.end()) return;
        auto box = combat::mapping_box(found->second);
        box.half_w += dw;
        box.half_h += dh;
        slot.explicit_box = box;
    }

    std::uint64_t player_animation() const
    {
        // A known animation always wins. Otherwise an attack point on the player's layer, within
        // 40 px sideways and from 80 above to 8 below the player, gives 5. A point 30 px right and
        // 50 px up, for example, gives 5. Without such a point the answer is 16 if the player is
        // above the boss (smaller y) and 1 if not.
        if (ctx.player_anim) return *ctx.player_anim;
        auto const layer = ctx.current_layer();
        for (auto const& point : ctx.player_attacks) {
            auto const dy = point.y - ctx.player_y;
            if (point.layer == layer && std::abs(point.x - ctx.player_x) <= 40 && dy >= -80 && dy <= 8) return 5;
        }
        return ctx.player_y < slot.y ? 16 : 1;
    }

    void spawn_debris()
    {
        // An aux_word past the 13 offsets restarts at entry 0, and the stored index moves on by
        // one each call. For example, aux_word 13 uses entry 0 and stores 1.
        auto const index = slot.aux_word >= p.debris_offsets.size() ? std::size_t { 0 } : std::size_t { slot.aux_word };
        auto const [dx, dy] = p.debris_offsets[index];
        combat::AmbientObject puff;
        puff.kind = 1;
        puff.x = slot.x + dx;
        puff.y = slot.y + dy + p.debris_y;
        puff.mapping = puff_mapping();
        enemies::push_ambient_object(ctx, puff);
        // The second puff sits at the same spot and takes its flip from the low bit of the slow
        // random step. The first keeps the default flip.
        puff.flip = (ctx.random.step_slow() & 1) != 0 ? 1 : 0;
        enemies::push_ambient_object(ctx, puff);
        slot.aux_word = static_cast<std::uint16_t>(index + 1);
    }
    std::uint16_t puff_mapping() const { return ctx.tables.debris_frames.empty() ? 0 : ctx.tables.debris_frames[0]; }

    // After either attack, a player still nearer than near_distance puts the boss into a fresh
    // guard. Otherwise it walks again with a full walk_time countdown.
    void finish_attack()
    {
        set<sc::FRAME_INDEX>(0);
        first_frame();
        if (player_distance() < p.near_distance) {
            set_flags(flags() | fl::GUARD_ENTERED);
            slot.phase = ph::GUARD;
        } else {
            slot.stun = p.walk_time;
            slot.phase = ph::WALK;
        }
    }
    void start_attack(std::uint16_t phase)
    {
        // aux_word is the attack's countdown, and its first sub-step lasts attack_wait ticks.
        slot.aux_word = p.attack_wait;
        set<sc::SUB_STEP, std::uint8_t>(0);
        slot.phase = phase;
    }
    // Saturating; true when the countdown was 0 or 1.
    static bool count_down(std::uint16_t& value)
    {
        // Examples: 5 becomes 4 and answers false, 1 becomes 0 and answers true, and 0 stays 0 and
        // answers true on every call.
        auto const was = value;
        if (value > 0) --value;
        return was <= 1;
    }

    void enter_count()
    {
        // COUNTER drops once every fourth age tick. An intro_count of 3 goes 3, 2, 1, 0, −1, so it
        // takes four drops, about 16 ticks, before the walk starts.
        if (slot.age % 4 == 0) set<sc::COUNTER>(get<sc::COUNTER>() - 1);
        if (get<sc::COUNTER>() < 0) {
            slot.stun = p.walk_time;
            slot.phase = ph::WALK;
        }
    }

    void step(std::uint64_t anim);
    void recoil();
    void charge();
    void explode();
    void fade();
    void guard(std::uint64_t anim);
    void strikes();
};

void Fight::step(std::uint64_t anim)
{
    // Read before any phase code changes slot.box_id, so the grown box follows the frame shown
    // when the tick began.
    auto const box_id = slot.box_id;
    switch (slot.phase) {
    case ph::START:
        // Stored one higher than start_health. update hands health − 1 to the health flash, so the
        // flash starts at start_health.
        slot.health = static_cast<std::uint16_t>(p.start_health + 1);
        slot.hurt_phase = slot.defeat_phase = ph::RECOIL;
        // Placed relative to the camera, so the boss enters at the same screen position whatever
        // the scroll.
        slot.x = ctx.camera_x + p.start_x;
        slot.stun = p.walk_time;
        set<sc::FRAME_INDEX>(0);
        set<sc::PATIENCE>(p.patience);
        first_frame();
        slot.phase = ph::ENTER;
        break;
    case ph::ENTER:
    case ph::ENTER_WAIT:
        ctx.player_effect = 6;
        if (slot.phase == ph::ENTER) {
            // With an intro_wait of 0 the counter starts at −1. ENTER_COUNT then begins on this
            // same tick and runs its first enter_count() at once.
            set<sc::COUNTER>(p.intro_wait - 1);
            slot.phase = ph::ENTER_WAIT;
        } else {
            set<sc::COUNTER>(get<sc::COUNTER>() - 1);
        }
        if (get<sc::COUNTER>() < 0) {
            set<sc::COUNTER>(p.intro_count);
            slot.phase = ph::ENTER_COUNT;
            enter_count();
        }
        break;
    case ph::ENTER_COUNT:
        ctx.player_effect = 6;
        enter_count();
        break;
    case ph::WALK:
        grown_box(box_id, p.box_growth.first, p.box_growth.second);
        hit_mode(1);
        if (player_distance() < p.near_distance) {
            slot.phase = ph::NEAR;
        } else if (count_down(slot.stun)) {
            slot.x += ctx.player_x >= slot.x ? p.walk_step : -p.walk_step;
            slot.stun = p.walk_time;
            set<sc::FRAME_INDEX>((get<sc::FRAME_INDEX>() + 1) % 4);
            frame_change();
        }
        break;
    case ph::NEAR:
        grown_box(box_id, p.box_growth.first, p.box_growth.second);
        hit_mode(1);
        if (reacts(anim)) {
            start_attack(p.reaction_table[anim] == 1 ? ph::ATTACK_A : ph::ATTACK_B);
        } else {
            // When the animation does not react, the boss guards, and GUARD_ENTERED makes guard()
            // test patience instead of the timer.
            set_flags(flags() | fl::GUARD_ENTERED);
            slot.phase = ph::GUARD;
        }
        break;
    case ph::ATTACK_A: {
        // Sub-step timings: step 0 lasts attack_wait and ends with the sound, step 1 lasts
        // attack_a_time, step 2 lasts attack_a_time + attack_a_extra, and step 3 lasts
        // attack_a_time before finish_attack. Steps 0 to 2 use the taller strike box and hit mode
        // 2.
        auto const sub = get<sc::SUB_STEP, std::uint8_t>();
        if (sub >= 3) {
            grown_box(box_id, p.box_growth.first, p.box_growth.second);
            hit_mode(1);
        } else {
            grown_box(box_id, 0, p.attack_box_growth);
            hit_mode(2);
        }
        slot.box_id = p.frames[std::min<std::size_t>(p.attack_a_frames[std::min<std::size_t>(sub, 3)], 9)];
        if (count_down(slot.aux_word)) {
            slot.aux_word = p.attack_a_time;
            switch (sub) {
            case 0:
                ctx.sounds.push_back(p.attack_a_sound);
                set<sc::SUB_STEP, std::uint8_t>(1);
                break;
            case 1:
                slot.aux_word = static_cast<std::uint16_t>(slot.aux_word + p.attack_a_extra);
                set<sc::SUB_STEP, std::uint8_t>(2);
                break;
            case 2: set<sc::SUB_STEP, std::uint8_t>(3); break;
            default: finish_attack(); break;
            }
        }
        break;
    }
    case ph::ATTACK_B: {
        auto const sub = get<sc::SUB_STEP, std::uint8_t>();
        grown_box(box_id, 0, p.attack_box_growth);
        hit_mode(2);
        // ATTACK_B has three sub-steps: attack_wait, then attack_b_time with the sound at its
        // start, then attack_b_time again. The taller box and hit mode 2 hold throughout.
        slot.box_id = p.frames[std::min<std::size_t>(p.attack_b_frames[std::min<std::size_t>(sub, 3)], 9)];
        if (count_down(slot.aux_word)) {
            if (sub == 2) {
                finish_attack();
            } else {
                slot.aux_word = p.attack_b_time;
                set<sc::SUB_STEP, std::uint8_t>(static_cast<std::uint8_t>(sub + 1));
                if (sub == 0) ctx.sounds.push_back(p.attack_b_sound);
            }
        }
        break;
    }
    case ph::GUARD: guard(anim); break;
    case ph::RECOIL: recoil(); break;
    case ph::CHARGE: charge(); break;
    case ph::EXPLODE: explode(); break;
    case ph::FADE: fade(); break;
    default: break;
    }
}

void Fight::guard(std::uint64_t anim)
{
    auto const box_id = slot.box_id;
    // Just after entering, each tick whose animation does not react uses up patience, and at zero
    // the boss attacks with A. A reacting animation instead starts the guard_time timer. It leaves
    // at once for WALK when "player left of the boss" differs from facing().
    if ((flags() & fl::GUARD_ENTERED) != 0) {
        if (!reacts(anim)) {
            set<sc::PATIENCE>(get<sc::PATIENCE>() - 1);
            if (get<sc::PATIENCE>() <= 0) {
                set<sc::PATIENCE>(p.patience);
                set_flags(flags() & ~fl::GUARD_ENTERED);
                start_attack(ph::ATTACK_A);
                return;
            }
        } else {
            set_flags(flags() & ~fl::GUARD_ENTERED);
            set<sc::COUNTER>(p.guard_time);
            if ((ctx.player_x < slot.x) != facing()) {
                set<sc::PATIENCE>(p.patience);
                slot.phase = ph::WALK;
                return;
            }
        }
    } else {
        // Once the flag is cleared, the guard lasts until COUNTER, loaded with guard_time, falls
        // to zero or below.
        set<sc::COUNTER>(get<sc::COUNTER>() - 1);
        if (get<sc::COUNTER>() <= 0) {
            slot.phase = ph::WALK;
            return;
        }
    }
    // Animation ids at or above guard_animation_limit leave hit mode 0 and no explicit box for
    // this tick.
    if (anim >= p.guard_animation_limit) return;
    // When facing_left equals the player's facing, the full grown box is used, and hit mode 2
    // applies only to an opening. Otherwise only the height grows and hit mode is always 2.
    if (slot.facing_left == ctx.player_facing) {
        grown_box(box_id, p.box_growth.first, p.box_growth.second);
        hit_mode(opening(anim) ? 2 : 1);
    } else {
        grown_box(box_id, 0, p.box_growth.second);
        hit_mode(2);
    }
}

void Fight::recoil()
{
    // update sets HOLD to 2 on each hit, so the first recoil tick only counts down. The next one
    // reaches 0, loads the recoil timer and frame, turns to the player, starts the flash and
    // carries on in the same tick. Another hit restarts this.
    auto hold = get<sc::HOLD>();
    if (hold != 0) {
        set<sc::HOLD>(--hold);
        if (hold != 0) return;
        set<sc::PATIENCE>(p.patience);
        set<sc::RECOIL_TIMER>(p.recoil_first_time);
        set<sc::FRAME_INDEX>(p.recoil_first_frame);
        frame_change();
        face_player();
        set<sc::FLASH_STATE, std::uint32_t>(p.flash_length);
    }
    if ((flags() & fl::STEPPING) != 0) {
        // Stepping advances one frame and moves step_distance every step_time ticks, plus
        // step_extra when leaving frame 2. At step_last_frame the boss charges, with velocity and
        // acceleration set to opposite signs.
        if (!count_down(slot.stun)) {
            frame_change();
            return;
        }
        auto const frame = get<sc::FRAME_INDEX>();
        if (frame == p.step_last_frame) {
            slot.phase = ph::CHARGE;
            set_flags(flags() & ~fl::STEPPING);
            face_player();
            bool const left = ctx.player_x < slot.x;
            auto const accel = std::abs(p.charge_accel);
            slot.vx = left ? p.charge_speed : -p.charge_speed;
            slot.ax = left ? -accel : accel;
            set<sc::FRAME_INDEX>(p.charge_frame);
            frame_change();
            ctx.sounds.push_back(p.charge_sound);
        } else {
            slot.stun = static_cast<std::uint16_t>(p.step_time + (frame == 2 ? p.step_extra : 0));
            slot.x += facing() ? -p.step_distance : p.step_distance;
            set<sc::FRAME_INDEX>(frame + 1);
            frame_change();
        }
        return;
    }
    if (ctx.player_anim && opening(*ctx.player_anim)) {
        // The boss shoves a player who swings at it while it reels, unless a wall is behind the player.
        std::int32_t const w = slot.x <= ctx.player_x ? 2 : -2;
        std::int32_t const half = ctx.player_box ? ctx.player_box->half_w : 15;
        enemies::TerrainView const view(terrain, ctx.current_layer());
        if (!view.is_solid(ctx.player_x + w + (w > 0 ? half : -half), ctx.player_y - 1))
            ctx.signals.push_back(game_types::GameSignal::push_player(w));
    }
    // Frames run from recoil_first_frame to recoil_last_frame. The first lasts recoil_first_time
    // and each later one recoil_frame_time. At the last frame a defeated boss explodes and any
    // other boss starts stepping.
    set<sc::RECOIL_TIMER>(get<sc::RECOIL_TIMER>() - 1);
    if (get<sc::RECOIL_TIMER>() > 0) return;
    auto const frame = get<sc::FRAME_INDEX>();
    if (frame != p.recoil_last_frame) {
        set<sc::RECOIL_TIMER>(p.recoil_frame_time);
        set<sc::FRAME_INDEX>(frame + 1);
        frame_change();
    } else if ((flags() & fl::DEFEATED) != 0) {
        slot.phase = ph::EXPLODE;
        slot.stun = slot.aux_word = 0;
        set<sc::COUNTER>(0);
        // A PATIENCE of 1 makes explode() play the explosion sound on its first tick.
        set<sc::PATIENCE>(1);
        ctx.sounds.push_back(p.defeat_sound);
    } else {
        set_flags(flags() | fl::STEPPING);
        set<sc::FRAME_INDEX>(0);
        slot.stun = p.step_time;
        first_frame();
    }
}

void Fight::charge()
{
    auto cap = [&](std::int32_t& v, std::int32_t& a) {
        // Widened before std::abs so that an int32 minimum cannot overflow. Clamping the speed
        // also zeroes that axis's acceleration for good.
        if (std::abs(std::int64_t { v }) > p.charge_max_speed) {
            a = 0;
            v = v < 0 ? -p.charge_max_speed : p.charge_max_speed;
        }
    };
    cap(slot.vx, slot.ax);
    cap(slot.vy, slot.ay);
    auto const d = slot.x - ctx.camera_x;
    // d is the boss's offset from the camera's left edge. With facing_left the charge lasts while
    // d < charge_right_limit. Otherwise it stops only once the boss is charge_left_limit or more
    // left of that edge: with a limit of 32, a d of −40 stops it.
    bool const going = facing() ? d < p.charge_right_limit : (d >= 0 || -d < p.charge_left_limit);
    if (going) {
        hit_mode(1);
        // forced_contact makes the charge hit count once, until the context clears it.
        if (ctx.forced_contact == 0 && touches_player(slot.box_id)) {
            ctx.player_effect = static_cast<std::uint8_t>(slot.facing_left + 1);
            ctx.forced_contact = 1;
            ctx.forced_contact_damage = p.charge_damage;
        }
        return;
    }
    slot.phase = ph::WALK;
    set_flags(flags() & ~fl::STEPPING);
    slot.stun = p.walk_time;
    set<sc::FRAME_INDEX>(0);
    stop();
    first_frame();
}

void Fight::explode()
{
    ctx.player_effect = 6;
    // stun counts ticks up from 0. The default explode_mask of 128 ends the explosion when stun
    // reaches 128. Debris comes every fourth tick and a flipped pair of blasts every 30 ticks.
    ++slot.stun;
    set<sc::PATIENCE>(get<sc::PATIENCE>() - 1);
    if (get<sc::PATIENCE>() <= 0) {
        set<sc::PATIENCE>(p.explosion_sound_period);
        ctx.sounds.push_back(p.explosion_sound);
    }
    set<sc::COUNTER>(get<sc::COUNTER>() + 1);
    if (get<sc::COUNTER>() == 30) {
        set<sc::COUNTER>(0);
        combat::AmbientObject blast;
        blast.kind = 1;
        blast.x = slot.x;
        blast.y = slot.y + 8;
        blast.mapping = puff_mapping();
        enemies::push_ambient_object(ctx, blast);
        blast.flip = 1;
        enemies::push_ambient_object(ctx, blast);
    }
    if (slot.stun % 4 == 0) spawn_debris();
    if ((slot.stun & p.explode_mask) != 0) {
        set<sc::HOLD>(2);
        set<sc::COUNTER>(0);
        slot.phase = ph::FADE;
    }
    frame_change();
}

void Fight::fade()
{
    ctx.player_effect = 6;
    bool const fading = (flags() & fl::FADING) != 0;
    if (!fading) {
        set<sc::PATIENCE>(get<sc::PATIENCE>() - 1);
        if (get<sc::PATIENCE>() <= 0) {
            set<sc::PATIENCE>(p.explosion_sound_period);
            ctx.sounds.push_back(p.explosion_sound);
        }
        // The test runs after the decrement and any refill, so the debris spacing follows
        // explosion_sound_period.
        if (get<sc::PATIENCE>() % 4 == 0) spawn_debris();
    }
    set<sc::HOLD>(get<sc::HOLD>() - 1);
    if (get<sc::HOLD>() > 0) return;
    set<sc::HOLD>(2);
    // Every second tick one palette whitening is queued. COUNTER starts at 0 from explode(), so
    // the sixteenth whitening, about 32 ticks in, starts the fade proper.
    if (!fading) {
        combat::whiten_palette_lines(ctx.signals, 1, 2);
        set<sc::COUNTER>(get<sc::COUNTER>() + 1);
        if (get<sc::COUNTER>() > 15) {
            ctx.sounds.push_back(p.fade_sound);
            set_flags(flags() | fl::FADING);
            slot.stun = 0;
            slot.box_id = 0;
            // From here FRAME_INDEX is a delay, counted down once every two ticks, before the fade
            // to clear_palette begins.
            set<sc::FRAME_INDEX>(p.fade_delay);
        }
        return;
    }
    if (get<sc::FRAME_INDEX>() >= 1) {
        set<sc::FRAME_INDEX>(get<sc::FRAME_INDEX>() - 1);
        return;
    }
    ctx.signals.push_back(game_types::GameSignal::palette(game_types::PaletteOp::fade_to(p.clear_palette, 2)));
    ++slot.stun;
    // One fade step every two ticks. The fight is left when the step count reaches fade_steps.
    if (slot.stun == p.fade_steps) {
        leave_fight();
    }
}

void Fight::strikes()
{
    if (slot.state != enemies::STATE_ACTIVE && slot.state != enemies::STATE_HURT) return;
    // The player's box comes from mapping 1 at the player's position, always facing right.
    auto const player = combat::mapping_box_at(ctx.mappings, 1, ctx.player_x, ctx.player_y, combat::Facing::Right);
    for (auto const& part : p.parts) {
        // A part counts only while the boss shows that part's frame box, and only when both boxes
        // have positive size. Both parts can hit on the same tick.
        if (slot.box_id != part.box_id || player.half_w <= 0 || player.half_h <= 0 || part.half_width <= 0
            || part.half_height <= 0)
            continue;
        auto const px = std::int64_t { slot.x } + (facing() ? part.x_offset : -part.x_offset);
        auto const py = std::int64_t { slot.y } + part.y_offset;
        // The test is strict, so boxes whose edges only touch do not overlap. 64-bit sums keep
        // large ROM offsets from overflowing.
        if (std::llabs(px - player.x) >= std::int64_t { part.half_width } + player.half_w) continue;
        if (std::llabs(py - player.y) >= std::int64_t { part.half_height } + player.half_h) continue;
        enemies::spawn_child_object(ctx, part.damage, part.placement_flag, slot.x);
        if (slot.phase == ph::CHARGE && !part.placement_flag)
            ctx.player_effect = static_cast<std::uint8_t>(slot.facing_left + 1);
    }
}

} // namespace

void Boss1Handler::update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                          assets::CollisionMap const& terrain) const
{
    Fight f { { m_params, ctx, slot, terrain } };
    // Queued on every tick, in every phase.
    ctx.signals.push_back(game_types::GameSignal::keep_player_in_view());

    auto flash = f.get<sc::FLASH_STATE, std::uint32_t>();
    // flash_health_palette reads and updates the local copy, which is stored back to the scratch
    // word afterwards. A health of 0 is passed as 0, not wrapped.
    combat::flash_health_palette(m_params.flash_palette, ctx.signals, flash, m_params.health_palette,
                         slot.health == 0 ? 0 : slot.health - 1u);
    f.set<sc::FLASH_STATE, std::uint32_t>(flash);

    auto const taken = enemies::take_pending_hit(ctx, slot);
    // A defeat also sets DEFEATED, so the end of the recoil turns into the explosion rather than
    // the step-back and charge.
    if (taken == enemies::HIT_HURT || taken == enemies::HIT_DEFEATED) {
        if (taken == enemies::HIT_DEFEATED) f.set_flags(f.flags() | fl::DEFEATED);
        slot.phase = ph::RECOIL;
        f.set<sc::HOLD>(2);
        f.stop();
    }

    auto const anim = f.player_animation();

    // This covers START through GUARD except RECOIL. The intro phases are numbered 40 and up, so
    // they get no body contact.
    if (slot.phase < ph::CHARGE && slot.phase != ph::RECOIL) {
        if (ctx.forced_contact == 0 && f.touches_player(slot.box_id)) {
            ctx.forced_contact = 1;
            ctx.forced_contact_damage = m_params.body_contact_damage;
        }
        if (slot.phase == ph::START || slot.phase == ph::WALK) f.face_player();
    }

    // Cleared before step(), so phases that set neither the box nor the hit mode, such as RECOIL
    // and EXPLODE, leave the boss with mode 0 and no explicit box.
    slot.explicit_box.reset();
    f.hit_mode(0);
    f.step(anim);
    f.strikes();
}

} // namespace quillon::bosses
