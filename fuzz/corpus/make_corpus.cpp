// Writes the fuzzers' seed inputs: a few small valid inputs per target, cut
// from the fixture cartridge or built with its encoders, so that every fuzz
// run starts from coverage. Run by scripts/fuzz-corpus.sh; the output is
// committed under fuzz/corpus/<target>/.
#include "devtools/save_file.h"
#include "fixture/default_fixture.h"
#include "fixture/lz_encode.h"
#include "fixture/sound_data.h"
#include "player_animation/tables.h"
#include "player_assets/assets.h"
#include "profile/data.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "settings/settings.h"
#include "text/font.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace quillon;
using quillon::rom::RomImage;
namespace fs = std::filesystem;

namespace {

using Bytes = std::vector<std::uint8_t>;

// This is set once by main from its argument before any seed call, and every seed path is relative
// to it.
fs::path g_root;

// Writes one seed to g_root/target/name, creating the folder first; trunc makes a rerun overwrite
// an existing seed of the same name.
void seed(std::string_view target, std::string_view name, Bytes const& bytes)
{
    fs::path folder = g_root / target;
    fs::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The length comes from the view, so embedded NUL bytes are kept, such as those the command-line
// seeds use as separators.
void seed(std::string_view target, std::string_view name, std::string_view text)
{
    seed(target, name, Bytes(text.begin(), text.end()));
}

// Copies bytes at through at + length - 1 of the image; the range must lie inside the image.
Bytes slice(RomImage const& rom, std::uint64_t at, std::size_t length)
{
    return Bytes(rom.begin() + static_cast<std::ptrdiff_t>(at), rom.begin() + static_cast<std::ptrdiff_t>(at + length));
}

// The left operand is taken by value and extended, so chains such as positions + packed leave both
// named operands unchanged.
Bytes operator+(Bytes a, Bytes const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// Tiles with runs and repeats, as art compresses.
Bytes tile_art(std::size_t tiles)
{
    // Each tile is 32 bytes. In every third tile the bytes repeat 0x00, 0x11, 0x22, 0x33; the
    // other tiles use (i * 7 / 5) & 0x77. For example, byte 32 gives 44 = 0x2C, masked to 0x24.
    Bytes art(tiles * 32);
    for (std::size_t i = 0; i < art.size(); ++i)
        art[i] = static_cast<std::uint8_t>((i / 32) % 3 == 0 ? 0x11 * (i % 4) : (i * 7 / 5) & 0x77);
    return art;
}

void command_line()
{
    // Joins the words with NUL bytes, which the command-line target splits on to rebuild the
    // argument list.
    auto arguments = [](std::initializer_list<std::string_view> words) {
        std::string joined;
        for (auto word : words) {
            // The separator goes only between words, so no trailing NUL adds an empty last
            // argument.
            if (!joined.empty())
                joined += '\0';
            joined += word;
        }
        return joined;
    };
    seed("fuzz_command_line", "headless-demo", arguments({ "--headless", "--demo", "--frames", "120" }));
    seed("fuzz_command_line", "assets-view",
         arguments({ "--assets", "--round", "2", "--substage", "1", "--part", "0", "--page", "3", "--palette", "1",
                     "--camera", "64,32" }));
    seed("fuzz_command_line", "play-widescreen", arguments({ "--play", "--widescreen", "--mute", "--rom", "a.bin" }));
    seed("fuzz_command_line", "sound-cue", arguments({ "--sound", "--sound-cue", "b0", "--stem", "fm" }));
}

void rom_targets(RomImage const& rom)
{
    // The header with its maker text; for whole images, the first byte picks
    // the CRC the image is forged to (US, EU, JP, none).
    Bytes header = slice(rom, 0, 0x200);
    seed("fuzz_identify_region", "header", header);
    static char const* const NAMES[] = { "forged-us", "forged-eu", "forged-jp", "unsupported" };
    // Only byte 0 of the header changes, to 0, 1, 2 or 3, and NAMES follows that same order.
    for (std::uint8_t pick = 0; pick < 4; ++pick) {
        Bytes whole = header;
        whole[0] = pick;
        seed("fuzz_rom_identity", NAMES[pick], whole);
    }

    seed("fuzz_rom_readers", "sprite-mappings", slice(rom, rom::SPRITE_MAPPING_TABLE, 0x800));

    Bytes art = tile_art(16);
    // Only modes 0 and 3 are seeded. A mode the encoder cannot pack returns no value, and no seed
    // is written for it.
    for (unsigned mode = 0; mode < 4; mode += 3) {
        if (auto packed = fixture::encode_flag_lz(art, mode))
            seed("fuzz_unpack_flag_lz", "tiles-mode-" + std::to_string(mode), Bytes { 1 } + *packed);
    }
    // The 24-character phrase repeated over 200 bytes gives the descriptor encoder repeats to
    // reference; the literals seed encodes the same text without references.
    Bytes text_like(200);
    for (std::size_t i = 0; i < text_like.size(); ++i)
        text_like[i] = static_cast<std::uint8_t>("NINJA MASTER OF SHADOWS "[i % 24]);
    seed("fuzz_unpack_descriptor_lz", "tiles", Bytes { 1 } + fixture::encode_descriptor_lz(art));
    seed("fuzz_unpack_descriptor_lz", "text-no-ops",
         Bytes { 1 } + fixture::encode_descriptor_lz(text_like, { .use_references = true, .no_op_every = 5 }));
    seed("fuzz_unpack_descriptor_lz", "literals",
         Bytes { 1 } + fixture::encode_descriptor_lz(text_like, { .use_references = false }));
}

void front_vdp()
{
    // Every loader's position is 32, where the structure starts.
    Bytes positions(32, 0);
    // Only odd bytes are set, so each even-aligned pair reads big-endian as 0x0020. For example,
    // bytes 0 and 1 are 0 and 32.
    for (std::size_t i = 0; i + 1 < 32; i += 2)
        positions[i + 1] = 32;
    positions[12] = 4; // 1-bpp font: tile count
    positions[13] = 1; //   and colour
    Bytes art = tile_art(8);
    if (auto packed = fixture::encode_flag_lz(art))
        seed("fuzz_front_vdp_loaders", "flag-lz-tiles", positions + *packed);
    seed("fuzz_front_vdp_loaders", "descriptor-lz-tiles", positions + fixture::encode_descriptor_lz(art));
    Bytes map { 0x00, 0x08, 0x00, 0x04 };
    for (std::uint8_t i = 0; i < 32; ++i)
        map.push_back(i);
    seed("fuzz_front_vdp_loaders", "byte-map", positions + map);
}

void player_data(RomImage const& rom)
{
    // This is the same stretch the player-data target copies its input over, so this seed replaces
    // that stretch byte for byte.
    std::uint64_t from = player_animation::ANIMATION_TABLE;
    std::uint64_t to = player_assets::DMA_LAST + 10;
    seed("fuzz_player_data", "fixture-player", slice(rom, from, to - from));
    // This seed covers only the first 0x200 bytes of the stretch; the target keeps its own image
    // bytes for the rest.
    seed("fuzz_player_data", "fixture-animations", slice(rom, from, 0x200));
}

void frame_programs()
{
    // Operation bytes (value % 16) with their operands.
    Bytes clear_and_rects { 0, 0, 10, 20, 30 };
    // The six rectangles differ only in their second and sixth bytes, i * 16 and i * 8. For
    // example, i = 2 gives 32 and 16.
    for (std::uint8_t i = 0; i < 6; ++i) {
        Bytes rect { 3, std::uint8_t(i * 16), 0, 0, 0, std::uint8_t(i * 8), 0, 0, 0, 40, 0, 0, 0, 24, 0, 0, 0, 200, 100,
                     50 };
        clear_and_rects = clear_and_rects + rect;
    }
    seed("fuzz_frame", "rects", clear_and_rects + Bytes { 15 });
    Bytes tiles { 2 };
    Bytes tile_op { 4 };
    // 0x12 * i wraps past 255 from i = 15 on: 0x12 * 15 = 0x10E is stored as 0x0E.
    for (int i = 0; i < 32; ++i)
        tile_op.push_back(static_cast<std::uint8_t>(0x12 * i));
    tile_op = tile_op + Bytes { 1, 0x20, 3, 16, 0, 24, 0, 0 };
    // The same tile operation appears twice, so the second copy follows an identical first one.
    seed("fuzz_frame", "tiles-fade", tiles + tile_op + tile_op + Bytes { 8, 1, 3, 7, 5, 0, 0, 0, 15 });
    seed("fuzz_frame", "wide",
         Bytes { 1, 9, 40, 0, 0, 0, 10, 12, 0, 0, 0, 13, 14, 1, 2, 3, 4, 5, 6, 7, 0, 0, 0, 9, 0, 0, 0, 15 });
}

void sound_track()
{
    // Twelve notes of octave 3 with lengths cycling 4, 5, 6, followed by a rest of 8.
    fixture::sound_data::TrackWriter notes;
    for (int i = 0; i < 12; ++i)
        notes.play(fixture::sound_data::note(3, i), static_cast<std::uint8_t>(4 + i % 3));
    notes.rest(8);
    seed("fuzz_sound_track", "scale", notes.data());
    fixture::sound_data::TrackWriter chords;
    chords.bytes({ 0xE0, 0xC0 })
        .play(fixture::sound_data::note(2, 0), 12)
        .play(fixture::sound_data::note(2, 4), 12)
        .bytes({ 0xE1, 0x02 });
    chords.play(fixture::sound_data::note(2, 7), 24).rest(6).bytes({ 0xF2 });
    seed("fuzz_sound_track", "commands", chords.data());
}

void stage_load()
{
    seed("fuzz_stage_load", "first-part", Bytes { 0 });
    seed("fuzz_stage_load", "second-substage", Bytes { 3 });
    seed("fuzz_stage_load", "boss-part", Bytes { 0xFE });
    // The first byte picks the part. The next four bytes are one change: a region choice, a
    // big-endian offset within the region, and a new value.
    seed("fuzz_stage_load", "one-change", Bytes { 1, 31, 0, 4, 0x80 });
}

void combat_load()
{
    // The part, then four bytes a changed byte, as for the stage loads.
    seed("fuzz_combat_load", "first-part", Bytes { 0 });
    seed("fuzz_combat_load", "another-part", Bytes { 2 });
    // Traced through FixtureMutation: region byte 0 picks REGIONS[0] at 0x12E9A, the offset (0 <<
    // 8 | 4) % 0x100 is 4, so byte 0x12E9E becomes 0x80.
    seed("fuzz_combat_load", "one-change", Bytes { 1, 0, 0, 4, 0x80 });
}

void stage_objects_load()
{
    // The parts, then four bytes a changed byte, as for the stage loads.
    seed("fuzz_stage_objects_load", "first-part", Bytes { 0 });
    // 0x13 is 19, reduced by the target modulo its part count.
    seed("fuzz_stage_objects_load", "another-part", Bytes { 0x13 });
    seed("fuzz_stage_objects_load", "one-change", Bytes { 1, 0, 0, 4, 0x80 });
}

void profile_files()
{
    profile::Data data;
    // A default-constructed Data gives the empty profile; the fields set below give a second seed.
    seed("fuzz_profile_reader", "empty", profile::write_profile(data));
    data.version = 1;
    data.next_run = 3;
    data.unlocked[2] = 1700000000;
    data.tainted.insert(1);
    data.completed_stages.insert("1-1");
    seed("fuzz_profile_reader", "played", profile::write_profile(data));
}

void save_files()
{
    // A save without a journal, and the empty journal on its own.
    devtools::SaveState state;
    state.name = "before the boss";
    state.tick = 3600;
    state.stage = { 1, 1, 0 };
    state.history = devtools::SaveHistory {};
    // If encoding fails, the save seed is skipped and the history seed is still written.
    if (auto bytes = devtools::encode_save(state, 0x5381506f))
        seed("fuzz_save_reader", "save", *bytes);
    Bytes history;
    devtools::write_history(devtools::SaveHistory {}, history);
    seed("fuzz_save_reader", "history", history);
}

void text_loaders(RomImage const& rom)
{
    struct Region {
        std::uint64_t at;
        std::size_t length;
    };
    // The target's regions, in its order.
    static constexpr Region REGIONS[] = { { 0x48E2, 128 }, { 0xA498, 18 }, { 0x42134, 6 },  { 0x5986, 64 },
                                          { 0x5B56, 64 },  { 0xECB6, 48 }, { 0x3A000, 96 }, { 0x3BFFA, 4096 } };
    // Three leading bytes, then the regions in the table's order, each copied straight from the
    // fixture.
    Bytes us { 0, 0, 0 };
    for (Region const& region : REGIONS)
        us = us + slice(rom, region.at, region.length);
    seed("fuzz_text", "fixture-regions", us);
    Bytes cut = us;
    cut[1] = 0x20; // the image cut at 256 KiB
    seed("fuzz_text", "fixture-regions-cut", cut);
}

void vdp_render()
{
    // Writes a 16-bit value low byte first; 0xC000, for example, becomes 0x00, 0xC0.
    auto word = [](Bytes& out, std::uint16_t value) {
        out.push_back(static_cast<std::uint8_t>(value));
        out.push_back(static_cast<std::uint8_t>(value >> 8));
    };
    // whole frame?, four lines, plane A and B bases, plane size, scrolls, modes, backdrop, fade, width.
    Bytes planes { 0, 0, 100, 180, 223 };
    word(planes, 0xC000);
    word(planes, 0xE000);
    word(planes, 64);
    word(planes, 32);
    word(planes, 0);
    word(planes, 8);
    // Five leading bytes plus six two-byte words fill indices 0 through 16, so these four bytes
    // sit at 17 through 20, the two indices changed below.
    planes = planes + Bytes { 0, 5, 0, 0 };
    seed("fuzz_vdp_render", "planes", planes);
    Bytes shadow = planes;
    shadow[17] = 1;  // shadow and highlight
    shadow[20] = 78; // widescreen
    seed("fuzz_vdp_render", "shadow-wide", shadow);
}

void settings_files()
{
    settings::Settings s;
    seed("fuzz_settings", "defaults", settings::serialize_settings(s));
    // The text has a UTF-8 byte-order mark, a comment line, a key before any section, a padded
    // mixed-case section name, +4, YES, empty list items, an empty section name and an
    // unterminated section header.
    seed("fuzz_settings", "edited",
         "\xEF\xBB\xBF# mine\nearly = 1\n[ Display ]\nScale = +4\nfullscreen = YES\nscanlines = 101\n[art]\npack = a=b "
         "# c\n"
         "[keyboard]\na = none\nc = D, , Space\n[gamepad]\nstart = NONE,\n[custom]\nk = v\n[]\nx = y\n[broken\n");
}

} // namespace

int main(int argc, char** argv)
{
    // A wrong argument count exits with status 2 before any file is written.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s CORPUS-FOLDER\n", argv[0]);
        return 2;
    }
    g_root = argv[1];
    // Each section writes only to its own target folders, so the calls below need only g_root to
    // be set first.
    RomImage const& rom = fixture::default_fixture();
    command_line();
    rom_targets(rom);
    front_vdp();
    player_data(rom);
    frame_programs();
    sound_track();
    stage_load();
    text_loaders(rom);
    vdp_render();
    settings_files();
    combat_load();
    stage_objects_load();
    profile_files();
    save_files();
    return 0;
}
