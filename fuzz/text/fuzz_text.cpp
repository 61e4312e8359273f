// The font, text-block and sound-id loaders over images whose data at the
// addresses they read comes from the fuzzer: every outcome must be a value or
// a message, never a crash or an oversized allocation.

#include "sound_ids/sound_ids.h"
#include "text/font.h"
#include "text/text_block.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace quillon;

namespace {

// Where the loaders read, and how many fuzzer bytes land there (the HUD art
// stream takes the rest).
struct Region {
    std::uint64_t at;
    std::size_t length;
};

constexpr Region REGIONS[] = {
    { 0x48E2, 128 },   // font map
    { 0xA498, 18 },    // symbol words
    { 0x42134, 6 },    // text colour words
    { 0x5986, 64 },    // music rows
    { 0x5B56, 64 },    // effect rows
    { 0xECB6, 48 },    // round clear texts
    { 0x3A000, 96 },   // font art
    { 0x3BFFA, 4096 }, // HUD art
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 4)
        return 0;
    std::span<std::uint8_t const> input(data, size);
    // First byte: a canonical JP image or not; next two: how much of the image to keep.
    bool jp = input[0] & 1;
    std::size_t kept = static_cast<std::size_t>(input[1] << 8 | input[2]) << 5;
    input = input.subspan(3);

    // One buffer for every run, zero outside the regions: clearing megabytes per input would dominate the time.
    static std::vector<std::uint8_t> rom(2 * rom::ROM_SIZE);
    std::size_t length = jp ? 2 * rom::ROM_SIZE : rom::ROM_SIZE;
    rom[0x1F0] = jp ? 'J' : 0;
    for (auto const& region : REGIONS) {
        std::fill_n(rom.begin() + static_cast<std::ptrdiff_t>(region.at), region.length, 0);
        std::fill_n(rom.begin() + static_cast<std::ptrdiff_t>(rom::ROM_SIZE + region.at), region.length, 0);
        std::size_t n = std::min(region.length, input.size());
        std::copy_n(input.begin(), n, rom.begin() + static_cast<std::ptrdiff_t>(region.at));
        // The JP half keeps its own copy of the HUD stream where no stretch moves it.
        if (jp && region.at == 0x3BFFA)
            std::copy_n(input.begin(), n, rom.begin() + static_cast<std::ptrdiff_t>(rom::ROM_SIZE + region.at));
        input = input.subspan(n);
    }
    if (kept != 0 && kept < length)
        length = kept;

    rom::RomBytes image(rom.data(), length);
    auto font = text::load_fonts_and_hud_art(image);
    if (font) {
        // Frame glyphs always exist after a successful load.
        if (!font->glyphs[87].present || !font->glyphs[89].present || font->glyphs[0].present)
            __builtin_trap();
    }
    auto texts = text::read_round_screen_texts(image, text::ROUND_CLEAR_TITLE, text::ROUND_CLEAR_TALLY);
    for (auto const* block : { &texts.first, &texts.second }) {
        if (*block && (*block)->characters.size() != std::size_t { (*block)->width } * (*block)->height)
            __builtin_trap();
    }
    (void)sound_ids::event_sound_table(image);
    (void)sound_ids::sound_rows_for_codes(image, 0, 255);
    (void)sound_ids::lookup_sound_row(image, sound_ids::SoundTable::Voice, 0x5986);
    return 0;
}
