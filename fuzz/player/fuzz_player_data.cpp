// The player's animation table, frame descriptors and transfer lists taken from
// the input: every read fails with a message or succeeds; the animation steps
// over whatever tables parse.

#include "player_animation/machine.h"
#include "player_animation/tables.h"
#include "player_assets/assets.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    using namespace quillon;
    constexpr std::uint64_t FROM = player_animation::ANIMATION_TABLE;
    constexpr std::uint64_t TO = player_assets::DMA_LAST + 10;
    // One image for every run: only the input's stretch changes.
    static rom::RomImage rom = [] {
        rom::RomImage image(0x44000, 0);
        // Mapping offsets past the table: every mapping one 1 x 1 piece of tile 1.
        std::uint8_t const mapping[] = { 0, 0, 0, 0, 0, 0, 0, 1, 0, 1 };
        std::copy_n(mapping, sizeof mapping, image.begin() + 0x43222 + 0x800);
        for (std::uint64_t m = 0; m < 960; ++m)
            image[0x43222 + 2 * m] = 0x08, image[0x43222 + 2 * m + 1] = 0;
        return image;
    }();
    static rom::RomImage const pristine = rom;
    std::copy(pristine.begin() + FROM, pristine.begin() + TO, rom.begin() + FROM);
    std::copy_n(data, std::min<std::size_t>(size, TO - FROM), rom.begin() + FROM);

    auto tables = player_animation::parse_player_animations(rom);
    if (!tables && tables.error().empty())
        __builtin_trap();
    if (tables) {
        player_animation::PlayerAnimation a;
        player_animation::AnimInput in;
        for (std::size_t i = 0; i < size && i < 64; ++i) {
            in.on_ground = data[i] & 1;
            in.vy = (data[i] & 2) ? -256 : 256;
            in.dir = (data[i] & 4) ? 1 : 0;
            in.attack_result = data[i] % 3;
            in.forced_transition = (data[i] >> 4) < 3 ? data[i] >> 4 : 255;
            player_animation::tick(*tables, a, in);
            if (player_animation::id(a.anim) >= 76 || a.frame > 201)
                __builtin_trap();
        }
    }
    // Allocating and freeing video memory each run would take most of the time.
    static player_assets::PlayerVram vram;
    std::fill(vram.bytes.begin(), vram.bytes.end(), 0);
    std::fill(vram.known.begin(), vram.known.end(), 0);
    for (std::uint64_t n = 0; n < 202; ++n) {
        std::vector<player_assets::Range> touched;
        auto list = player_assets::read_player_dma_list(rom, n);
        if (!list) {
            if (list.error().empty())
                __builtin_trap();
            continue;
        }
        auto applied = player_assets::apply_player_dma(rom, list->transfers, vram, touched);
        if (!applied && applied.error().empty())
            __builtin_trap();
        auto built = player_assets::build_player_frame(rom, n, static_cast<std::uint16_t>(n), vram);
        if (!built && built.error().empty())
            __builtin_trap();
    }
    return 0;
}
