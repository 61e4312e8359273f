/*
 * Fight keeps the Hydra and every part it spawns in parallel vectors of slots and type ids. Type
 * 256 goes to the Hydra handler and every other type to the single part handler. `tick` rebuilds
 * the harness's per-tick state, takes snapshots of all slots, updates each live slot in index
 * order, then appends the instances spawned during the tick and copies out its signals and sounds.
 * `count`, `of` and `patches` filter that last tick's signals, and `hit` places a pending hit on
 * the boss in slot 0.
 */
#pragma once

// The Hydra and its parts stepped as the combat steps them, over the fixture's
// parameters.

#include "bosses/round3/hydra.h"

#include "../enemies/harness.h"
#include "fixture/default_fixture.h"
#include "fixture/hydra_data.h"
#include "support/signals.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quillon::bosses::hydra_test {

using enemies::EnemySlot;
using game_types::GameSignal;
namespace palette = game_types::palette;
namespace signal = game_types::signal;
namespace data = fixture::hydra_data;
using Phase = HydraPhase;

// One unit in 16.16 fixed point: 0x10000 is 1.0.
inline constexpr std::int32_t ONE = 0x10000;

inline HydraParams fixture_params()
{
    // Reads the Hydra's parameters from the default fixture; a load error fails the test with its
    // message.
    auto loaded = load_boss3_hydra(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

inline HydraPartParams fixture_part_params()
{
    auto loaded = load_hydra_part_params(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return *loaded;
}

// The Hydra and its parts on open ground, with the fixture's sine table and boxes.
struct Fight {
    enemies::test::Harness h;
    enemies::test::UniformMap terrain { 0 };
    HydraParams params = fixture_params();
    // Built once and kept across ticks, unlike the Hydra handler that `tick` constructs anew each
    // time.
    HydraPartHandler parts { fixture_part_params() };
    // `types[i]` is the type id of `slots[i]`.
    std::vector<EnemySlot> slots;
    std::vector<std::uint16_t> types;
    combat::SpawnRecord record;
    std::vector<GameSignal> signals; // the last tick's
    std::vector<std::uint8_t> sounds;
    std::size_t preset_objects = 0; // live enemy objects at the start of every tick

    Fight()
    {
        auto const& rom = fixture::default_fixture();
        // Held here: a range over a member of a temporary would outlive it.
        auto const sine = rom::read_sine_table(rom);
        // Copies the fixture's sine table into the harness as signed 16-bit values.
        for (auto v : sine.value())
            h.tables.sine_table.push_back(static_cast<std::int16_t>(v));
        h.tables.sound_list = { 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88 };
        h.tables.type_params.resize(64);
        // Loads the sprite mappings of the Hydra's body, head, zone, breath and flame, plus
        // mapping 1.
        for (std::uint16_t id : { data::BODY_MAPPING, data::HEAD_MAPPING, data::ZONE_MAPPING, data::BREATH_MAPPING,
                                  data::FLAME_MAPPING, std::uint16_t { 1 } })
            h.mappings[id] = *rom::read_sprite_mapping(rom, id);
        h.view().view_left = 0;
        h.view().view_right = 320;
        h.view().player_x = 60;
        h.view().player_y = 368;
        // The boss must stay in slot 0 with type 256, because `boss()` and `work()` read slot 0.
        EnemySlot boss;
        boss.state = enemies::STATE_ACTIVE;
        boss.x = 464;
        boss.y = 304;
        boss.health = 33;
        slots.push_back(boss);
        types.push_back(256);
    }
    EnemySlot& boss() { return slots[0]; }
    // Reads the Hydra's work area out of slot 0's type state.
    HydraWork work() { return boss().type_state.read<HydraWork>(); }

    // One tick as the combat step runs it: snapshots first, then every
    // instance in order; new instances join after the tick.
    void tick(HydraParams const* with = nullptr)
    {
        // `with` replaces the parameters for this tick only. Because a new handler is made every
        // tick, any state carried between ticks must live in the slots.
        HydraHandler const hydra(with != nullptr ? *with : params);
        h.ctx.signals().clear();
        h.sounds.clear();
        h.objects.clear();
        // Re-adds `preset_objects` hostile, active objects at the start of each tick.
        for (std::size_t i = 0; i < preset_objects; ++i)
            h.objects.push_back(combat::CombatObject { .hostile = 1, .active = 1 });
        h.drive().extra_spawns().clear();
        h.drive().parents().clear();
        // Every slot, dead or live, is snapshotted before any update, so each instance sees the
        // others as they were when the tick began.
        for (auto const& s : slots)
            h.drive().parents().push_back(enemies::snapshot_of(s));
        h.drive().set_live_count(0);
        for (std::size_t i = 0; i < slots.size(); ++i) {
            // Dead slots are not updated, but their snapshot keeps its index.
            if (!slots[i].live())
                continue;
            h.drive().set_current_index(i);
            if (types[i] == 256)
                hydra.update(h.ctx, slots[i], record, terrain);
            else
                parts.update(h.ctx, slots[i], record, terrain);
            // When an attribute override is set, its 0x8000 bit picks layer 1, otherwise layer 0.
            if (slots[i].attr_override)
                slots[i].layer = (*slots[i].attr_override & 0x8000) != 0 ? 1 : 0;
        }
        // Instances spawned during the tick are not updated until the next tick.
        for (auto const& spawned : h.ctx.instances().extra_spawns()) {
            slots.push_back(spawned.slot);
            types.push_back(spawned.type);
        }
        // Copies the tick's signals and sounds so later calls inspect this tick alone.
        signals = h.ctx.signals();
        sounds = h.sounds;
    }
    template <class Kind>
    std::size_t count() const
    {
        return of<Kind>().size();
    }
    template <class Kind>
    std::vector<Kind> of() const
    {
        return test::of_kind<Kind>(signals);
    }
    std::vector<std::uint32_t> patches() const
    {
        std::vector<std::uint32_t> out;
        // The address of each WordMap signal, in the order emitted.
        for (auto const& s : of<game_types::signal::WordMap>())
            out.push_back(s.address);
        return out;
    }
    void hit(std::uint8_t how)
    {
        boss().pending_hit = how;
        // A defeating hit also marks the slot defeated with its defeat running, before the next
        // tick.
        if (how == enemies::HIT_DEFEATED) {
            boss().state = enemies::STATE_DEFEATED;
            boss().defeat_running = 1;
        }
    }
};

} // namespace quillon::bosses::hydra_test
