/*
 * Parses the player's animation sequences, the ceiling-movement and hang-stop tables and a head
 * offset per frame from the ROM into one PlayerTables value. player_tables runs this parse at most
 * once per process behind a once_flag and keeps either the tables or the failure.
 * loaded_player_tables then hands the kept tables to per-tick code and aborts when no successful
 * load happened first.
 */
#include "player_animation/tables.h"

#include "rom/reader.h"

#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>

namespace quillon::player_animation {

namespace {

// The accepted range for each animation's word offset, counted from ANIMATION_TABLE.
constexpr std::uint16_t OFFSET_MIN = 152, OFFSET_MAX = 1255;
constexpr std::uint8_t LAST_FRAME_ID = 201;
constexpr std::uint64_t MAPPING_TABLE = 0x43222;

} // namespace

Result<PlayerTables> parse_player_animations(rom::RomBytes rom)
{
    PlayerTables tables;
    tables.animations.reserve(ANIMATION_COUNT);
    for (std::uint64_t n = 0; n < ANIMATION_COUNT; ++n) {
        // Each animation's data is a speed byte followed by frame ids and ended by 255.
        std::uint16_t offset = TRY(rom::read_word(rom, ANIMATION_TABLE + 2 * n));
        if (offset < OFFSET_MIN || offset > OFFSET_MAX)
            return fail("player animation pointer outside sequence area");
        std::uint64_t start = ANIMATION_TABLE + offset;
        std::uint64_t p = start + 1;
        for (;; ++p) {
            // The scan must reach its 255 before the frame descriptors begin.
            if (p >= FRAME_DESCRIPTORS)
                return fail("empty or unterminated player animation");
            std::uint8_t id = TRY(rom::read_byte(rom, p));
            if (id == 255)
                break;
            if (id > LAST_FRAME_ID)
                return fail("invalid player animation frame");
        }
        // A 255 directly after the speed byte means an animation with no frames.
        if (p == start + 1)
            return fail("empty or unterminated player animation");
        std::shared_ptr<std::vector<std::uint8_t> const> frames;
        // Animations with the same start share one frame vector instead of copying the bytes.
        for (auto const& made : tables.animations) {
            if (made.start == start)
                frames = made.frames;
        }
        if (!frames)
            frames = std::make_shared<std::vector<std::uint8_t> const>(
                rom.begin() + static_cast<std::ptrdiff_t>(start + 1), rom.begin() + static_cast<std::ptrdiff_t>(p));
        std::uint8_t speed = TRY(rom::read_byte(rom, start));
        tables.animations.push_back({ frames, n, start, p + 1, speed });
    }
    for (std::uint64_t i = 0; i < 8; ++i)
        tables.ceiling_moves[i] = TRY(rom::read_signed_word(rom, CEILING_MOVES + 2 * i));
    // The hang-stop bytes are indexed directly rather than through the reader, so the size is
    // checked here first.
    if (rom.size() < HANG_STOP_FRAMES + 8)
        return fail("truncated ceiling movement table");
    for (std::uint64_t i = 0; i < 8; ++i)
        tables.hang_stop_frames[i] = rom[HANG_STOP_FRAMES + i];
    // The first word of each 4-byte frame descriptor is a mapping index. The head offset is the
    // mapping's signed byte at +1 minus its byte at +3; for example -16 and 8 give -24.
    for (std::uint64_t f = 0; f < FRAME_COUNT; ++f) {
        std::uint16_t m = TRY(rom::read_word(rom, FRAME_DESCRIPTORS + 4 * f));
        std::uint16_t offset = TRY(rom::read_word(rom, MAPPING_TABLE + 2 * std::uint64_t { m }));
        std::int32_t y = TRY(rom::read_signed_byte(rom, MAPPING_TABLE + offset + 1));
        std::int32_t h = TRY(rom::read_byte(rom, MAPPING_TABLE + offset + 3));
        tables.head_offsets[f] = y - h;
    }
    return tables;
}

namespace {

// outcome stays empty until the once_flag has run, which lets loaded_player_tables tell "never
// loaded" from "load failed".
struct Shared {
    std::once_flag once;
    std::optional<Result<std::shared_ptr<PlayerTables const>>> outcome;
};

Shared& shared()
{
    static Shared instance;
    return instance;
}

[[noreturn]] void stop(char const* message)
{
    std::fprintf(stderr, "%s\n", message);
    std::abort();
}

} // namespace

Result<std::shared_ptr<PlayerTables const>> player_tables(rom::RomBytes rom)
{
    auto& s = shared();
    // Only the first call's bytes are parsed; later calls get the kept outcome even for other
    // bytes, and a failure is never retried.
    std::call_once(s.once, [&] {
        auto parsed = parse_player_animations(rom);
        if (parsed)
            s.outcome = std::shared_ptr<PlayerTables const>(std::make_shared<PlayerTables>(std::move(*parsed)));
        else
            s.outcome = Result<std::shared_ptr<PlayerTables const>>(fail(parsed.error()));
    });
    return *s.outcome;
}

PlayerTables const& loaded_player_tables()
{
    auto& s = shared();
    // Aborts when no load has run, and also when the load that ran failed.
    if (!s.outcome)
        stop("load PlayerAssets before player tables");
    if (!*s.outcome)
        stop("validated player tables");
    // Three dereferences: through the optional, the Result and the shared pointer.
    return ***s.outcome;
}

} // namespace quillon::player_animation
