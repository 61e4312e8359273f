/*
 * Advances the stage's per-tick effects: tile animation patches copied into the scene's tile
 * image, and a palette routine over the 64 CRAM words. tick_effects advances the scroll counters,
 * arms the palette effect from their result, then calls step_effects. step_effects works out the
 * camera x both effects key on and steps the tile animation. It then flattens the four CRAM lines
 * into one array, runs the colour cycles and the routine the effect names, writes the words back
 * and rebuilds the palettes. Counters in the effect state carry across calls, and a lightning
 * flash may queue a sound command.
 */
#include "scene/effects.h"

#include "render/fade.h"
#include "rom/reader.h"
#include "scene/scene.h"

#include <algorithm>

namespace quillon::scene {

// Counts down as x grows: x - 1 shifted right by two, low three bits, taken from 7. x = 1 gives 7,
// x = 5 gives 6, and x = 0 wraps to -1 and gives 0.
std::uint64_t camera_frame(std::int32_t x)
{
    std::uint32_t const v = std::uint32_t(x) - 1u;
    // Arithmetic shift of the 32-bit value.
    std::int32_t const shifted = std::int32_t(v) >> 2;
    return 7u - (std::uint32_t(shifted) & 7u);
}

static void copy_patch(stage::AnimPatch const& patch, std::span<stage::TileBytes> tiles)
{
    // A patch that starts past the image, or would run off its end, is skipped whole; comparing
    // against the room left avoids overflow in dest_tile + size.
    if (patch.dest_tile > tiles.size() || patch.tiles.size() > tiles.size() - patch.dest_tile)
        return;
    std::copy(patch.tiles.begin(), patch.tiles.end(), tiles.begin() + std::ptrdiff_t(patch.dest_tile));
}

static void apply_entries(std::span<stage::AnimEntry const> entries, std::uint64_t e, std::uint64_t frame_of_camera,
                          std::span<stage::TileBytes> tiles)
{
    for (auto const& entry : entries) {
        // Entries before their start tick, or with no patches, leave the tiles alone.
        if (e < entry.start || entry.patches.empty())
            continue;
        std::uint64_t frame = frame_of_camera;
        // Tick-driven entries hold first_frame until first_tick, then advance one frame per
        // period, with 0 taken as 1. For example, first_frame 0, first_tick 10 and period 4 give
        // frame 2 at e = 18, and the frame wraps over the patch count.
        if (entry.mode != stage::ANIM_CAMERA_FRAME) {
            std::uint64_t const period = std::max<std::uint64_t>(entry.period, 1);
            frame = entry.first_frame + (e < entry.first_tick ? 0 : (e - entry.first_tick) / period);
        }
        copy_patch(entry.patches[frame % entry.patches.size()], tiles);
    }
}

void step_tile_animation(stage::TileAnimation& animation, bool camera_trigger, std::int32_t x,
                         std::span<stage::TileBytes> tiles)
{
    animation.steps += 1;
    std::uint64_t const t = animation.steps;
    std::uint64_t const frame = camera_frame(x);
    // Once triggered, the triggered entries run on their own tick count and the ordinary entries
    // stop; nothing here clears the trigger.
    if (animation.triggered) {
        animation.trigger_ticks += 1;
        apply_entries(animation.triggered_entries, animation.trigger_ticks, frame, tiles);
    } else if (camera_trigger && !animation.triggered_entries.empty()) {
        animation.triggered = true;
        animation.trigger_ticks = 0;
        apply_entries(animation.triggered_entries, 0, frame, tiles);
    } else {
        // At the step numbered initial_copy every patch of every entry is laid down once, before
        // the due patches apply.
        if (animation.initial_copy == t) {
            // Last to first, so that the first patch of a shared destination remains.
            for (auto const& entry : animation.entries)
                for (auto patch = entry.patches.rbegin(); patch != entry.patches.rend(); ++patch)
                    copy_patch(*patch, tiles);
        }
        apply_entries(animation.entries, t, frame, tiles);
    }
}

namespace {

// Reads of the copied tables by ROM address; outside the copy reads 0.
struct Tables {
    std::span<std::uint8_t const> bytes;

    // An address below the copy wraps far past its end.
    static std::uint64_t at(std::uint32_t address) { return std::uint64_t { address } - stage::PALETTE_TABLES; }
    std::uint8_t byte(std::uint32_t address) const { return rom::byte_or_zero(bytes, at(address)); }
    std::uint16_t word(std::uint32_t address) const { return rom::word_or_zero(bytes, at(address)); }
    // Writes count consecutive words from address into cram from first; every caller here keeps
    // first + count within 64.
    void words(std::array<std::uint16_t, 64>& cram, std::size_t first, std::size_t count, std::uint32_t address) const
    {
        for (std::size_t k = 0; k < count; ++k)
            cram[first + k] = word(address + std::uint32_t(2 * k));
    }
};

void rotate(std::array<std::uint16_t, 64>& cram, std::size_t first, std::size_t end, bool reverse)
{
    // An empty or out-of-range span is left as it is. Forward rotation moves the first word to the
    // end (a, b, c becomes b, c, a), and reverse moves the last to the front (c, a, b).
    if (first >= end || end > cram.size())
        return;
    if (reverse)
        std::rotate(cram.begin() + std::ptrdiff_t(first), cram.begin() + std::ptrdiff_t(end) - 1,
                    cram.begin() + std::ptrdiff_t(end));
    else
        std::rotate(cram.begin() + std::ptrdiff_t(first), cram.begin() + std::ptrdiff_t(first) + 1,
                    cram.begin() + std::ptrdiff_t(end));
}

// The camera's palette for line 2, then the flash table the 1-1 event starts.
std::optional<std::uint8_t> step_camera_palette(stage::PaletteEffect& effect, std::array<std::uint16_t, 64>& cram,
                                                Tables const& tables, PaletteStepInputs const& inputs)
{
    std::int64_t const f = std::int64_t(inputs.x) - 4096;
    if (!effect.camera_palette_off && f >= 0)
        tables.words(cram, 32, 16, 0x0A86 + 32 * std::uint32_t(std::min<std::int64_t>(f >> 4, 7)));
    // Flash 1 runs the flash table: counter bits 3..6 pick an 8-byte entry, which changes every 8
    // steps, and a top bit in its first byte ends the flash. Values above 1 count down first, so
    // tick_effects' 4 reaches the table three steps after the arming one.
    if (effect.flash == 1) {
        effect.counter = std::uint16_t(effect.counter + 1);
        std::uint32_t const k = effect.counter & 0x78;
        if (tables.byte(0x0B86 + k) & 0x80)
            effect.flash = 0;
        else
            tables.words(cram, 43, 4, 0x0B86 + k);
    } else if (effect.flash > 1) {
        effect.flash = std::uint16_t(effect.flash - 1);
    }
    return std::nullopt;
}

// Cycling words every fourth step, then the lightning: after 300 quiet steps a flash sequence whose new
// flags sound the thunder.
std::optional<std::uint8_t> step_lightning(stage::PaletteEffect& effect, std::array<std::uint16_t, 64>& cram,
                                           Tables const& tables, PaletteStepInputs const& inputs, std::uint32_t t)
{
    // Every fourth step, 45 and 46 read opposite halves of an 8-byte table that changes every 8
    // steps, scaled up by four bits. 47 steps through 16 words, and 60 and 61 take a word pair
    // picked by bits 2..4 of t.
    if ((t & 3) == 0) {
        std::uint32_t const n = (t >> 3) & 7;
        cram[45] = std::uint16_t(tables.byte(0x0D12 + n) << 4);
        cram[46] = std::uint16_t(tables.byte(0x0D12 + (n ^ 4)) << 4);
        cram[47] = tables.word(0x0D1A + 2 * ((t >> 2) & 15));
        cram[60] = tables.word(0x0CF2 + (t & 0x1C));
        cram[61] = tables.word(0x0CF4 + (t & 0x1C));
    }
    // No lightning in part 0, while paused, or once finished; the cycling above still runs.
    if (inputs.part == 0 || inputs.paused || effect.finished)
        return std::nullopt;
    // Quiet steps count every step, not every fourth; at 300 the flash starts with the counter at
    // 0.
    if (effect.flash == 0) {
        effect.counter = std::uint16_t(effect.counter + 1);
        if (effect.counter >= 300) {
            effect.counter = 0;
            effect.flash = 1;
            effect.flash_flags = 0;
        }
        return std::nullopt;
    }
    // Each flash step adds 256, so the low nibble of the high byte counts flash steps and picks
    // the entry: a row index for 52..59 and a flag byte. The first step uses k = 1, and when k
    // wraps to 0 after 16 steps the sequence ends, except in part 1.
    if (effect.flash == 1 && (t & 3) == 0) {
        effect.counter = std::uint16_t(effect.counter + 256);
        std::uint32_t const k = (effect.counter >> 8) & 15;
        std::uint32_t const i = tables.byte(0x0CD2 + k);
        std::uint8_t const flags = tables.byte(0x0CE2 + k);
        tables.words(cram, 52, 8, 0x0C82 + 16 * i);
        if (inputs.part != 1 && k == 0)
            effect.finished = 1;
        // The sound is returned only when a flag bit appears that the previous step lacked.
        bool const fresh = (flags & ~effect.flash_flags) != 0;
        effect.flash_flags = flags;
        if (fresh)
            return effect.sound;
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint8_t> step_palette_effect(stage::PaletteEffect& effect, std::array<std::uint16_t, 64>& cram,
                                                PaletteStepInputs const& inputs)
{
    // The step counter is 8 bits and wraps, so t runs 1..255 then 0, and every mask test repeats
    // within 256 steps.
    effect.step = std::uint8_t(effect.step + 1);
    std::uint32_t const t = effect.step;
    // A cycle rotates its range by one whenever the step's bits under its mask are clear; mask 3
    // rotates every fourth step.
    for (auto const& cycle : effect.cycles)
        if ((t & cycle.mask) == 0)
            rotate(cram, cycle.first, cycle.end, cycle.reverse != 0);
    Tables const tables { effect.tables };
    // The rest depends on the effect's routine number; an unknown one does only the cycles.
    switch (effect.routine) {
    case 0x0BC8: return step_camera_palette(effect, cram, tables, inputs);
    case 0x0D38: return step_lightning(effect, cram, tables, inputs, t);
    case 0x0FA6: {
        // Four groups 10 bytes apart, one per step, give four words to 39..42 and the next word to
        // 43. An index read every 8 steps then picks 5 words for 34..38 and 7 for 50..56.
        std::uint32_t const g = t & 3;
        tables.words(cram, 39, 4, 0x0E9E + 10 * g);
        cram[43] = tables.word(0x0EA6 + 10 * g);
        std::uint32_t const i = tables.byte(0x0F86 + ((t >> 3) & 15));
        tables.words(cram, 34, 5, 0x0EC6 + 10 * i);
        tables.words(cram, 50, 7, 0x0F16 + 14 * i);
        return std::nullopt;
    }
    case 0x1036:
        // Every 32 steps, k is 0, 2, 4 or 6, a byte offset into two four-word tables; t = 64 gives
        // k = 4.
        if ((t & 0x1F) == 0) {
            std::uint32_t const k = (t >> 4) & 6;
            cram[56] = tables.word(0x1026 + k);
            cram[57] = tables.word(0x102E + k);
        }
        return std::nullopt;
    // (t >> 2) & 0x1E is twice (t >> 3) & 15, so this picks one of 16 words and changes every 8
    // steps.
    case 0x10A2: cram[47] = tables.word(0x1082 + ((t >> 2) & 0x1E)); return std::nullopt;
    case 0x1120: {
        std::uint8_t const b = tables.byte(0x1110 + ((t >> 2) & 15));
        // The table byte serves as the colour word directly, with 45 taking half of it.
        cram[44] = b;
        cram[45] = std::uint16_t(b >> 1);
        return std::nullopt;
    }
    case 0x114C: {
        // Two index tables, 64 and 16 bytes long, pick words from one colour table for 62 and 63.
        std::uint32_t const i = tables.byte(0x1190 + (t & 63));
        std::uint32_t const j = tables.byte(0x11D0 + (t & 15));
        cram[62] = tables.word(0x1180 + 2 * i);
        cram[63] = tables.word(0x1180 + 2 * j);
        return std::nullopt;
    }
    case 0x11E0: {
        std::uint32_t const n = t & 15;
        cram[59] = tables.byte(0x1110 + n);
        // d reads the same 16-byte table ten places ahead, wrapping within it; an even d also
        // rotates 61..63.
        std::uint8_t const d = tables.byte(0x1110 + ((n + 10) % 16));
        cram[60] = d;
        if ((d & 1) == 0)
            rotate(cram, 61, 64, false);
        return std::nullopt;
    }
    case 0x12B0:
        // Only under mode 7: every 8 counts, colours 34..41 move one fade step toward an 8-word
        // row that changes every 256 counts.
        if (inputs.mode == 7) {
            effect.counter = std::uint16_t(effect.counter + 1);
            if ((effect.counter & 7) == 0) {
                std::uint32_t const r = (effect.counter >> 8) & 7;
                for (std::size_t k = 0; k < 8; ++k)
                    cram[34 + k] = render::fade_step(cram[34 + k], tables.word(0x1230 + 16 * r + std::uint32_t(2 * k)));
            }
        }
        return std::nullopt;
    default: return std::nullopt;
    }
}

void StageScene::step_effects(bool reload, bool paused)
{
    auto const& stage = assets.data.stage;
    // This is the camera x both effects key on: in round 1 substage 1 the parts are 2048 pixels
    // apart, elsewhere scroll_x_offset is added. Both sums wrap in 32 bits.
    std::int32_t const x = stage.round == 1 && stage.substage == 1
        ? std::int32_t(std::uint32_t(stage.part) * 2048u + std::uint32_t(scroll.camera_x))
        : std::int32_t(std::uint32_t(scroll.scroll_x_offset) + std::uint32_t(scroll.camera_x));
    auto& animation = assets.effects.tile_animation;
    // Tile animation runs only under the vegetation switch; its camera trigger is the event having
    // run two ticks.
    if (effects[EFFECT_VEGETATION] && animation)
        step_tile_animation(*animation, scroll.event_ticks.value_or(0) >= 2, x, assets.tiles);
    // With the palette switch off, the palette effect's counters don't advance.
    if (!effects[EFFECT_PALETTE])
        return;
    if (reload)
        if (auto palette = assets.event_palette())
            assets.cram[2] = *palette;
    // The routines index one flat array of four 16-word lines, so the lines are copied in here and
    // back out after.
    std::array<std::uint16_t, 64> words {};
    for (std::size_t line = 0; line < 4; ++line)
        std::copy(assets.cram[line].begin(), assets.cram[line].end(), words.begin() + 16 * line);
    PaletteStepInputs inputs;
    inputs.part = stage.part;
    inputs.x = x;
    // An active override's kind stands in for the mode held in bits 8..10 of the runtime flags.
    inputs.mode = scroll.scroll_override.active ? scroll.scroll_override.kind
                                                : std::uint8_t((assets.data.runtime_flags >> 8) & 7);
    inputs.paused = paused;
    if (auto sound = step_palette_effect(assets.effects.palette_effect, words, inputs))
        sound_queue.push_back(*sound);
    for (std::size_t line = 0; line < 4; ++line)
        std::copy(words.begin() + 16 * line, words.begin() + 16 * (line + 1), assets.cram[line].begin());
    palettes = render::cram_palettes(std::span<std::uint16_t const, 64>(words));
}

void StageScene::tick_effects()
{
    auto const step = stage::tick_scroll_counters(scroll, assets.data.scroll_rule, assets.data.stage,
                                                  assets.effects.sine, assets.effects.event_background.has_value());
    // A started event turns the camera palette off and clears the lightning flags, and a reload
    // arms the flash at 4.
    if (step.started) {
        assets.effects.palette_effect.camera_palette_off = 1;
        assets.effects.palette_effect.flash_flags = 0;
    }
    if (step.reload)
        assets.effects.palette_effect.flash = 4;
    step_effects(step.reload, false);
}

} // namespace quillon::scene
