/*
 * Two LZ decoders over ROM bytes, each growing a vector bounded by limit and returning it with the
 * stream position just past the last byte consumed. Every read is bounds-checked, so truncated
 * data fails instead of reading past the ROM. Back-references copy one byte at a time, so an
 * overlapping one repeats recent output: distance 1, count 4 repeats the last byte four times.
 */
#include "rom/decompress.h"

#include <fmt/format.h>

namespace quillon::rom {
namespace {

char const* const EXCEEDS_LIMIT = "decoded data exceeds output limit";

// Stream bytes are consumed one at a time, each bounds-checked.
class Stream {
public:
    Stream(RomBytes rom, std::uint64_t position)
        : m_rom(rom)
        , m_position(position)
    {
    }

    Result<std::uint8_t> next()
    {
        if (m_position >= m_rom.size())
            return fail(fmt::format("truncated data at ${:06x}", m_position));
        return m_rom[m_position++];
    }

    std::uint64_t position() const { return m_position; }

private:
    RomBytes m_rom;
    std::uint64_t m_position;
};

Result<void> append_literal(std::vector<std::uint8_t>& output, std::uint8_t byte, std::size_t limit)
{
    if (output.size() >= limit)
        return fail(EXCEEDS_LIMIT);
    output.push_back(byte);
    return {};
}

} // namespace

Result<void> copy_back_reference(std::vector<std::uint8_t>& output, std::size_t distance, std::size_t count,
                                 std::size_t limit)
{
    if (distance > output.size())
        return fail("back-reference precedes decoded data");
    // Written so that size plus count cannot overflow; output already over the limit fails too.
    if (output.size() > limit || limit - output.size() < count)
        return fail(EXCEEDS_LIMIT);
    for (std::size_t i = 0; i < count; ++i)
        output.push_back(output[output.size() - distance]);
    return {};
}

Result<Unpacked> unpack_flag_lz(RomBytes rom, std::uint64_t position, std::size_t limit)
{
    Stream stream(rom, position);
    // Big-endian header: the top two bits are the mode, the low 14 the group count minus one. Each
    // group is a flag byte and exactly eight tokens, highest bit first; a set bit marks a
    // back-reference, and there is no end marker.
    std::uint32_t header = TRY(stream.next()) << 8;
    header |= TRY(stream.next());
    std::uint32_t mode = header >> 14;
    std::uint32_t groups = (header & 0x3fff) + 1;

    std::vector<std::uint8_t> output;
    for (std::uint32_t group = 0; group < groups; ++group) {
        std::uint8_t flags = TRY(stream.next());
        for (int bit = 7; bit >= 0; --bit) {
            std::uint8_t token = TRY(stream.next());
            if (!(flags >> bit & 1)) {
                TRY(append_literal(output, token, limit));
                continue;
            }
            // Higher modes trade count bits for distance bits.
            std::size_t distance = (token >> (4 - mode)) + 1;
            std::size_t count = (token & ((16u >> mode) - 1)) + 2;
            TRY(copy_back_reference(output, distance, count, limit));
        }
    }
    return Unpacked { std::move(output), stream.position() };
}

Result<Unpacked> unpack_descriptor_lz(RomBytes rom, std::uint64_t position, std::size_t limit)
{
    Stream stream(rom, position);
    // Descriptors are 16 bits, little-endian, taken lowest bit first.
    std::uint32_t descriptor = 0;
    int remaining = 0;
    auto load_descriptor = [&]() -> Result<void> {
        std::uint32_t low = TRY(stream.next());
        std::uint32_t high = TRY(stream.next());
        descriptor = high << 8 | low;
        remaining = 16;
        return {};
    };
    // The next descriptor is fetched as soon as the last bit is taken, before
    // any byte of the token that bit belongs to.
    auto take_bit = [&]() -> Result<std::uint32_t> {
        std::uint32_t bit = descriptor & 1;
        descriptor >>= 1;
        if (--remaining == 0)
            TRY(load_descriptor());
        return bit;
    };

    TRY(load_descriptor());
    std::vector<std::uint8_t> output;
    for (;;) {
        // Bit 1 is a literal; 0 then 0 a short reference with two count bits (2 to 5); 0 then 1 a
        // long reference.
        if (TRY(take_bit())) {
            TRY(append_literal(output, TRY(stream.next()), limit));
            continue;
        }
        if (!TRY(take_bit())) {
            std::uint32_t a = TRY(take_bit());
            std::uint32_t b = TRY(take_bit());
            std::size_t count = 2 * a + b + 2;
            // Byte 0xFF gives distance 1, 0x00 gives 256.
            std::size_t distance = 256 - TRY(stream.next());
            TRY(copy_back_reference(output, distance, count, limit));
            continue;
        }
        std::uint32_t low = TRY(stream.next());
        std::uint32_t high = TRY(stream.next());
        // A 13-bit value subtracted from 0x2000 gives distance 1 to 0x2000; e.g. low 0xFE, high
        // 0xF3 gives 0x2000 - 0x1EFE = 258 with count 3 + 2 = 5.
        std::size_t distance = 0x2000 - (((high & 0xf8) << 5) | low);
        std::size_t count = 0;
        if (high & 7) {
            count = (high & 7) + 2;
        } else {
            // With no count in the high byte an extra byte follows: 0 ends the stream, 1 copies
            // nothing, any other value copies value + 1 bytes.
            std::uint8_t extra = TRY(stream.next());
            if (extra == 0)
                break;
            if (extra == 1)
                continue;
            count = std::size_t { extra } + 1;
        }
        TRY(copy_back_reference(output, distance, count, limit));
    }
    return Unpacked { std::move(output), stream.position() };
}

} // namespace quillon::rom
