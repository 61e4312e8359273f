// Type $E0, the chain-sickle fighter: it waits until the player comes near,
// then plays one of four attack scripts, throwing its sickle on a chain or
// slashing close in; in its idle pose it knocks away thrown objects from the front.

#include "core/fixed.h"
#include "enemies/types/round2/handlers.h"
#include "enemies/types/round2/shared.h"
#include "enemies/spawners.h"

namespace quillon::enemies::types::round2 {

namespace {

using StepIndex = Word<0>; // also the wind-up countdown of phase 8
using StepTime = Word<1>;
using ResumeIndex = Word<2>;
using ScriptChoice = Word<3>;
using SickleOut = Word<4>;

constexpr std::uint16_t FLAG_HIGH = 0x0001;
constexpr std::uint16_t FLAG_FACING = 0x0010;
constexpr std::uint16_t FLAG_FACES_PLAYER = 0x0030;
constexpr std::uint16_t FLAG_CLOSE = 0x0100;
constexpr std::uint16_t ACTION_STEP = 0x8000;
constexpr std::size_t CLOSE_SCRIPT = 3;
constexpr std::size_t SPINNING_STEP = 4;
constexpr std::size_t PARRY_SOUND = 8;

std::int64_t distance(std::int64_t a, std::int64_t b) { return a < b ? b - a : a - b; }

class Kusarigama final : public EnemyHandler {
public:
    explicit Kusarigama(KusarigamaParams params)
        : m_p(std::move(params)) { }

    std::string name() const override { return "EnemyE0 $1A54C"; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return slot.off_screen == 0 && slot.phase != 0 ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const& terrain) const override
    {
        if (slot.off_screen != 0) return;
        raise_stun(slot);
        if (parrying(slot)) parry(ctx, slot);
        take_pending_hit(ctx, slot);
        auto const flags = record.flags;
        if ((flags & FLAG_FACES_PLAYER) == FLAG_FACES_PLAYER)
            slot.facing_left = ctx.player_x >= slot.x ? 1 : 0;
        else
            slot.facing_left = (flags & FLAG_FACING) != 0 ? 1 : 0;
        auto const near = distance(ctx.player_x, slot.x) < m_p.wake_range;

        switch (slot.phase) {
        case 0:
            slot.stun = 0;
            stop(slot);
            slot.hurt_phase = 48;
            slot.defeat_phase = 40;
            SickleOut::set(slot, 0);
            slot.phase = 4;
            return;
        case 4:
            slot.box_id = m_p.idle_pose;
            if (near) wind_up(ctx, slot, flags);
            return;
        case 8:
            if (StepIndex::lower(slot) < 0) choose(ctx, slot, flags);
            return;
        case 12: {
            auto const& script = m_p.scripts[static_cast<std::size_t>(ScriptChoice::get(slot)) & 3];
            auto const index = StepIndex::get(slot);
            if (index < 0 || static_cast<std::size_t>(index) >= script.size()) {
                slot.phase = 20;
                return;
            }
            auto const& step = script[static_cast<std::size_t>(index)];
            slot.box_id = static_cast<std::uint16_t>(step.pose);
            StepTime::set(slot, step.word & 0x7FFF);
            if ((step.word & ACTION_STEP) != 0) {
                throw_sickle(ctx, slot, flags);
                slot.phase = 20;
            } else {
                ResumeIndex::set(slot, 3);
                slot.phase = 16;
            }
            return;
        }
        case 16:
            if (StepTime::lower(slot) < 0) {
                StepIndex::raise(slot);
                slot.phase = 12;
            }
            return;
        case 20: return wait_for_sickle(ctx, slot);
        case 24: {
            if (StepIndex::lower(slot) < 0) {
                StepIndex::set(slot, as_i32(m_p.wind_time));
                slot.phase = 8;
                return;
            }
            auto const& script = m_p.scripts[static_cast<std::size_t>(ScriptChoice::get(slot)) & 3];
            auto const index = static_cast<std::size_t>(StepIndex::get(slot));
            if (index < script.size()) slot.box_id = static_cast<std::uint16_t>(script[index].pose);
            StepTime::set(slot, 2);
            slot.phase = 28;
            return;
        }
        case 28:
            if (StepTime::lower(slot) < 0) slot.phase = 24;
            return;
        case 32: {
            auto const c = StepIndex::get(slot);
            StepIndex::raise(slot);
            auto const& script = m_p.scripts[CLOSE_SCRIPT];
            if (c < 0 || static_cast<std::size_t>(c) >= script.size()) return wind_up(ctx, slot, flags);
            auto const& step = script[static_cast<std::size_t>(c)];
            slot.box_id = static_cast<std::uint16_t>(step.pose);
            StepTime::set(slot, step.word & 0x7FFF);
            if ((step.word & ACTION_STEP) != 0) slash(ctx, slot);
            slot.phase = 36;
            return;
        }
        case 36:
            if (StepTime::lower(slot) < 0) slot.phase = 32;
            return;
        case 40: return knocked_away(ctx, slot);
        case 44:
            if (!terrain.is_solid(slot.x, slot.y)) return;
            spawn_shatter(ctx, slot.x, slot.y);
            finish(slot);
            return;
        default: slot.phase = slot.prev_phase; return;
        }
    }

private:
    KusarigamaParams m_p;

    // Its idle pose, or the spinning pose of its first script (when that script has one).
    bool parrying(EnemySlot const& slot) const
    {
        if (slot.box_id == m_p.idle_pose) return true;
        auto const& first = m_p.scripts[0];
        return first.size() > SPINNING_STEP && slot.box_id == static_cast<std::uint16_t>(first[SPINNING_STEP].pose);
    }

    // Knocks away the player's objects that reach the point 16 pixels in front of it.
    void parry(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto const front = std::int64_t { slot.x } + (slot.facing_left != 0 ? 16 : -16);
        bool const player_left = ctx.player_x < slot.x;
        std::vector<std::pair<std::int32_t, std::int32_t>> parried;
        for (auto& object : ctx.combat_objects) {
            if (object.hostile != 0 || object.active == 0) continue;
            auto const t = std::int64_t { object.x } - front;
            auto const below = std::int64_t { slot.y } - object.y;
            if ((t < 0) == player_left && (t < 0 ? -t : t) <= 18 && below > 0 && below < 57) {
                object.active = 0;
                parried.emplace_back(object.x, object.y);
            }
        }
        for (auto const& [x, y] : parried) {
            push_ambient_object(ctx, ambient(KIND_SPARK, x, y, hit_spark_mapping(ctx.tables)));
            if (near_camera(x, y, ctx.camera_x, ctx.camera_y) && ctx.tables.sound_list.size() > PARRY_SOUND)
                ctx.sounds.push_back(ctx.tables.sound_list[PARRY_SOUND]);
        }
    }

    void wind_up(EnemyCtx& ctx, EnemySlot& slot, std::uint16_t flags) const
    {
        StepIndex::set(slot, as_i32(m_p.wind_time));
        slot.phase = 8;
        if (StepIndex::lower(slot) < 0) choose(ctx, slot, flags);
    }

    void choose(EnemyCtx const& ctx, EnemySlot& slot, std::uint16_t flags) const
    {
        ScriptChoice::set(slot, (flags & FLAG_HIGH) + 2 * ((flags & FLAG_CLOSE) != 0 ? 1 : 0));
        StepIndex::set(slot, 0);
        bool const close = distance(ctx.player_x, slot.x) < m_p.close_range;
        slot.phase = (flags & FLAG_CLOSE) != 0 || close ? 32 : 12;
    }

    // The first of its sickles that is still out.
    combat::CombatObject const* own_sickle(EnemyCtx const& ctx) const
    {
        for (auto const& object : ctx.combat_objects) {
            if (object.parent == ctx.current_index && object.return_x && object.active != 0) return &object;
        }
        return nullptr;
    }

    void wait_for_sickle(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (distance(std::int64_t { ctx.camera_x } + 160, slot.x) >= m_p.centre_range) {
            slot.phase = 4;
            return;
        }
        if (SickleOut::get(slot) == 0) return;
        if (auto const* sickle = own_sickle(ctx)) {
            if (signs_differ(sickle->ax, sickle->vx)) return; // still flying out
            if (distance(slot.x, sickle->x) >= m_p.catch_range) return;
        }
        StepIndex::set(slot, ResumeIndex::get(slot));
        slot.phase = 24;
    }

    void throw_sickle(EnemyCtx& ctx, EnemySlot& slot, std::uint16_t flags) const
    {
        SickleOut::set(slot, 0);
        bool const f = slot.facing_left != 0;
        std::int64_t const d = f ? 1 : -1;
        auto const& frames = m_p.chain_frames[f ? 0 : 1];
        auto sickle = hostile_object(wrap32(slot.x + d * m_p.throw_dx),
                                     add32(slot.y, m_p.throw_dy[(flags & FLAG_HIGH) != 0 ? 1 : 0]),
                                     static_cast<std::uint16_t>(frames[0].mapping), m_p.sickle_power, true);
        sickle.parent = ctx.current_index;
        sickle.vx = wrap32(d * m_p.throw_speed);
        sickle.ax = wrap32(d * m_p.throw_decel);
        std::array<combat::CycleFrame, 4> cycle {};
        for (std::size_t i = 0; i < cycle.size(); ++i)
            cycle[i] = { static_cast<std::uint16_t>(frames[i].mapping), static_cast<std::uint8_t>(frames[i].flip ? 1 : 0) };
        sickle.frame_cycle = cycle;
        sickle.attr = object_art_base(ctx, TYPE_E0);
        sickle.return_x = sickle.x; // it ends back here
        if (!spawn_combat_object(ctx, std::move(sickle), OBJECT_LIMIT)) return;
        SickleOut::set(slot, 1);
        queue_sound_near(ctx, slot.x, slot.y, m_p.throw_sound);
    }

    void slash(EnemyCtx& ctx, EnemySlot const& slot) const
    {
        auto cut = hostile_object(slot.x, add32(slot.y, -32), m_p.slash_mapping, m_p.slash_power, true, 11);
        cut.x_step = slot.facing_left != 0 ? 8 : -8;
        spawn_combat_object(ctx, std::move(cut), OBJECT_LIMIT);
    }

    // Drops its weapon, blows up its sickle and is knocked away.
    void knocked_away(EnemyCtx& ctx, EnemySlot& slot) const
    {
        if (SickleOut::get(slot) != 0) {
            std::optional<std::pair<std::int32_t, std::int32_t>> last;
            for (auto& object : ctx.combat_objects) {
                if (object.parent != ctx.current_index || !object.return_x || object.active == 0) continue;
                object.active = 0;
                last = std::pair { object.x, object.y };
            }
            if (last) spawn_explosion_at(ctx, last->first, last->second, ctx.tables.explosion_a);
        }
        slot.vy = as_i32(m_p.defeat_vy);
        slot.ay = as_i32(m_p.defeat_gravity);
        slot.box_id = m_p.defeat_pose;
        slot.vx = ctx.player_x < slot.x ? as_i32(m_p.defeat_vx) : neg32(as_i32(m_p.defeat_vx));
        slot.phase = 44;
        auto weapon = ambient(KIND_PIECE, add32(slot.x, m_p.drop_offset[0]), add32(slot.y, m_p.drop_offset[1]),
                              m_p.drop_mapping);
        weapon.vx = slot.vx >> 1;
        weapon.vy = m_p.drop_vy;
        weapon.ay = as_i32(m_p.drop_gravity);
        weapon.timer = 600;
        weapon.attr = object_art_base(ctx, TYPE_E0);
        weapon.flip = slot.facing_left;
        push_ambient_object(ctx, weapon);
    }
};

} // namespace

std::shared_ptr<EnemyHandler const> make_kusarigama(KusarigamaParams params)
{
    return std::make_shared<Kusarigama const>(std::move(params));
}

} // namespace quillon::enemies::types::round2
