/*
 * Gives round-5 boss tests a fixture-backed machine that steps the core boss handler and the part
 * handler once per tick. The core always sits in slot 0. Slots spawned during a core update are
 * appended and then stepped by the part handler. The parent snapshots are rebuilt before and after
 * the core update, so each part reads the core's state after its update. Helpers read and force
 * the core's phase, bank and state fields so a test can start mid-fight.
 */
#pragma once

// The round-5 boss's fixture parameters and a small machine that steps the
// core and its two parts the way the combat does.

#include "bosses/round5/boss5.h"

#include "../enemies/harness.h"
#include "fixture/boss5_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace quillon::bosses::boss5_test {

using enemies::EnemySlot;
using Phase = Boss5Phase;
namespace data = fixture::boss5_data;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

// Loads the boss parameters from the default fixture and records any load error as a test failure.
inline Boss5 fixture_boss5()
{
    auto loaded = load_boss5_params(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

inline Enemy7C fixture_parts()
{
    auto loaded = load_boss5_parts(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

// Writes the high half of the value at `at` and the low half at `at + 2`.
inline void put_long(fixture::Variant& v, std::uint64_t at, std::uint32_t value)
{
    v.word(at, static_cast<std::uint16_t>(value >> 16)).word(at + 2, static_cast<std::uint16_t>(value));
}

// Solid from a floor line down.
class FloorMap final : public quillon::test::OpenTerrain {
public:
    explicit FloorMap(std::int32_t floor)
        : m_floor(floor)
    {
    }
    // Only y matters: every point at or below the floor line is solid, whatever x and the flag
    // are.
    bool is_solid_for(std::int32_t, std::int32_t y, bool) const override { return y >= m_floor; }

private:
    std::int32_t m_floor;
};

// The core at slot 0 and, when the test adds them, its parts at 1 and 2.
struct Machine {
    enemies::test::Harness h;
    // The floor starts so far down that nothing in a normal test reaches it.
    FloorMap terrain { 10000 };
    Boss5 params = fixture_boss5();
    // Held by pointer so that rebuild can swap in a handler built from changed parameters.
    std::unique_ptr<Boss5Handler> boss = std::make_unique<Boss5Handler>(params);
    Enemy7CHandler parts { fixture_parts() };
    // Starts with one slot, the core; parts arrive as spawned slots during ticks.
    std::vector<EnemySlot> slots { 1 };
    combat::SpawnRecord record;
    std::vector<game_types::GameSignal> signals;

    Machine()
    {
        h.tables.type_params.resize(64);
        // Sound entry i holds 100 + i, so the sound a test hears shows which entry was played.
        h.tables.sound_list.assign(66, 0);
        for (std::size_t i = 0; i < h.tables.sound_list.size(); ++i)
            h.tables.sound_list[i] = static_cast<std::uint8_t>(100 + i);
        h.tables.sine_table.resize(1024);
        for (std::size_t i = 0; i < 1024; ++i)
            h.tables.sine_table[i] = static_cast<std::int16_t>(i < 512 ? 0x2000 : -0x2000);
        h.view().camera_x = 64;
        h.view().camera_y = 224;
        h.view().player_x = 200;
        h.view().player_y = 400;
        slots[0].state = enemies::STATE_ACTIVE;
    }
    // The handler is built from the parameters, so changing them needs a new handler.
    void rebuild(Boss5 changed)
    {
        params = std::move(changed);
        boss = std::make_unique<Boss5Handler>(params);
    }
    EnemySlot& core() { return slots[0]; }

    void snapshot()
    {
        // The parents list is rebuilt from every slot, in slot order, so the index a handler is
        // given matches its snapshot.
        h.drive().parents().clear();
        for (auto const& s : slots)
            h.drive().parents().push_back(enemies::snapshot_of(s));
    }
    // One tick: the core, then each part; the parts see the core as it is after its update.
    void tick()
    {
        signals.clear();
        h.sounds.clear();
        h.ctx.signals().clear();
        // This snapshot is the state the core sees during its own update.
        snapshot();
        h.drive().set_current_index(0);
        h.drive().extra_spawns().clear();
        // A defeated core is stepped only while defeat_running is nonzero; otherwise it just ages.
        if (core().state == enemies::STATE_DEFEATED) {
            if (core().defeat_running != 0)
                boss->update_defeated(h.ctx, core(), record, terrain);
        } else {
            boss->update(h.ctx, core(), record, terrain);
        }
        ++core().age;
        // Slots spawned this tick are appended after the core update and are stepped by the loop
        // below in the same tick.
        for (auto& spawned : h.ctx.instances().extra_spawns())
            slots.push_back(spawned.slot);
        // Refreshed so the parts see the core after its update.
        snapshot();
        for (std::size_t i = 1; i < slots.size(); ++i) {
            if (!slots[i].live())
                continue;
            h.drive().set_current_index(i);
            parts.update(h.ctx, slots[i], record, terrain);
            ++slots[i].age;
        }
        for (auto& o : h.objects)
            ++o.age;
        // Keeps this tick's signals for count and palettes.
        signals = h.ctx.signals();
    }
    template <class Kind>
    std::size_t count() const
    {
        return test::of_kind<Kind>(signals).size();
    }
    std::vector<game_types::PaletteOp> palettes() const { return test::palette_ops(signals); }
    Boss5State core_state() const { return slots[0].type_state.read<Boss5State>(); }
    template <class T, class V>
    void set_core(T Boss5State::*field, V value)
    {
        core().type_state.as<Boss5State>().*field = static_cast<T>(value);
    }
    // A bank_step of 256 is bank 1, and 511 is still bank 1.
    std::uint32_t bank() const { return core_state().bank_step / 256; }
    Phase phase() const { return phase_of<Phase>(slots[0]); }
    void go(Phase phase) { set_phase(core(), phase); }
    bool heard(std::uint8_t sound) const
    {
        return std::find(h.sounds.begin(), h.sounds.end(), sound) != h.sounds.end();
    }
    // Straight into a phase of bank 1 with the core on its ground line.
    void in_bank1(Phase phase)
    {
        // One tick runs first, and then the phase, bank and ground line are forced over what it
        // left, with phase_ticks reset to zero.
        tick();
        go(phase);
        set_core(&Boss5State::bank_step, 256);
        set_core(&Boss5State::phase_ticks, 0);
        set_core(&Boss5State::base_y, 208);
    }
};

} // namespace quillon::bosses::boss5_test
