/*
 * Loads what rendering and collision need for one stage part and answers the CollisionMap queries
 * over it. StageAssets::load reads the stage data, then its effects, and derives the tile image
 * and the foreground, object and background tile ranges. Tile animation is read only when the part
 * is not a boss arena, the event background only on stage 1-1. Every terrain query goes through
 * cell_code, which turns a pixel into a collision code through the block layout.
 */
#include "assets/stage_assets.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <limits>

namespace quillon::assets {

// Needs at least EVENT_MAP_WORDS unpacked bytes; extra ones are ignored. Each palette is a 32-byte
// line picked by an id byte: id 3 starts 96 bytes into PALETTE_LINES.
Result<EventBackground> load_event_background(rom::RomBytes rom)
{
    auto unpacked = TRY(rom::unpack_flag_lz(rom, EVENT_MAP_DATA, rom::UNPACK_LIMIT));
    if (unpacked.bytes.size() < EVENT_MAP_WORDS)
        return fail("short event background");
    EventBackground event;
    event.map.reserve(EVENT_MAP_WORDS);
    // Palette line 2, tiles from $80.
    for (std::size_t i = 0; i < EVENT_MAP_WORDS; ++i)
        event.map.push_back(static_cast<std::uint16_t>(unpacked.bytes[i] + 0x4080));
    for (std::size_t k = 0; k < 4; ++k) {
        std::uint8_t id = TRY(rom::read_byte(rom, EVENT_PALETTE_IDS + k));
        for (std::size_t c = 0; c < 16; ++c)
            event.palettes[k][c] = TRY(rom::read_word(rom, stage::PALETTE_LINES + 32u * id + 2 * c));
    }
    event.end = unpacked.end;
    return event;
}

Result<StageEffects> load_stage_effects(rom::RomBytes rom, StageId stage, bool boss_art)
{
    StageEffects effects;
    effects.routines = TRY(stage::stage_routines(rom, stage.round_index(), stage.substage_index()));
    effects.palette_effect = TRY(stage::interpret_palette_routine(rom, effects.routines.palette_routine));
    if (!boss_art)
        effects.tile_animation
            = TRY(stage::interpret_tile_animation_routine(rom, effects.routines.tile_animation_routine, stage.part));
    effects.scenery = TRY(stage::interpret_scenery_updates(rom, effects.routines.scenery_routine));
    if (stage.round == 1 && stage.substage == 1)
        effects.event_background = TRY(load_event_background(rom));
    auto sine = TRY(rom::read_sine_table(rom));
    effects.sine.assign(sine.begin(), sine.end());
    return effects;
}

// The smallest range covering every group of the given kinds, gaps included: [10, 20) and [30, 35)
// give [10, 35). No match leaves it default-constructed.
static TileRange range_of(stage::StageData const& data, std::initializer_list<stage::ArtGroupKind> kinds)
{
    TileRange range;
    bool any = false;
    for (auto const& group : data.art_groups) {
        if (std::find(kinds.begin(), kinds.end(), group.kind) == kinds.end())
            continue;
        std::uint64_t end = group.first_tile + group.tile_count;
        if (!any) {
            range = { group.first_tile, end };
            any = true;
        } else {
            range.first = std::min(range.first, group.first_tile);
            range.end = std::max(range.end, end);
        }
    }
    return range;
}

Result<StageAssets> StageAssets::load(rom::RomBytes rom, StageId stage)
{
    // Identification comes first, so its failure precedes any parsing of stage data.
    TRY(rom_regions::identify_region(rom));
    StageAssets assets;
    assets.data = TRY(stage::StageData::load(rom, stage));
    assets.effects = TRY(load_stage_effects(rom, stage, assets.data.mode_flags & stage::MODE_BOSS_ARENA));
    assets.tiles = assets.data.tiles;
    assets.tiles[0] = {};
    assets.foreground = range_of(assets.data, { stage::ArtGroupKind::Foreground });

    auto const& animation = assets.effects.tile_animation;
    if (animation && animation->routine == 0x390F4) {
        // The patches stand in the tile image from the start; the first listed wins a shared destination.
        for (auto const& entry : animation->entries) {
            // Walking patches from last to first is what lets the first listed win; a patch
            // running past the tile image is skipped whole.
            for (auto patch = entry.patches.rbegin(); patch != entry.patches.rend(); ++patch) {
                if (patch->dest_tile + patch->tiles.size() > assets.tiles.size())
                    continue;
                std::copy(patch->tiles.begin(), patch->tiles.end(), assets.tiles.begin() + patch->dest_tile);
            }
        }
        // The foreground end grows over every patch destination, triggered ones included, without
        // being limited to the tile image.
        for (auto const* list : { &animation->entries, &animation->triggered_entries }) {
            for (auto const& entry : *list) {
                for (auto const& patch : entry.patches)
                    assets.foreground.end
                        = std::max<std::uint64_t>(assets.foreground.end, patch.dest_tile + patch.tiles.size());
            }
        }
    }
    assets.objects = range_of(assets.data, { stage::ArtGroupKind::Object, stage::ArtGroupKind::Boss });
    assets.cram = assets.data.palettes;
    assets.palettes = palettes_of(assets.cram);
    assets.background = range_of(assets.data, { stage::ArtGroupKind::Background });
    return assets;
}

// Line k fills words 16k to 16k+15.
std::array<render::Palette, 4> palettes_of(CramLines const& cram)
{
    std::array<std::uint16_t, 64> words {};
    for (std::size_t k = 0; k < 4; ++k)
        std::copy(cram[k].begin(), cram[k].end(), words.begin() + 16 * k);
    return render::cram_palettes(words);
}

std::optional<std::array<std::uint16_t, 16>> StageAssets::event_palette() const
{
    if (!effects.event_background)
        return std::nullopt;
    return effects.event_background->palettes[2];
}

// Outside the map the code is 0. The collision byte holds the code in its low nibble; the quadrant
// is 1 for odd x/8 plus 2 for odd y/8: pixel (12, 3) is quadrant 1, tested against 0x40.
std::uint8_t StageAssets::cell_code(std::int32_t x, std::int32_t y) const
{
    auto index = data.block_index(x, y);
    if (!index)
        return 0;
    std::uint8_t c = data.collision[data.layout[*index]];
    unsigned quadrant = ((static_cast<std::uint32_t>(x) / 8) & 1) + 2 * ((static_cast<std::uint32_t>(y) / 8) & 1);
    // The high nibble marks empty quadrants, bit 7 the top left.
    if (c & (0x80 >> quadrant))
        return 0;
    return c & 15;
}

bool StageAssets::is_solid(std::int32_t x, std::int32_t y) const
{
    return LAYER0_SOLID_CODES.contains(cell_code(x, y));
}

bool StageAssets::is_solid_for(std::int32_t x, std::int32_t y, bool flag) const
{
    return (flag ? LAYER1_SOLID_CODES : LAYER0_SOLID_CODES).contains(cell_code(x, y));
}

bool StageAssets::is_blocking(std::int32_t x, std::int32_t y) const
{
    return FLOOR_CODES.contains(fold_code(cell_code(x, y)));
}

bool StageAssets::is_floor(std::int32_t x, std::int32_t y, std::int32_t direction) const
{
    return blocks_move(fold_code(cell_code(x, y)), direction);
}

bool StageAssets::wall_kind(std::int32_t x, std::int32_t y) const { return is_solid_block_code(cell_code(x, y)); }

bool StageAssets::floor_kind(std::int32_t x, std::int32_t y, std::int32_t direction) const
{
    return is_floor(x, y, direction) && cell_code(x, y) != 8;
}

bool StageAssets::is_code5(std::int32_t x, std::int32_t y) const { return cell_code(x, y) == 5; }

std::optional<std::uint8_t> StageAssets::block_at(std::int32_t x, std::int32_t y) const
{
    auto index = data.block_index(x, y);
    if (!index)
        return std::nullopt;
    return data.layout[*index];
}

// (y | 7) + 1 jumps to the next 8-row band: top 5, bottom 20 looks at rows 5, 8 and 16; -3 steps
// to 0. The 64-bit y cannot overflow at the int32 maximum.
bool StageAssets::column_has(std::int32_t x, std::int32_t top, std::int32_t bottom, CodeSet codes) const
{
    // A code holds over a whole 8 x 8 quadrant (and 0 over each 8 rows above the map): one look a quadrant.
    for (std::int64_t y = top; y <= bottom; y = (y | 7) + 1) {
        if (codes.contains(cell_code(x, static_cast<std::int32_t>(y))))
            return true;
    }
    return false;
}

// Scans columns x-8 to x+7 and rows y-56 to y-1 pixel by pixel, up to 896 wall_kind calls; a box
// reaching past the int32 range answers false.
bool StageAssets::floor_above(std::int32_t x, std::int32_t y) const
{
    constexpr std::int64_t MIN = std::numeric_limits<std::int32_t>::min(),
                           MAX = std::numeric_limits<std::int32_t>::max();
    std::int64_t left = std::int64_t { x } - 8, right = std::int64_t { x } + 8, top = std::int64_t { y } - 56;
    if (left < MIN || right > MAX || top < MIN)
        return false;
    for (std::int64_t py = top; py < y; ++py) {
        for (std::int64_t px = left; px < right; ++px) {
            if (wall_kind(static_cast<std::int32_t>(px), static_cast<std::int32_t>(py)))
                return true;
        }
    }
    return false;
}

} // namespace quillon::assets
