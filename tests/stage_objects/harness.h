#pragma once

// A small world for the stage-object pass: the fixture's tables, a combat context with a handful of mapping
// boxes, a player and a terrain whose blocks and solid cells a test sets. A tick hands the pass ports over the
// context and the player as the game does.

#include "stage_objects/objects.h"

#include "assets/collision_map.h"
#include "fixture/default_fixture.h"
#include "player/player.h"
#include "section_combat/context.h"
#include "section_combat/hits.h"
#include "section_combat/projectiles.h"
#include "section_combat/step.h"
#include "support/terrain.h"

#include <algorithm>
#include <map>
#include <set>
#include <utility>

namespace quillon::stage_objects::test {

// Blocks and collision codes where a test puts them; open air elsewhere.
class Terrain : public quillon::test::OpenTerrain {
public:
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t> blocks; // by 16-pixel block
    std::map<std::pair<std::int32_t, std::int32_t>, std::uint8_t> codes;  // by 8-pixel cell

    bool is_solid(std::int32_t x, std::int32_t y) const override { return cell_code(x, y) != 0; }
    std::uint8_t cell_code(std::int32_t x, std::int32_t y) const override
    {
        auto found = codes.find({ x >> 3, y >> 3 });
        return found == codes.end() ? 0 : found->second;
    }
    std::optional<std::uint8_t> block_at(std::int32_t x, std::int32_t y) const override
    {
        if (x < 0 || y < 0 || std::uint32_t(x) >= width_px() || std::uint32_t(y) >= height_px())
            return std::nullopt;
        auto found = blocks.find({ x >> 4, y >> 4 });
        return found == blocks.end() ? std::uint8_t(0) : found->second;
    }
};

// Mapping ids of the test table; a mapping draws one 8 x 8 sprite whose tile number is its id.
inline constexpr std::uint16_t PLAYER_MAPPING = 50;
inline constexpr Box PLAYER_BOX { 0, -16, 8, 16 }; // the body: 16 pixels above the feet

inline void add_mapping(section_combat::SharedMappingTable& table, std::uint16_t id, Box box)
{
    rom::SpriteMapping m;
    m.header = { std::uint8_t(box.dx), std::uint8_t(box.dy), std::uint8_t(box.half_w), std::uint8_t(box.half_h) };
    m.pieces.push_back({ 1, 1, 0, 0, id });
    table[id] = m;
}

inline StageObjects const& fixture_objects()
{
    static StageObjects const objects = [] {
        auto loaded = load_section_objects(fixture::default_fixture(), { 1, 1, 0 });
        StageObjects o = *loaded;
        o.records.clear();
        o.blast_cells.clear();
        return o;
    }();
    return objects;
}

// One pass over a context and a player through ports built as the game builds them; combat then ends the
// attacks that struck.
inline TickOutcome run_pass(StageObjects& objects, section_combat::CombatContext& combat, player::Player& player,
                            assets::CollisionMap const& terrain, BonusCounts& bonus, std::int32_t camera_x,
                            std::int32_t camera_y, std::uint64_t anim_counter, std::uint32_t trigger_mask)
{
    auto& weapons = combat.weapons();
    TickContext c { .player = { player.x, player.y, player.vx, player.vy, player.animation, player.facing_left != 0,
                                player.up_pressed },
                    .view = { .mappings = combat.data().mappings,
                              .tables = combat.data().tables,
                              .attacks = section_combat::player_attack_boxes(combat),
                              .strike_sound = section_combat::stage_strike_sound(combat),
                              .player_mapping = section_combat::player_mapping(combat),
                              .player_layer = weapons.player_block.player_layer,
                              .view_left = section_combat::view_window(combat.tick(), camera_x).left,
                              .view_width = std::max(combat.tick().view_width, 0) },
                    .combat = { combat.run(), weapons.player_block.powered, weapons.ninjutsu_stock, weapons.shield_hits,
                                combat.hand_overs().contact_hit_prev, combat.tick().hurt_kind,
                                combat.tick().hazard_damage, combat.tick().random, combat.objects().ambient_objects },
                    .terrain = terrain,
                    .bonus = bonus,
                    .camera_x = camera_x,
                    .camera_y = camera_y,
                    .anim_counter = anim_counter,
                    .trigger_mask = trigger_mask };
    auto outcome = objects.update(c);
    section_combat::end_stage_strikes(combat, outcome.ended_attacks);
    return outcome;
}

struct World {
    StageObjects objects = fixture_objects();
    section_combat::CombatContext combat;
    player::Player player;
    Terrain terrain;
    BonusCounts bonus;
    std::int32_t camera_x = 0, camera_y = 200;
    std::uint64_t anim_counter = 0;
    std::uint32_t trigger_mask = 0;

    World()
    {
        combat.data().player_mappings = { 0, PLAYER_MAPPING };
        combat.tick().player_frame = 1;
        add_mapping(combat.data().mappings, PLAYER_MAPPING, PLAYER_BOX);
        combat.run().health = combat.run().max_health = 16;
        combat.data().tables.event_sounds[39] = 0xB9;
        place_player(160, 380);
    }

    void place_player(std::int32_t x, std::int32_t y)
    {
        player.x = x * 256;
        player.y = y * 256;
    }
    std::int32_t px() const { return player.x >> 8; }
    std::int32_t py() const { return player.y >> 8; }

    // A thrown star at a whole-pixel point, with a mapping that gives its box.
    void add_star(std::int32_t x, std::int32_t y, std::uint16_t mapping, Box box)
    {
        add_mapping(combat.data().mappings, mapping, box);
        section_combat::ThrownStar star;
        star.x = x << 16;
        star.y = y << 16;
        star.mapping = mapping;
        combat.weapons().thrown_stars.push_back(star);
    }

    StageObjectRecord& add_record(std::uint16_t kind, std::int32_t x, std::int32_t y, std::uint16_t param = 0,
                                  std::int32_t reach = 40)
    {
        objects.records.push_back({ 0, x - reach, x + reach, y - reach, y + reach, x, y, kind, param });
        return objects.records.back();
    }

    TickOutcome tick()
    {
        return run_pass(objects, combat, player, terrain, bonus, camera_x, camera_y, anim_counter, trigger_mask);
    }
};

inline std::vector<std::uint8_t> sounds_of(StageObjects const& o, std::initializer_list<std::uint8_t> indices)
{
    std::vector<std::uint8_t> out;
    for (auto i : indices)
        out.push_back(o.tables.sound_bytes.at(i));
    return out;
}

} // namespace quillon::stage_objects::test
