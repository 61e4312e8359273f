/*
 * Builds an EnemyCtx over lists the Harness owns, so a test can read back ambient objects, combat
 * objects, sounds and score, and can set what handlers see through view(). ScriptedHandler answers
 * every handler call from a Script the test fills in, and counts the activate, update and
 * update_defeated calls it receives. UniformMap answers the same cell code at every position and
 * decides solidity by that code's layer set. Harness can't be copied.
 */
#pragma once

// An enemy context over lists the test owns, a handler double whose answers
// the test sets, and a terrain of one code everywhere.

#include "enemies/ctx.h"
#include "enemies/handler.h"
#include "support/terrain.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace quillon::enemies::test {

struct Harness {
    std::vector<TargetBox> aux;
    combat::CombatRomTables tables;
    combat::MappingTable mappings;
    std::map<std::uint16_t, std::uint16_t> art_bases;
    std::vector<combat::AmbientObject> ambient;
    std::vector<combat::CombatObject> objects;
    std::vector<std::uint16_t> free_ids;
    combat::Random random;
    std::vector<std::uint8_t> sounds;
    std::uint32_t score = 0;
    std::uint8_t fc_count = 0;
    // Members are constructed in declaration order, so every list above exists before ctx is built
    // from them.
    EnemyCtx ctx { CtxLists { .aux_list = aux,
                              .tables = tables,
                              .mappings = mappings,
                              .object_art_bases = art_bases,
                              .ambient = ambient,
                              .combat_objects = objects,
                              .free_ids = free_ids,
                              .random = random,
                              .sounds = sounds,
                              .score = score,
                              .counters = { .type_fc_count = fc_count } } };

    Harness() = default;
    Harness(Harness const&) = delete;
    Harness& operator=(Harness const&) = delete;

    // Stands in for the combat step, which alone sets what the handlers see.
    TickDriver drive() { return TickDriver(ctx); }
    // Each call makes a new TickDriver over the same ctx.
    TickView& view() { return drive().view(); }

    // The instance being dispatched sits at index 0 on the given layer.
    void dispatching_on_layer(std::uint8_t layer)
    {
        TickDriver driver(ctx);
        // One parent snapshot, on the given layer, at the index that set_current_index then marks
        // as current.
        driver.parents().assign(1, ParentSnapshot { .layer = layer });
        driver.set_current_index(0);
    }
};

// What the double saw and answers.
struct Script {
    // By default the handler activates into STATE_ACTIVE, takes damage hits, uses engine motion
    // and awards score.
    std::uint8_t activate_state = STATE_ACTIVE;
    std::uint8_t hit_class = CLASS_DAMAGE;
    bool motion = true;
    bool awards = true;
    std::function<void(EnemySlot&, assets::CollisionMap const&)> on_update;
    std::function<void(EnemySlot&)> on_update_defeated;
    // Counts the handler bumps on each call, so a test can check how often the dispatch reached
    // each one.
    int activations = 0;
    int updates = 0;
    int defeated_updates = 0;
};

// It keeps a reference to its Script, so the Script must outlive the handler.
class ScriptedHandler final : public EnemyHandler {
public:
    explicit ScriptedHandler(Script& script)
        : m_script(script)
    {
    }

    std::string name() const override { return "Enemy04 $00000"; }
    void activate(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const&) const override
    {
        ++m_script.activations;
        slot.state = m_script.activate_state;
    }
    void update(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        ++m_script.updates;
        if (m_script.on_update)
            m_script.on_update(slot, terrain);
    }
    void update_defeated(EnemyCtx&, EnemySlot& slot, combat::SpawnRecord const&,
                         assets::CollisionMap const&) const override
    {
        ++m_script.defeated_updates;
        if (m_script.on_update_defeated)
            m_script.on_update_defeated(slot);
    }
    // Ignores the slot and both arguments, and returns the scripted class.
    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return m_script.hit_class; }
    bool engine_motion() const override { return m_script.motion; }
    bool awards_score(EnemyCtx const&, std::uint16_t, combat::SpawnRecord const&) const override
    {
        return m_script.awards;
    }

private:
    Script& m_script;
};

class UniformMap final : public quillon::test::OpenTerrain {
public:
    explicit UniformMap(std::uint8_t code)
        : m_code(code)
    {
    }

    std::uint32_t height_px() const override { return 1024; }
    // As the stage answers it: the solid codes of the layer asked for.
    bool is_solid_for(std::int32_t, std::int32_t, bool flag) const override
    {
        // The flag picks the layer 1 solid codes, otherwise the layer 0 codes.
        return (flag ? assets::LAYER1_SOLID_CODES : assets::LAYER0_SOLID_CODES).contains(m_code);
    }
    std::uint8_t cell_code(std::int32_t, std::int32_t) const override { return m_code; }

private:
    std::uint8_t m_code;
};

} // namespace quillon::enemies::test
