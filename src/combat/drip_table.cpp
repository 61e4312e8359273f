/*
 * Gathers the drip effect's data from fixed cartridge addresses into one DripTable. It copies a
 * raw 16-byte table and the bubble frame words, builds mappings as a shared base word plus
 * per-entry offsets, then reads a long run of single operand words. Drop and frame-list mappings
 * are also loaded as sprite mappings to record the priority bit, so one mapping that fails to load
 * fails the whole table. Every read goes through TRY, and the first missing word ends the load
 * with its error.
 */
#include "combat/drip_table.h"

#include "rom/reader.h"

#include <algorithm>

namespace quillon::combat {
namespace {

// Returns 1 when every piece's attribute word has bit 15 set and 0 otherwise; a mapping with no
// pieces yields 1, since all_of over an empty range is true.
Result<std::uint8_t> all_high(rom::RomBytes rom, std::uint16_t mapping)
{
    auto loaded = TRY(rom::read_sprite_mapping(rom, mapping));
    return static_cast<std::uint8_t>(std::ranges::all_of(
        loaded.pieces, [](rom::SpritePiece const& piece) { return (piece.attributes & 0x8000) != 0; }));
}

// Mapping ids are 16-bit sums of a base word and an offset word.
std::uint16_t sum16(std::uint16_t base, std::uint16_t offset) { return static_cast<std::uint16_t>(base + offset); }

} // namespace

Result<DripTable> load_drip_table(rom::RomBytes rom)
{
    // DRIP_BYTES_END is the last byte, so the image must be strictly larger than it before copy_n
    // takes the 16 bytes without bounds checks.
    if (rom.size() <= DRIP_BYTES_END)
        return fail("missing drip table");
    DripTable t;
    std::copy_n(rom.begin() + DRIP_BYTES, t.drip_bytes.size(), t.drip_bytes.begin());
    t.bubble_frames = TRY(rom::read_words<8>(rom, 0x93FC));

    for (std::uint64_t j = 0; j < 4; ++j) {
        for (std::uint64_t m = 0; m < 3; ++m) {
            // Entries are 4 bytes (mapping offset, value) in rows of 12; j=1, m=2 gives at=20,
            // reads 0x22DEC and 0x22DEE, and fills spot 5.
            std::uint64_t at = 12 * j + 4 * m;
            // The base word comes from the same address for every entry and is reread each time.
            std::uint16_t base = TRY(rom::read_word(rom, 0x22DC8));
            DripSpot& spot = t.spots[3 * j + m];
            spot.mapping = sum16(base, TRY(rom::read_word(rom, 0x22DD8 + at)));
            spot.value = TRY(rom::read_word(rom, 0x22DDA + at));
        }
    }

    // The drop frames start at a byte offset read from the cartridge, inside the same offset/value
    // table the spots use, 4 bytes per frame.
    std::uint64_t index = TRY(rom::read_word(rom, 0x22D66));
    for (std::uint64_t k = 0; k < 4; ++k) {
        std::uint16_t base = TRY(rom::read_word(rom, 0x22DC8));
        DropFrame& frame = t.drop_frames[k];
        // The 16-bit sum wraps: base 0xFFF0 plus offset 0x20 gives mapping 0x0010.
        frame.mapping = sum16(base, TRY(rom::read_word(rom, 0x22DD8 + index + 4 * k)));
        frame.value = TRY(rom::read_word(rom, 0x22DDA + index + 4 * k));
        frame.all_high = TRY(all_high(rom, frame.mapping));
    }

    for (std::uint64_t k = 0; k < 8; ++k) {
        std::uint16_t offset = TRY(rom::read_word(rom, 0x22E7E + 2 * k));
        DripFrame& frame = t.frame_list[k];
        // The frame list uses its own base word at 0x22E76, with offsets packed 2 bytes apart from
        // 0x22E7E.
        frame.mapping = sum16(TRY(rom::read_word(rom, 0x22E76)), offset);
        frame.all_high = TRY(all_high(rom, frame.mapping));
    }

    t.blow_tick_mask = TRY(rom::read_word(rom, 0x9174));
    t.blow_dx = TRY(rom::read_signed_word(rom, 0x9194));
    t.blow_dy = TRY(rom::read_signed_word(rom, 0x91A0));
    t.blow_dy_mask = TRY(rom::read_word(rom, 0x91AA));
    // blow_vx and drift_speed are read as longs; the rest are words, read signed wherever the
    // field is signed.
    t.blow_vx = TRY(rom::read_long(rom, 0x91BE));
    t.blow_ay_mask = TRY(rom::read_word(rom, 0x91CE));
    t.blow_ay = TRY(rom::read_word(rom, 0x91D4));
    t.particle_mapping = TRY(rom::read_word(rom, 0x91DC));
    t.blow_attr = TRY(rom::read_word(rom, 0x91E2));
    t.drip_delay_mask = TRY(rom::read_word(rom, 0x9254));
    t.drip_delay_base = TRY(rom::read_word(rom, 0x9258));
    t.drip_dx_mask = TRY(rom::read_word(rom, 0x9278));
    t.drip_dx = TRY(rom::read_signed_word(rom, 0x927C));
    std::uint16_t clinging = TRY(rom::read_word(rom, 0x923A));
    // Only the clinging state ORs two words into its attribute; the other three states take a
    // single word as it is.
    t.drop_attrs[0] = static_cast<std::uint16_t>(clinging | TRY(rom::read_word(rom, 0x92A2)));
    t.drop_attrs[1] = TRY(rom::read_word(rom, 0x923C));
    t.drop_attrs[2] = TRY(rom::read_word(rom, 0x9240));
    t.drop_attrs[3] = TRY(rom::read_word(rom, 0x9242));
    t.drop_gravity = TRY(rom::read_signed_word(rom, 0x92E8));
    t.splash_pause = TRY(rom::read_signed_word(rom, 0x932C));
    t.spread_time = TRY(rom::read_signed_word(rom, 0x9344));
    t.bubble_delay_mask = TRY(rom::read_word(rom, 0x941C));
    t.bubble_delay_base = TRY(rom::read_word(rom, 0x9420));
    t.bubble_dx_mask = TRY(rom::read_word(rom, 0x9440));
    t.bubble_dx = TRY(rom::read_signed_word(rom, 0x9444));
    t.bubble_dy = TRY(rom::read_signed_word(rom, 0x9454));
    t.bubble_ay = TRY(rom::read_word(rom, 0x9472));
    t.splash_life = TRY(rom::read_signed_word(rom, 0x22D9C));
    t.drift_speed = TRY(rom::read_long(rom, 0x22D52));
    // Nothing shows these words of the drop routines, but an image must hold them.
    for (std::uint64_t const at : { 0x22E4E, 0x2177C, 0x21796, 0x217A0, 0x217A8 })
        TRY(rom::read_word(rom, at));
    return t;
}

} // namespace quillon::combat
