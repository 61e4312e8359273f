#include "combat/drip_table.h"

#include "rom/reader.h"

#include <algorithm>

namespace quillon::combat {
namespace {

Result<std::uint8_t> all_high(rom::RomBytes rom, std::uint16_t mapping)
{
    auto loaded = TRY(rom::read_sprite_mapping(rom, mapping));
    return static_cast<std::uint8_t>(std::ranges::all_of(loaded.pieces, [](rom::SpritePiece const& piece) {
        return (piece.attributes & 0x8000) != 0;
    }));
}

// Mapping ids are 16-bit sums of a base word and an offset word.
std::uint16_t sum16(std::uint16_t base, std::uint16_t offset) { return static_cast<std::uint16_t>(base + offset); }

} // namespace

Result<DripTable> load_drip_table(rom::RomBytes rom)
{
    if (rom.size() <= DRIP_BYTES_END)
        return fail("missing drip table");
    DripTable t;
    std::copy_n(rom.begin() + DRIP_BYTES, t.drip_bytes.size(), t.drip_bytes.begin());
    t.op_93fc = TRY(rom::read_words<8>(rom, 0x93FC));

    for (std::uint64_t j = 0; j < 4; ++j) {
        for (std::uint64_t m = 0; m < 3; ++m) {
            std::uint64_t at = 12 * j + 4 * m;
            std::uint16_t base = TRY(rom::read_word(rom, 0x22DC8));
            DripSpot& spot = t.spots[3 * j + m];
            spot.mapping = sum16(base, TRY(rom::read_word(rom, 0x22DD8 + at)));
            spot.value = TRY(rom::read_word(rom, 0x22DDA + at));
        }
    }

    std::uint64_t index = TRY(rom::read_word(rom, 0x22D66));
    for (std::uint64_t k = 0; k < 4; ++k) {
        std::uint16_t base = TRY(rom::read_word(rom, 0x22DC8));
        DropFrame& frame = t.drop_frames[k];
        frame.mapping = sum16(base, TRY(rom::read_word(rom, 0x22DD8 + index + 4 * k)));
        frame.value = TRY(rom::read_word(rom, 0x22DDA + index + 4 * k));
        frame.all_high = TRY(all_high(rom, frame.mapping));
    }

    for (std::uint64_t k = 0; k < 8; ++k) {
        std::uint16_t offset = TRY(rom::read_word(rom, 0x22E7E + 2 * k));
        DripFrame& frame = t.frame_list[k];
        frame.mapping = sum16(TRY(rom::read_word(rom, 0x22E76)), offset);
        frame.all_high = TRY(all_high(rom, frame.mapping));
    }

    t.op_9174 = TRY(rom::read_word(rom, 0x9174));
    t.op_9194 = TRY(rom::read_signed_word(rom, 0x9194));
    t.op_91a0 = TRY(rom::read_signed_word(rom, 0x91A0));
    t.op_91aa = TRY(rom::read_word(rom, 0x91AA));
    t.op_91be = TRY(rom::read_long(rom, 0x91BE));
    t.op_91ce[0] = TRY(rom::read_word(rom, 0x91CE));
    t.op_91ce[1] = TRY(rom::read_word(rom, 0x91D4));
    t.op_91ce[2] = TRY(rom::read_word(rom, 0x91DC));
    t.op_91ce[3] = TRY(rom::read_word(rom, 0x91E2));
    t.op_9254 = TRY(rom::read_word(rom, 0x9254));
    t.op_9258 = TRY(rom::read_word(rom, 0x9258));
    t.op_9278 = TRY(rom::read_word(rom, 0x9278));
    t.op_927c = TRY(rom::read_signed_word(rom, 0x927C));
    std::uint16_t op_923a = TRY(rom::read_word(rom, 0x923A));
    t.op_923a[0] = static_cast<std::uint16_t>(op_923a | TRY(rom::read_word(rom, 0x92A2)));
    t.op_923a[1] = TRY(rom::read_word(rom, 0x923C));
    t.op_923a[2] = TRY(rom::read_word(rom, 0x9240));
    t.op_923a[3] = TRY(rom::read_word(rom, 0x9242));
    t.op_92e8 = TRY(rom::read_signed_word(rom, 0x92E8));
    t.op_932c = TRY(rom::read_signed_word(rom, 0x932C));
    t.op_9344 = TRY(rom::read_signed_word(rom, 0x9344));
    t.op_941c = TRY(rom::read_word(rom, 0x941C));
    t.op_9420 = TRY(rom::read_word(rom, 0x9420));
    t.op_9440 = TRY(rom::read_word(rom, 0x9440));
    t.op_9444 = TRY(rom::read_signed_word(rom, 0x9444));
    t.op_9454 = TRY(rom::read_signed_word(rom, 0x9454));
    t.op_9472 = TRY(rom::read_word(rom, 0x9472));
    t.op_22d9c = TRY(rom::read_signed_word(rom, 0x22D9C));
    t.op_22d52 = TRY(rom::read_long(rom, 0x22D52));
    t.op_22e4e = TRY(rom::read_signed_word(rom, 0x22E4E));
    t.op_2177c = TRY(rom::read_word(rom, 0x2177C));
    t.op_21796 = TRY(rom::read_signed_word(rom, 0x21796));
    t.quick_217a0 = quick_operand(TRY(rom::read_word(rom, 0x217A0)));
    t.op_217a8 = TRY(rom::read_signed_word(rom, 0x217A8));
    return t;
}

} // namespace quillon::combat
