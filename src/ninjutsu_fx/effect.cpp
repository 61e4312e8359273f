/*
 * Drives a ninjutsu effect tick by tick. The first tick loads tables, art, the sine table and a
 * snapshot of the palettes. Every tick may then run keyframe actions keyed on the animation
 * position: spawning objects, editing the palettes, setting the screen shake. It then updates
 * objects and sparks. Palette edits go to a working copy made from the snapshot on the first
 * write. That copy persists, so edits build up across ticks.
 */
#include "ninjutsu_fx/effect.h"

#include "front_vdp/front_screen.h"
#include "rom/reader.h"

#include <algorithm>
#include <initializer_list>
#include <span>

namespace quillon::ninjutsu_fx {
namespace {

constexpr std::uint64_t SHAKE_VALUES = 0x20802;
constexpr std::uint64_t RISER_RECORDS = 0x25918; // four records of 4 words, 8 bytes apart
constexpr std::uint64_t FLAME_RECORDS = 0x25C60; // eight of 3 words, 8 bytes apart
constexpr std::uint64_t FADE_TARGETS = 0x24932;
constexpr std::uint64_t PIECE_RECORDS = 0x25820; // six of 6 words, 16 bytes apart
constexpr std::uint64_t FLAME_FRAMES = 0x25CA0;  // four pairs
constexpr std::uint64_t SPARK_MAPPINGS = 0x26C50;
constexpr std::uint64_t COLOURS_A = 0x2496A;
constexpr std::uint64_t COLOURS_B = 0x24978;

constexpr std::uint16_t FLASH_WHITE = 0x0EEE;

// N signed words, 2 bytes apart; the first failed read fails the whole call.
template <std::size_t N>
Result<std::array<std::int32_t, N>> signed_words(rom::RomBytes rom, std::uint64_t at)
{
    std::array<std::int32_t, N> out {};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = TRY(rom::read_signed_word(rom, at + 2 * i));
    return out;
}

// targets must hold at least as many words as words.
void step_toward(std::span<std::uint16_t> words, std::span<std::uint16_t const> targets)
{
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = front_vdp::step_colour_toward(words[i], targets[i]);
}

// The red nibble brightens by two until it is 14 or more.
std::uint16_t red_step(std::uint16_t word) { return (word & 0xF) < 14 ? static_cast<std::uint16_t>(word + 2) : word; }

} // namespace

// Any single failed read fails the whole set; load then substitutes all zeros.
Result<EffectTables> read_effect_tables(rom::RomBytes rom)
{
    EffectTables t;
    auto shake = TRY(signed_words<32>(rom, SHAKE_VALUES));
    std::transform(shake.begin(), shake.end(), t.shake.begin(), [](std::int32_t w) { return std::int16_t(w); });
    // Record strides exceed their sizes for flames (3 words in 8 bytes) and pieces (6 words in 16
    // bytes), so the trailing words are skipped.
    for (std::size_t k = 0; k < t.risers.size(); ++k) {
        auto w = TRY(signed_words<4>(rom, RISER_RECORDS + 8 * k));
        t.risers[k] = { w[0], w[1], w[2], w[3] };
    }
    for (std::size_t k = 0; k < t.flames.size(); ++k) {
        auto w = TRY(signed_words<3>(rom, FLAME_RECORDS + 8 * k));
        t.flames[k] = { w[0], w[1], w[2] };
    }
    t.fade_targets = TRY(rom::read_words<8>(rom, FADE_TARGETS));
    for (std::size_t k = 0; k < t.pieces.size(); ++k) {
        auto w = TRY(signed_words<6>(rom, PIECE_RECORDS + 16 * k));
        t.pieces[k] = { w[0], w[1], w[2], w[3], w[4], w[5] };
    }
    for (std::size_t k = 0; k < t.flame_frames.size(); ++k) {
        auto w = TRY(signed_words<2>(rom, FLAME_FRAMES + 4 * k));
        t.flame_frames[k] = { w[0], w[1] };
    }
    t.spark_mappings = TRY(rom::read_words<4>(rom, SPARK_MAPPINGS));
    t.colours_a = TRY(rom::read_words<7>(rom, COLOURS_A));
    t.colours_b = TRY(rom::read_words<7>(rom, COLOURS_B));
    return t;
}

NinjutsuFx NinjutsuFx::make(NinjutsuKind kind)
{
    NinjutsuFx fx;
    fx.kind = static_cast<std::uint8_t>(kind);
    return fx;
}

void NinjutsuFx::load(rom::RomBytes rom, NinjutsuKind kind, CramLines const& cram)
{
    // Set before reading, so a load that fails is not retried on each tick.
    loaded = true;
    // Nothing here fails the effect: what cannot be read stays zero or absent.
    tables = read_effect_tables(rom).value_or(EffectTables {});
    start_palettes = cram;
    if (auto loaded_art = load_ninjutsu_art(rom, kind))
        art = std::move(*loaded_art);
    // The sine table stays absent unless the ROM gives at least SINE_TABLE_WORDS words.
    if (auto words = rom::read_sine_table(rom); words && words->size() >= rom::SINE_TABLE_WORDS) {
        sine.emplace(rom::SINE_TABLE_WORDS);
        std::transform(words->begin(), words->begin() + rom::SINE_TABLE_WORDS, sine->begin(),
                       [](std::uint16_t w) { return std::int16_t(w); });
    }
    // The refusals bound both lists; reserving here keeps the ticks free of allocation.
    objects.reserve(2 * MAX_ACTIVE_OBJECTS);
    sparks.reserve(MAX_SPARKS);
}

void NinjutsuFx::tick(rom::RomBytes rom, NinjutsuKind kind, RunKeyframes run, std::uint16_t anim_pos,
                      EffectPosition const& position, CramLines const& cram)
{
    if (!loaded)
        load(rom, kind, cram);
    ticks = static_cast<std::uint16_t>(ticks + 1);
    // Keyframes run before the updates, so objects spawned this tick are also updated this tick.
    if (run == RunKeyframes::Yes)
        run_keyframes(kind, anim_pos, position.facing);
    update_objects(rom, position);
    update_sparks();
}

CramLines& NinjutsuFx::take_palettes()
{
    // The copy is taken only once; later calls return the same edited buffer.
    if (!palettes_taken) {
        palettes_taken = true;
        working = start_palettes;
    }
    return working;
}

void NinjutsuFx::run_keyframes(NinjutsuKind kind, std::uint16_t t, std::uint8_t facing)
{
    // Stops at the first refused spawn, so later subs in the list are not spawned, and reports
    // false.
    auto spawn_all = [&](std::uint8_t program, std::initializer_list<std::int32_t> subs) {
        for (std::int32_t sub : subs)
            if (!spawn(program, sub, facing))
                return false;
        return true;
    };
    auto line0 = [](CramLines& lines, std::size_t first, std::size_t n) { return std::span(lines).subspan(first, n); };
    auto start0 = [this](std::size_t first, std::size_t n) {
        return std::span<std::uint16_t const>(start_palettes).subspan(first, n);
    };

    switch (kind) {
    case NinjutsuKind::Kind0:
        // For any position with high byte 5, bits 5 to 7 choose the sub: t = 0x540 gives 0x40 * 4
        // = 256.
        if ((t & 0xFF00) == 0x500)
            spawn(0, (t & 0xE0) * 4, facing);
        // A full white flash at 0x900, then one step back toward the snapshot on each tick up to
        // 0xAFF.
        if (t == 0x900)
            take_palettes().fill(FLASH_WHITE);
        else if (t > 0x900 && t < 0xB00)
            step_toward(take_palettes(), start_palettes);
        // The ttl goes on the last object in the list, and only when the spawn was accepted.
        if (t == 0xD00 && spawn(1, 0, facing))
            objects.back().ttl = 80;
        break;
    case NinjutsuKind::Kind1:
        // Entries 1 to 8 fade toward fade_targets from 0x900 and back from 0xE00. At 0xD20 alone,
        // entries 16 to 63 take one step toward the snapshot.
        if (t >= 0x900 && t < 0xB00)
            step_toward(line0(take_palettes(), 1, 8), tables.fade_targets);
        if (t >= 0xE00 && t < 0x1000)
            step_toward(line0(take_palettes(), 1, 8), start0(1, 8));
        if (t == 0xD20)
            step_toward(line0(take_palettes(), 16, 48), start0(16, 48));
        if (t == 0xD00)
            spawn_all(6, { 3, 2, 1, 0 });
        // This runs after the fade step at the same position. A red nibble of 6 in entries 18 to
        // 31 goes 8, 10, 12, 14; 13 goes to 15 and stops.
        if (t == 0x900) {
            // Lines 2 and 3 once, the rest of line 1 four times: a red glow.
            CramLines& w = take_palettes();
            for (std::size_t i = 32; i < 64; ++i)
                w[i] = red_step(w[i]);
            for (std::size_t i = 18; i < 32; ++i)
                for (int n = 0; n < 4; ++n)
                    w[i] = red_step(w[i]);
        }
        break;
    case NinjutsuKind::Kind2:
        if (t == 0x900)
            spawn_all(2, { 3, 2, 1, 0 });
        break;
    case NinjutsuKind::Kind3: {
        // These copies replace entries 1 to 7 outright; at 0x2700 the snapshot's entries 1 to 7
        // are put back.
        if (t == 0xE00 || t == 0x2500)
            std::copy(tables.colours_a.begin(), tables.colours_a.end(), take_palettes().begin() + 1);
        if (t == 0x1000)
            std::copy(tables.colours_b.begin(), tables.colours_b.end(), take_palettes().begin() + 1);
        if (t == 0x2700)
            std::copy_n(start_palettes.begin() + 1, 7, take_palettes().begin() + 1);
        // Program 5 spawns only if all six program 3 spawns were accepted.
        if (t == 0x1400 && spawn_all(3, { 5, 4, 3, 2, 1, 0 }))
            spawn_all(5, { 7, 6, 5, 4, 3, 2, 1, 0 });
        // The shake takes a new value on the first half of every 64 positions.
        std::uint16_t d = static_cast<std::uint16_t>(t - 0x1420);
        if (d < 0x7E0 && (d & 0x20) == 0)
            shake = -std::int32_t { tables.shake[d >> 6] };
        break;
    }
    }
}

} // namespace quillon::ninjutsu_fx
