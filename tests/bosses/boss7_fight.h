/*
 * Test bench for Boss7Handler: Fight owns a harness, an Arena terrain, the handler built from a
 * Boss7 record and one EnemySlot, and steps the slot once per tick through the registry's
 * dispatch. Each tick first empties the harness's per-tick signals, sounds and requests, then
 * appends what the boss produced to Fight's own signals and sounds, which only forget empties. The
 * accessors read a copy of the boss state kept in the slot's type_state, and edit writes a changed
 * copy back. into_attack runs to_idle before it edits, so every attack starts from the first idle
 * tick.
 */
#pragma once

// The final boss in a small arena of its own: a floor at FLOOR, the camera at
// the origin, the fixture's record, and the registry's dispatch stepping it as
// the combat step would.

#include "../enemies/harness.h"
#include "bosses/round7/boss7.h"
#include "enemies/registry.h"
#include "fixture/boss7_data.h"
#include "fixture/default_fixture.h"
#include "support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

namespace quillon::bosses::boss7_test {

namespace data = fixture::boss7_data;
using Phase = Boss7Phase;
namespace at = boss7_attack;
using enemies::EnemySlot;
using game_types::GameSignal;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

// y values from FLOOR downward are solid ground.
inline constexpr std::int32_t FLOOR = 200;
inline constexpr std::uint8_t SOLID = 1;

// Loads the default fixture; a failed load is reported through gtest with the loader's message.
inline Boss7 fixture_boss7()
{
    auto loaded = load_boss7(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

// The floor, and optionally a wall; the boss's feet may stand on ground its layer test does not see.
class Arena final : public quillon::test::OpenTerrain {
public:
    // Solid at and below the floor or from wall_from rightward; the third argument is ignored.
    bool is_solid_for(std::int32_t x, std::int32_t y, bool) const override { return y >= FLOOR || x >= wall_from; }
    std::uint8_t cell_code(std::int32_t x, std::int32_t y) const override
    {
        // The wall always reports SOLID, the floor only while ground_code is set.
        return (y >= FLOOR && ground_code) || x >= wall_from ? SOLID : 0;
    }

    // The maximum int means no wall at all.
    std::int32_t wall_from = std::numeric_limits<std::int32_t>::max();
    bool ground_code = true;
};

struct Fight {
    enemies::test::Harness h;
    Arena terrain;
    std::shared_ptr<Boss7Handler> handler;
    // Points into the handler's params, so handler must stay declared, and so built, before p.
    Boss7 const& p;
    enemies::HandlerRegistry registry;
    EnemySlot slot;
    combat::SpawnRecord record;
    // Passed to dispatch as the tick counter, then incremented once per tick.
    std::uint64_t ticks = 0;
    // Everything the boss left in the tick's lists since the last clear.
    std::vector<GameSignal> signals;
    std::vector<std::uint8_t> sounds;

    // The defaults make a live boss at x 160 with health 37 and the player at x 60 on the floor.
    explicit Fight(Boss7 params = fixture_boss7())
        : handler(std::make_shared<Boss7Handler>(std::move(params)))
        , p(handler->params())
    {
        registry.set_boss(handler);
        // Type 256 is the same type that hit passes to the registry's hit_class.
        record.type = 256;
        record.flags = 0x8000;
        // Sound list entry n is 100 + n, which table_sound relies on.
        for (int i = 0; i < 66; ++i)
            h.tables.sound_list.push_back(static_cast<std::uint8_t>(100 + i));
        // A full sine turn over 1024 entries at amplitude 0x4000; entry 256 is sin of pi/2, that
        // is 16384.
        for (int i = 0; i < 1024; ++i)
            h.tables.sine_table.push_back(
                static_cast<std::int16_t>(std::lround(0x4000 * std::sin(i * std::numbers::pi / 512))));
        h.tables.hurt_spark_frames = { 90 };
        // The body mapping is shared by 80 box ids from BOX_BASE, by 0x3A0 to 0x3AF and by 0.
        rom::SpriteMapping body;
        body.header = { 0, 0xF0, 12, 16 };
        for (std::uint16_t i = 0; i < 80; ++i)
            h.mappings[static_cast<std::uint16_t>(data::BOX_BASE + i)] = body;
        for (std::uint16_t i = 0x3A0; i < 0x3B0; ++i)
            h.mappings[i] = body;
        h.mappings[0] = body;
        h.dispatching_on_layer(0);
        slot.state = enemies::STATE_ACTIVE;
        slot.x = 160;
        slot.health = 37;
        slot.pending_hit = enemies::HIT_NONE;
        player(60);
        h.view().player_y = FLOOR;
    }

    void player(std::int32_t x) { h.view().player_x = x; }
    void tick()
    {
        // The harness lists are emptied before dispatch, so they hold just this tick's output when
        // they are appended.
        h.ctx.signals().clear();
        h.sounds.clear();
        h.drive().requests() = {};
        h.ctx.requests().set_player_effect(0);
        registry.dispatch(h.ctx, slot, record, ticks++, terrain);
        signals.insert(signals.end(), h.ctx.signals().begin(), h.ctx.signals().end());
        sounds.insert(sounds.end(), h.sounds.begin(), h.sounds.end());
    }
    void ticks_for(int n)
    {
        for (int i = 0; i < n; ++i)
            tick();
    }
    // Ticks until the predicate holds; false when it never does within the limit.
    template <class Pred>
    bool until(Pred pred, int limit = 3000)
    {
        for (int i = 0; i < limit; ++i) {
            if (pred())
                return true;
            tick();
        }
        return pred();
    }
    void forget()
    {
        signals.clear();
        sounds.clear();
    }

    // A copy; changes to it are lost unless written back, as edit does.
    Boss7State state() const { return slot.type_state.read<Boss7State>(); }
    template <class Change>
    void edit(Change change)
    {
        auto s = state();
        change(s);
        slot.type_state.start(s);
    }
    Phase phase() const { return phase_of<Phase>(slot); }
    void go(Phase phase) { set_phase(slot, phase); }
    // The flag is chosen by pointer to member, as in &Boss7Flags::variant.
    bool has(bool Boss7Flags::*flag) const { return state().flags.*flag; }
    void raise(bool Boss7Flags::*flag)
    {
        edit([&](Boss7State& s) { s.flags.*flag = true; });
    }
    std::int32_t sub_state() const { return state().sub_state; }
    std::int32_t step() const { return state().step; }
    Boss7Effect effect_kind() const { return state().effect; }

    // Through the fall-in and the intro to the first idle tick.
    void to_idle()
    {
        // A failed ASSERT here leaves only to_idle, not the calling test.
        ASSERT_TRUE(until([&] { return phase() == Phase::Idle; }));
        forget();
    }
    // Straight into an attack sub-state, the boss standing on the floor.
    void into_attack(std::int32_t sub_state, std::int32_t animation_code)
    {
        to_idle();
        go(Phase::Attack);
        edit([&](Boss7State& s) {
            s.sub_state = sub_state;
            s.step = 0;
            s.animation = Boss7AnimationPlay { .code = static_cast<std::uint8_t>(animation_code) };
            // Forces the new animation code to start from its first frame.
            s.flags.restart_animation = true;
        });
    }
    void second_form()
    {
        raise(&Boss7Flags::second_form);
        raise(&Boss7Flags::second_life);
        // Health is one above the second-form hit points, and hit_points_left is set to match.
        slot.health = static_cast<std::uint16_t>(p.second_hit_points + 1);
        edit([&](Boss7State& s) { s.hit_points_left = p.second_hit_points; });
    }

    // A weapon hit as the combat code applies it through the boss's hit class.
    void hit(std::uint8_t power)
    {
        // Class 2 marks a deflection, class 3 applies damage, and any other class does nothing.
        auto const cls = registry.hit_class(256, slot, power);
        if (cls == 2) {
            slot.pending_hit = enemies::HIT_DEFLECTED;
        } else if (cls == 3) {
            auto const d = std::min<std::uint16_t>(power, slot.health);
            auto const before = slot.health;
            slot.health = static_cast<std::uint16_t>(slot.health - d);
            // A hit at least as strong as the health before it defeats the boss; for health 37 and
            // power 37, health falls to 0 and the boss is defeated.
            if (power < before) {
                slot.state = enemies::STATE_HURT;
                slot.pending_hit = enemies::HIT_HURT;
            } else {
                slot.state = enemies::STATE_DEFEATED;
                slot.defeat_running = 1;
                slot.pending_hit = enemies::HIT_DEFEATED;
            }
        }
    }

    template <class Kind>
    std::size_t count() const
    {
        return test::of_kind<Kind>(signals).size();
    }
    template <class Op>
    std::size_t count_ops() const
    {
        return test::ops_of_kind<Op>(signals).size();
    }
    std::size_t count_sound(std::uint8_t id) const
    {
        return static_cast<std::size_t>(std::count(sounds.begin(), sounds.end(), id));
    }
    std::uint8_t table_sound(std::uint8_t n) const { return static_cast<std::uint8_t>(100 + n); }
    std::uint8_t row_sound(std::uint8_t n) const { return p.row_sound_ids[n]; }
    // The boss's objects alive now, of one lifetime class.
    std::vector<combat::CombatObject> owned(bool one_tick) const
    {
        std::vector<combat::CombatObject> out;
        for (auto const& o : h.objects)
            if (o.parent == 0u && (o.lifetime == 2) == one_tick)
                out.push_back(o);
        return out;
    }
};

} // namespace quillon::bosses::boss7_test
