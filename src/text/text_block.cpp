#include "text/text_block.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::text {
namespace {

std::optional<TextBlock> read_or_none(rom::RomBytes rom, std::uint64_t position)
{
    auto block = read_text_block(rom, position);
    if (!block)
        return std::nullopt;
    return std::move(block).value();
}

} // namespace

Result<TextBlock> read_text_block(rom::RomBytes rom, std::uint64_t position)
{
    // The block begins with the ten-byte map header: a VDP write command, an unused word, width - 1, height - 1.
    std::uint64_t command = TRY(rom_regions::read_pointer(rom, position));
    std::uint32_t width = TRY(rom::read_word_u32(rom, position + 6)) + 1;
    std::uint32_t height = TRY(rom::read_word_u32(rom, position + 8)) + 1;
    std::uint64_t count = std::uint64_t { width } * height;
    std::uint64_t start = position + 10;
    if (start < position || !rom::has_bytes(rom, start, count))
        return fail(fmt::format("text block ${:05X} truncated", position));

    TextBlock block;
    block.characters.assign(rom.begin() + start, rom.begin() + start + count);
    block.width = width;
    block.height = height;
    // A VDP write command keeps address bits 15-14 in its bits 1-0 and bits 13-0 in its bits 29-16.
    block.video_address = static_cast<std::uint16_t>((command & 3) * 0x4000 + ((command >> 16) & 0x3FFF));
    return block;
}

std::pair<std::optional<TextBlock>, std::optional<TextBlock>>
read_round_screen_texts(std::optional<rom::RomBytes> rom, std::uint64_t first, std::uint64_t second)
{
    if (!rom)
        return {};
    return { read_or_none(*rom, first), read_or_none(*rom, second) };
}

} // namespace quillon::text
