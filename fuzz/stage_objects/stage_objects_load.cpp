// Loads a part's stage objects from a mutated default fixture, runs the pass over what loaded with the player
// standing on everything and a slash at his side, and enters another part; the first input byte picks the two
// parts and the last the player's place.
#include "fixture_mutation.h"
#include "player/player.h"
#include "section_combat/context.h"
#include "stage_objects/harness.h"
#include "stage_objects/objects.h"
#include "support/terrain.h"

#include <vector>

namespace {

using namespace quillon;

using fuzz::Region;

// Where the object loaders read: the list table, the object tables and operands, the blast cells, the sound
// rows, the sine table, the part records and the pools the lists live in.
constexpr Region REGIONS[] = {
    { 0x27154, 0x80 },   { 0x27110, 2 },     { 0x291FC, 0x40 },
    { 0x29700, 0xA0 },   { 0x299EC, 0x3C },  { 0x35D26, 0x440 },
    { 0x36878, 0x10 },   { 0x36C1C, 0xA8 },  { 0x1D0D4, 0x5F2 },
    { 0x1FBF9, 1 },      { 0x374A6, 0x28 },  { 0x37516, 0xB0 },
    { 0x12571, 1 },      { 0x262C2, 0x920 }, { 0x2A057, 0x190 },
    { 0x5B56, 0x420 },   { 0x9748, 0x800 },  { fixture::STAGE_POOL_START, 0x3000 },
    { 0xC0000, 0x8000 },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    static std::vector<stage::StageId> const parts = fuzz::fixture_parts({ { 1, 1, 7 } });
    stage::StageId id = parts[data[0] % parts.size()];
    stage::StageId next = parts[(data[0] >> 4) % parts.size()];
    fuzz::FixtureMutation mutation(REGIONS, data, size);
    rom::RomBytes rom = mutation.rom();

    (void)stage_objects::read_blast_cells(rom, next);
    if (auto loaded = stage_objects::load_section_objects(rom, id)) {
        section_combat::CombatContext combat;
        combat.data().player_mappings = { 0, 1 };
        combat.data().mappings[1] = rom::SpriteMapping { { 0, 0xF0, 8, 16 }, { { 1, 1, 0, 0, 1 } } };
        combat.run().health = combat.run().max_health = 16;
        combat.weapons().swing_box_valid = 1;
        player::Player player;
        std::uint8_t place = data[size - 1];
        player.x = (100 + 8 * (place & 15)) * 256;
        player.y = (300 + 4 * (place >> 4)) * 256;
        test::OpenTerrain terrain;
        stage_objects::BonusCounts bonus;
        for (int tick = 0; tick < 24; ++tick) {
            combat.weapons().swing_box = { player.x >> 8, (player.y >> 8) - 16, 24, 24 };
            (void)stage_objects::test::run_pass(*loaded, combat, player, terrain, bonus, 0, 200, std::uint64_t(tick),
                                                0xFFFFFFFFu);
        }
        (void)loaded->enter_section(rom, next);
        (void)loaded->enter_section(rom, { 7, 1, 1 });
    }
    return 0;
}
