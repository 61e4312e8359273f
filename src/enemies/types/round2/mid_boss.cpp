// Type $1C, round 2's mid-boss: it rides in on a kite (a second instance of
// the same type), jumps off, and fights in a loop of runs, leaps that drop
// guards and attack jumps with a strike; its defeat ends in blasts and the
// stage clear.

#include "core/fixed.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/shared.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round2 {

namespace {

// The rider.
using FrameIndex = Word<0>; // also the countdown of phase 20 and of phases 80 to 88
using Countdown = Word<1>;
using GuardsLeft = Word<2>;
using Defeated = Word<3>;     // its guards read it through their parent snapshot
using KiteAttached = Word<4>; // its kite reads it through its parent snapshot
using Vulnerable = Word<5>;
using Trail = Word<6>;
using TrailFacing = Word<7>;
// The kite.
using KiteRider = Word<16>;
using IsKite = Word<19>;

constexpr std::uint8_t PLAYER_EFFECT_DEFEAT = 6;
constexpr std::uint8_t CLASS_DAMAGE_NO_CONTACT = 4;

std::array<std::int32_t, 4> trail_positions(EnemySlot const& slot)
{
    return { Word<8>::get(slot), Word<9>::get(slot), Word<10>::get(slot), Word<11>::get(slot) };
}
std::array<std::int32_t, 4> trail_poses(EnemySlot const& slot)
{
    return { Word<12>::get(slot), Word<13>::get(slot), Word<14>::get(slot), Word<15>::get(slot) };
}

class MidBoss final : public EnemyHandler {
public:
    explicit MidBoss(Enemy1CParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "Enemy1C $15308 (+ kite $157D2)"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        bool const open = Vulnerable::get(slot) != 0 && IsKite::get(slot) == 0 && slot.phase >= 24 && slot.phase <= 71;
        return open ? CLASS_DAMAGE_NO_CONTACT : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        if (IsKite::get(slot) == 1) return update_kite(ctx, slot);

        raise_stun(slot);
        take_pending_hit(ctx, slot);
        if (ctx.tick_handoff == ctx.current_index && slot.phase < 72) {
            ctx.sounds.push_back(m_p.knock_sound);
            slot.phase = 64;
        }
        for (auto& object : ctx.combat_objects) {
            if (object.parent == ctx.current_index && object.mapping == m_p.weapon_mapping
                && std::int64_t { object.y } > m_p.weapon_floor)
                object.active = 0;
        }
        act(ctx, slot);
        lay_trail(ctx, slot);
        bool const open = slot.phase >= m_p.vulnerable_phase
                && std::int64_t { slot.x } <= std::int64_t { ctx.camera_x } + m_p.vulnerable_dx;
        Vulnerable::set(slot, open ? 1 : 0);
    }

private:
    Enemy1CParams m_p;

    void update_kite(EnemyCtx& ctx, EnemySlot& slot) const
    {
        bool held = false;
        if (slot.parent && *slot.parent < ctx.parents.size()) {
            auto const& rider = ctx.parents[*slot.parent];
            held = rider.live != 0 && KiteAttached::get(rider.scratch) != 0;
        }
        if (carrier_step(m_p.kite, ctx, slot, held) == CARRIER_LEFT) finish(slot);
    }

    // True when the landing line was passed: the instance stands on it.
    static bool landed(EnemySlot& slot, std::uint32_t line)
    {
        if (std::int64_t { slot.y } <= line) return false;
        slot.y = as_i32(line);
        slot.stun = 0;
        slot.vy = slot.ax = slot.ay = 0;
        return true;
    }

    std::int32_t random_time(EnemyCtx const& ctx, std::uint16_t mask, std::uint32_t time) const
    {
        return add32(ctx.random.word() & mask, time);
    }

    void act(EnemyCtx& ctx, EnemySlot& slot) const
    {
        for (;;) {
            switch (slot.phase) {
            case 0:
                slot.stun = 0;
                stop(slot);
                ctx.signals.push_back(game_types::GameSignal::fight_start());
                for (std::size_t i = 0; i < m_p.palette.size(); ++i)
                    push_palette_signal(ctx, game_types::PaletteOp::set_entry(m_p.palette[i], 1,
                                                                              static_cast<std::uint8_t>(9 + i)));
                slot.attr_override = type_attr_word(ctx, TYPE_08);
                slot.phase = 4;
                ctx.sounds.push_back(m_p.music);
                return;
            case 4:
                spawn_kite(ctx, slot);
                FrameIndex::set(slot, 1);
                slot.phase = 8;
                continue;
            case 8: return ride(ctx, slot);
            case 12:
                if (!landed(slot, m_p.arrival_y)) return;
                slot.vx = m_p.landing_vx;
                slot.ax = m_p.landing_ax;
                slot.phase = 16;
                continue;
            case 16:
                slot.box_id = static_cast<std::uint16_t>(m_p.run_pose + ((slot.stun >> 2) & 1u));
                if (slot.off_screen == 0) return;
                slot.stun = 0;
                stop(slot);
                FrameIndex::set(slot, as_i32(m_p.wait_time));
                Defeated::set(slot, 0);
                slot.hurt_phase = 72;
                slot.defeat_phase = 76;
                slot.facing_left = 0;
                Trail::set(slot, 1);
                slot.phase = 20;
                return;
            case 20:
                if (FrameIndex::lower(slot) < 0) slot.phase = 24;
                return;
            case 24:
                slot.vx = with_upper(0, slot.vx >> 16);
                slot.vy = with_upper(0, slot.vy >> 16);
                slot.ay = 0;
                Countdown::set(slot, random_time(ctx, m_p.pause_mask, m_p.pause_time));
                slot.vx = m_p.run_vx;
                FrameIndex::set(slot, 0);
                slot.phase = 28;
                continue;
            case 28:
                animate(slot);
                if (Countdown::lower(slot) >= 0) return;
                slot.vx = with_upper(slot.vx, m_p.leap_v[0]);
                slot.vy = with_upper(slot.vy, m_p.leap_v[1]);
                slot.ay = m_p.leap_gravity;
                slot.box_id = m_p.leap_pose;
                GuardsLeft::set(slot, as_i32(m_p.guard_count));
                Countdown::set(slot, as_i32(m_p.drop_delay));
                slot.phase = 32;
                return;
            case 32:
                if (Countdown::lower(slot) < 0) {
                    if ((slot.stun & 15) == 0 && GuardsLeft::get(slot) >= 0) {
                        drop_guard(ctx, slot);
                        GuardsLeft::set(slot, GuardsLeft::get(slot) - 1);
                    }
                    slot.box_id = m_p.spin_poses[(slot.stun >> 3) & 3];
                }
                if (!landed(slot, m_p.ground_y)) return;
                slot.vx = m_p.run_vx;
                slot.phase = 36;
                continue;
            case 36:
                animate(slot);
                if (slot.off_screen == 0) return;
                slot.stun = 0;
                stop(slot);
                Countdown::set(slot, random_time(ctx, m_p.return_mask, m_p.return_time));
                slot.phase = 40;
                continue;
            case 40:
                if (Countdown::lower(slot) >= 0) return;
                slot.facing_left ^= 1;
                slot.vx = with_upper(slot.vx, m_p.turn_vx);
                slot.phase = 44;
                return;
            case 44: {
                animate(slot);
                auto const dx = std::int64_t { ctx.player_x } - slot.x;
                if ((dx < 0 ? -dx : dx) >= m_p.attack_range) return;
                slot.vx = with_upper(slot.vx, m_p.attack_v[0]);
                slot.vy = with_upper(slot.vy, m_p.attack_v[1]);
                slot.ay = m_p.attack_gravity;
                slot.box_id = m_p.attack_pose;
                Countdown::set(slot, as_i32(m_p.attack_time));
                slot.phase = 48;
                ctx.sounds.push_back(m_p.attack_sound);
                return;
            }
            case 48:
                if (Countdown::lower(slot) < 0) slot.box_id = m_p.apex_pose;
                if (signs_differ(slot.vy, slot.ay)) return;
                strike(ctx, slot);
                return;
            case 52:
                if (!landed(slot, m_p.ground_y)) return;
                slot.vx = m_p.land_vx;
                slot.ax = m_p.land_ax;
                slot.phase = 56;
                continue;
            case 56:
                animate(slot);
                if (slot.off_screen == 0) return;
                slot.stun = 0;
                stop(slot);
                Countdown::set(slot, random_time(ctx, m_p.rest_mask, m_p.rest_time));
                slot.phase = 60;
                continue;
            case 60:
                if (Countdown::lower(slot) >= 0) return;
                slot.facing_left ^= 1;
                slot.phase = 24;
                return;
            case 64:
                slot.box_id = m_p.knock_pose;
                slot.vx = with_upper(slot.vx, m_p.knock_v[0]);
                slot.vy = with_upper(slot.vy, m_p.knock_v[1]);
                slot.ax = m_p.knock_ax;
                slot.ay = m_p.knock_gravity;
                slot.phase = 68;
                continue;
            case 68:
                if (signs_differ(slot.vy, slot.ay)) return;
                slot.box_id = m_p.spin_poses[(slot.stun >> 3) & 3];
                if (!landed(slot, m_p.ground_y)) return;
                slot.vx = m_p.land_vx;
                slot.ax = m_p.land_ax;
                slot.phase = 56;
                return;
            case 72: {
                slot.phase = slot.prev_phase;
                auto spark = ambient(KIND_FLASHING, slot.x, slot.y, m_p.hurt_spark_mapping);
                spark.vx = whole(m_p.hurt_spark_vx);
                spark.vy = whole(m_p.hurt_spark_vy);
                spark.ay = m_p.hurt_spark_gravity;
                spark.timer = as_i32(m_p.hurt_spark_word);
                spark.attr = slot.attr_override.value_or(0);
                spark.flip = slot.facing_left;
                spark.counted = 1;
                push_ambient_object(ctx, spark);
                return;
            }
            case 76:
                ctx.player_effect = PLAYER_EFFECT_DEFEAT;
                Defeated::set(slot, 1);
                KiteAttached::set(slot, 0);
                slot.stun = 0;
                slot.vy = slot.ax = slot.ay = 0;
                slot.vx = m_p.defeat_vx;
                slot.box_id = m_p.defeat_pose;
                FrameIndex::set(slot, as_i32(m_p.defeat_time));
                slot.phase = 80;
                continue;
            case 80:
                ctx.player_effect = PLAYER_EFFECT_DEFEAT;
                if ((slot.stun & 7) != 0) return;
                queue_table_sound(ctx, m_p.blast_sound);
                spawn_debris_spray(ctx, slot.x, slot.y);
                if (FrameIndex::lower(slot) >= 0) return;
                spawn_explosion_at(ctx, slot.x, slot.y, m_p.defeat_explosion);
                slot.stun = 0;
                slot.box_id = 0;
                stop(slot);
                slot.attr_override = 0;
                slot.y = 0;
                FrameIndex::set(slot, as_i32(m_p.defeat_pause));
                slot.phase = 84;
                queue_table_sound(ctx, m_p.last_blast_sound);
                return;
            case 84:
                ctx.player_effect = PLAYER_EFFECT_DEFEAT;
                if (FrameIndex::lower(slot) >= 0) return;
                FrameIndex::set(slot, as_i32(m_p.clear_time));
                slot.phase = 88;
                ctx.sounds.push_back(m_p.clear_sound);
                return;
            default:
                ctx.player_effect = PLAYER_EFFECT_DEFEAT;
                if (FrameIndex::lower(slot) >= 0) return;
                push_stage_clear_signal(ctx);
                finish(slot);
                return;
            }
        }
    }

    // A refused kite leaves kite_attached clear; the ride asks again.
    void spawn_kite(EnemyCtx& ctx, EnemySlot& slot) const
    {
        auto* spawned = spawn_extra_enemy(ctx, TYPE_1C, slot.x, slot.y);
        if (spawned == nullptr) return;
        auto& kite = spawned->slot;
        IsKite::set(kite, 1);
        KiteRider::set(kite, static_cast<std::int32_t>(ctx.current_index));
        kite.attr_override = 0;
        start_carrier(m_p.kite, ctx, kite, m_p.kite_circle_time);
        KiteAttached::set(slot, 1);
    }

    // Rides, unseen, until its kite's first circle is over.
    void ride(EnemyCtx& ctx, EnemySlot& slot) const
    {
        ParentSnapshot const* kite = nullptr;
        for (auto const& snapshot : ctx.parents) {
            if (snapshot.live == 1 && IsKite::get(snapshot.scratch) == 1
                && static_cast<std::uint64_t>(static_cast<std::uint32_t>(KiteRider::get(snapshot.scratch)))
                        == ctx.current_index) {
                kite = &snapshot;
                break;
            }
        }
        if (kite == nullptr) {
            if (KiteAttached::get(slot) == 0) spawn_kite(ctx, slot);
            return;
        }
        if (CarrierPhase::get(kite->scratch) < CARRIER_CIRCLING) return;
        slot.x = add32(kite->x, neg32(m_p.dismount_dx));
        slot.y = kite->y;
        slot.vx = with_upper(slot.vx, m_p.dismount_v[0]);
        slot.vy = with_upper(slot.vy, m_p.dismount_v[1]);
        slot.ay = m_p.dismount_gravity;
        slot.box_id = m_p.dismount_pose;
        slot.facing_left = 1;
        slot.phase = 12;
    }

    void drop_guard(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto* spawned = spawn_extra_enemy(ctx, TYPE_94, slot.x, add32(slot.y, m_p.guard_dy));
        if (spawned == nullptr) return;
        auto& guard = spawned->slot;
        guard.attr_override = m_p.guard_attr;
        guard.box_id = m_p.guard_pose;
        guard.vy = m_p.guard_vy;
        guard.ay = m_p.guard_gravity;
        queue_table_sound(ctx, m_p.guard_sound);
    }

    // The weapon object starts with the fighter's own new speeds.
    void strike(EnemyCtx& ctx, EnemySlot& slot) const
    {
        slot.vx = with_upper(slot.vx, m_p.strike_v[0]);
        slot.vy = with_upper(slot.vy, m_p.strike_v[1]);
        slot.ax = m_p.strike_a[0];
        slot.ay = m_p.strike_a[1];
        slot.box_id = m_p.strike_pose;
        slot.phase = 52;
        auto weapon = hostile_object(add32(slot.x, m_p.weapon_offset[0]), add32(slot.y, m_p.weapon_offset[1]),
                                     m_p.weapon_mapping, m_p.weapon_power, true);
        weapon.parent = ctx.current_index;
        weapon.vx = slot.vx;
        weapon.vy = slot.vy;
        weapon.ax = slot.ax;
        weapon.ay = slot.ay;
        spawn_combat_object(ctx, std::move(weapon), OBJECT_LIMIT);
        queue_table_sound(ctx, m_p.strike_sound);
    }

    void animate(EnemySlot& slot) const
    {
        auto next = FrameIndex::get(slot) + 1;
        if (next < 0 || static_cast<std::uint32_t>(next) >= m_p.run_frame_count) next = 0;
        FrameIndex::set(slot, next);
        slot.box_id = static_cast<std::uint16_t>(m_p.run_frame_base + static_cast<std::uint32_t>(next));
    }

    // Afterimages: four samples, one taken every other update, one shown each update.
    static void lay_trail(EnemyCtx& ctx, EnemySlot& slot)
    {
        auto const t = Trail::get(slot);
        if (t == 0) return;
        Trail::raise(slot);
        auto const k = static_cast<std::size_t>(t & 3);
        auto const positions = trail_positions(slot);
        auto const poses = trail_poses(slot);
        if (poses[k] != 0) {
            auto const packed = static_cast<std::uint32_t>(positions[k]);
            auto image = ambient(KIND_PIECE, static_cast<std::int16_t>(packed >> 16), static_cast<std::int16_t>(packed & 0xFFFF),
                                 static_cast<std::uint16_t>(poses[k]));
            image.timer = 1;
            image.attr = slot.attr_override ? static_cast<std::uint16_t>((*slot.attr_override & 0x97FF) | 0x6000)
                                            : std::uint16_t { 0x6000 };
            image.flip = TrailFacing::get(slot) != 0 ? 1 : 0;
            image.counted = 1;
            push_ambient_object(ctx, image);
        }
        if ((t & 1) != 0) return;
        Word<8>::set(slot, positions[1]);
        Word<9>::set(slot, positions[2]);
        Word<10>::set(slot, positions[3]);
        Word<11>::set(slot, static_cast<std::int32_t>(static_cast<std::uint32_t>(slot.x) << 16
                                                      | (static_cast<std::uint32_t>(slot.y) & 0xFFFF)));
        Word<12>::set(slot, poses[1]);
        Word<13>::set(slot, poses[2]);
        Word<14>::set(slot, poses[3]);
        Word<15>::set(slot, slot.box_id);
        TrailFacing::set(slot, slot.facing_left);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_mid_boss(Enemy1CParams params)
{
    return std::make_shared<MidBoss const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
