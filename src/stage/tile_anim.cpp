/*
 * Turns a substage's tile animation routine address into schedules of tile patches, with each
 * supported address handled by its own hard-coded case. For each case, load_animation_frames first
 * unpacks one or more compressed art blocks into a local buffer that stands in for the
 * decompression buffer in work RAM. load_animation_patches then reads the patch records from the
 * ROM and slices each record's tiles out of that buffer. The buffer must therefore be fully
 * assembled before timed is called. An unknown routine address is a failure, while a known address
 * with no animation yields an empty optional.
 */
#include "stage/tile_anim.h"

#include "rom/reader.h"
#include "stage/art.h"
#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <fmt/format.h>

namespace quillon::stage {

// Resolves a two-level pointer: table holds a pointer to a list of long pointers, and offset
// selects one of them. That entry is unpacked and copied into buffer starting at byte at.
Result<void> load_animation_frames(rom::RomBytes rom, std::vector<std::uint8_t>& buffer, std::uint64_t table,
                                   std::uint32_t offset, std::uint32_t at)
{
    std::uint64_t longs = TRY(rom_regions::read_pointer(rom, table));
    std::uint64_t data = TRY(rom_regions::read_pointer(rom, longs + offset));
    // The unpacked size is bounded by rom::UNPACK_LIMIT, so a malformed stream fails here instead
    // of growing without limit.
    auto unpacked = TRY(rom::unpack_flag_lz(rom, data, rom::UNPACK_LIMIT));
    // The buffer only ever grows. For example, a buffer of 1000 bytes given 512 bytes at 1024
    // becomes 1536 bytes, and the gap from 1000 to 1023 is zero-filled. Bytes already present in
    // the target range are overwritten.
    if (buffer.size() < at + unpacked.bytes.size())
        buffer.resize(at + unpacked.bytes.size());
    std::copy(unpacked.bytes.begin(), unpacked.bytes.end(), buffer.begin() + at);
    return {};
}

// Records are 6 bytes each: a 4-byte work-RAM source pointer followed by a 2-byte destination tile
// index. The first bad record fails the whole list, and a count of 0 gives an empty vector.
Result<std::vector<AnimPatch>> load_animation_patches(rom::RomBytes rom, std::vector<std::uint8_t> const& buffer,
                                                      std::uint64_t address, std::uint64_t count,
                                                      std::uint64_t tiles_per_patch)
{
    std::vector<AnimPatch> patches;
    for (std::uint64_t i = 0; i < count; ++i) {
        std::uint64_t record = address + 6 * i;
        std::uint64_t source = TRY(rom_regions::read_pointer(rom, record));
        if (source < ANIMATION_BUFFER)
            return fail("animation source outside buffer");
        std::uint16_t dest = TRY(rom::read_word(rom, record + 4));
        // The destination range must fit within 2048 tiles.
        if (tiles_per_patch + dest > 2048)
            return fail("invalid animation destination");
        // The source is rebased onto the local buffer. For example, 0xFF6010 gives byte 256, and a
        // 4-tile patch then needs 128 bytes from there, so the buffer must be at least 384 bytes.
        // Each tile is 32 bytes.
        std::uint64_t from = source - ANIMATION_BUFFER;
        if (from > buffer.size() || buffer.size() - from < 32 * tiles_per_patch)
            return fail("truncated animation patch");
        AnimPatch patch;
        patch.dest_tile = dest;
        for (std::uint64_t t = 0; t < tiles_per_patch; ++t) {
            std::array<std::uint8_t, 32> tile {};
            std::copy_n(buffer.begin() + from + 32 * t, 32, tile.begin());
            patch.tiles.push_back(tile);
        }
        patches.push_back(std::move(patch));
    }
    return patches;
}

// Bundles the schedule numbers into an AnimEntry unchanged and loads its count patches of tiles
// tiles each from address. Mode defaults to ANIM_TIMED.
static Result<AnimEntry> timed(rom::RomBytes rom, std::vector<std::uint8_t> const& buffer, std::uint64_t start,
                               std::uint64_t first_tick, std::uint64_t period, std::uint64_t first_frame,
                               std::uint64_t count, std::uint64_t tiles, std::uint64_t address,
                               std::uint64_t mode = ANIM_TIMED)
{
    AnimEntry entry;
    entry.mode = mode;
    entry.start = start;
    entry.first_tick = first_tick;
    entry.period = period;
    entry.first_frame = first_frame;
    entry.address = address;
    entry.patches = TRY(load_animation_patches(rom, buffer, address, count, tiles));
    return entry;
}

Result<std::optional<TileAnimation>> interpret_tile_animation_routine(rom::RomBytes rom, std::uint32_t routine,
                                                                      std::uint8_t part)
{
    TileAnimation animation;
    animation.routine = routine;
    switch (routine) {
    case 0x390E0: return std::optional<TileAnimation> {};
    case 0x390F4: {
        // The two lists read separate buffers. Only the second feeds triggered_entries.
        std::vector<std::uint8_t> a, b;
        TRY(load_animation_frames(rom, a, FOREGROUND_ART_TABLE, 12, 0));
        TRY(load_animation_frames(rom, b, FOREGROUND_ART_TABLE, 116, 0));
        animation.entries.push_back(TRY(timed(rom, a, 6, 2, 4, 0, 20, 4, 0x39144)));
        animation.triggered_entries.push_back(TRY(timed(rom, b, 2, 1, 8, 0, 4, 4, 0x39256)));
        animation.initial_copy = 2;
        break;
    }
    case 0x3929E: {
        std::vector<std::uint8_t> buffer;
        TRY(load_animation_frames(rom, buffer, FOREGROUND_ART_TABLE, 60, 0));
        static constexpr std::pair<std::uint64_t, std::uint64_t> LISTS[]
            = { { 0x392E2, 4 }, { 0x392FA, 4 }, { 0x39312, 4 }, { 0x3932A, 2 }, { 0x39342, 2 } };
        for (auto [address, tiles] : LISTS)
            animation.entries.push_back(TRY(timed(rom, buffer, 2, 2, 16, 1, 4, tiles, address)));
        break;
    }
    case 0x393CA: {
        std::vector<std::uint8_t> buffer;
        TRY(load_animation_frames(rom, buffer, FOREGROUND_ART_TABLE, 92, 0));
        // These four unpacks fill one buffer at fixed byte positions, and the patch records below
        // address all of them through the same base. Reordering them changes which bytes win
        // wherever the blocks overlap.
        TRY(load_animation_frames(rom, buffer, FOREGROUND_ART_TABLE, 108, 1024));
        TRY(load_animation_frames(rom, buffer, BACKGROUND_ART_TABLE, 44, 2816));
        TRY(load_animation_frames(rom, buffer, FOREGROUND_ART_TABLE, 28, 3328));
        // Only this case depends on part. Part 1 gets 2 patches of 24 tiles, and every other part
        // gets 8 patches of 8 tiles.
        if (part == 1)
            animation.entries.push_back(TRY(timed(rom, buffer, 5, 4, 1, 0, 2, 24, 0x39518)));
        else
            animation.entries.push_back(TRY(timed(rom, buffer, 5, 4, 1, 0, 8, 8, 0x39494)));
        animation.entries.push_back(TRY(timed(rom, buffer, 5, 5, 9, 1, 6, 8, 0x394C4)));
        animation.entries.push_back(TRY(timed(rom, buffer, 5, 0, 1, 0, 8, 2, 0x394E8, ANIM_CAMERA_FRAME)));
        break;
    }
    default: return fail(fmt::format("tile animation routine ${:06x} is not interpreted", routine));
    }
    return std::optional<TileAnimation> { std::move(animation) };
}

} // namespace quillon::stage
