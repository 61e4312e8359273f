// Type $C8, the dart trap: an invisible launcher that hangs a harmless dart
// at its own place every few ticks and sends each of its hanging darts flying
// sideways once the dart is old enough.

#include "enemies/ctx.h"
#include "enemies/types/round2/shared.h"
#include "enemies/types/round6/handlers.h"
#include "enemies/types/round6/states.h"

#include <algorithm>

namespace quillon::enemies::types::round6 {

namespace dart_trap {
namespace {

constexpr std::size_t OBJECT_LIMIT = 8;

class DartTrap final : public EnemyHandler {
public:
    explicit DartTrap(DartTrapParams params)
        : m_p(params)
    {
    }

    std::string name() const override { return "EnemyC8 $19B0A (+ dart $19B80)"; }

    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return CLASS_IMMUNE; }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const& record,
                assets::CollisionMap const&) const override
    {
        bool const right = (record.flags & 0x100) != 0;
        auto& state = slot.type_state.as<State>();
        if (launch(ctx, right, std::max(state.launch_age, 0))
            && near_camera(slot.x, slot.y, ctx.view().camera_x, ctx.view().camera_y))
            queue_table_sound(ctx, m_p.dart_sound_index);

        if (phase_of<Phase>(slot) != Phase::Start) {
            state.wait = add32(state.wait, -1);
            if (state.wait != 0)
                return;
        } else {
            slot.box_id = 0;
            stop(slot);
            set_phase(slot, Phase::Hanging);
        }
        state = hang(ctx, slot, record.flags, right);
    }

private:
    DartTrapParams m_p;

    bool launch(EnemyCtx& ctx, bool right, std::int32_t min_age) const
    {
        bool launched = false;
        for (auto& dart : ctx.combat_objects()) {
            if (dart.parent != ctx.instances().current_index() || dart.mapping != m_p.dart_mapping || dart.x_step != 0
                || dart.power != 0 || dart.age < min_age)
                continue;
            dart.x_step = right ? as_i32(m_p.dart_speed) : -as_i32(m_p.dart_speed);
            dart.flip = 1;
            dart.deflected = 0;
            dart.power = m_p.dart_power;
            dart.harmless = 0;
            launched = true;
        }
        return launched;
    }

    // The next state: the new dart flies once it is 2n ticks old, and the next one hangs after 4n - 1 ticks.
    State hang(EnemyCtx& ctx, EnemySlot const& slot, std::uint16_t flags, bool right) const
    {
        std::int32_t const n = flags & 0xFF;
        combat::CombatObject dart;
        dart.parent = ctx.instances().current_index();
        dart.x = slot.x;
        dart.y = slot.y;
        dart.mapping = m_p.dart_mapping;
        dart.flip = right ? 1 : 0;
        dart.hostile = 1;
        dart.active = 1;
        dart.deflected = 1;
        dart.harmless = 1;
        dart.rebounds = 1;
        dart.lifetime = combat::UNLIMITED_LIFETIME;
        dart.pose_override = combat::ObjectPose {};
        dart.pose = combat::ObjectPose { .flip = 2 };
        spawn_combat_object(ctx, std::move(dart), OBJECT_LIMIT);
        // An interval of 0 would leave the countdown running for ever: it counts as 1 there.
        return { .wait = 4 * std::max(n, 1) - 1, .launch_age = 2 * n };
    }
};

} // namespace
} // namespace dart_trap

std::shared_ptr<EnemyHandler const> make_dart_trap(DartTrapParams params)
{
    return std::make_shared<dart_trap::DartTrap const>(params);
}

} // namespace quillon::enemies::types::round6
