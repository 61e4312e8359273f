/*
 * Stages one tick of the boot screens and steps palette fades a nibble at a time. The fade
 * functions and whiten_line only change `palette` and set palette_dirty; commit copies sprites,
 * scroll and, when dirty, the palette into the Vdp, then advances frame_counter, which fade_gated
 * tests against fade_mask on the next step.
 */
#include "front_vdp/front_screen.h"

#include <algorithm>

namespace quillon::front_vdp {

namespace {

// Each of a colour word's three nibbles moves on its own; bits 12-15 end up 0.
template <typename Step>
uint16_t per_nibble(uint16_t word, Step step)
{
    unsigned result = 0;
    // Only shifts 0, 4 and 8 are visited; each answer is cut to four bits, so an answer of 16
    // wraps to 0, which fade_in_step relies on.
    for (unsigned shift = 0; shift < 12; shift += 4)
        result |= (step((word >> shift) & 0xFu, shift) & 0xFu) << shift;
    return static_cast<uint16_t>(result);
}

unsigned nibble(uint16_t word, unsigned shift) { return (word >> shift) & 0xFu; }

} // namespace

uint16_t step_colour_toward(uint16_t word, uint16_t target)
{
    // Example: word $0246 toward $0424 gives $0335, its nibbles going 6→5, 4→3 and 2→3.
    return per_nibble(word, [&](unsigned value, unsigned shift) {
        unsigned goal = nibble(target, shift);
        return value < goal ? value + 1 : value > goal ? value - 1 : value;
    });
}

FrontScreen::FrontScreen(uint16_t mask, uint16_t counter)
    : fade_mask(mask)
    , frame_counter(counter)
{
}

void FrontScreen::commit()
{
    vdp.sat = sprites;
    vdp.line_scroll.fill(vdp::LineScroll { hscroll_a, hscroll_b });
    vdp.vertical_scroll = { vscroll_a, vscroll_b };
    if (palette_dirty) {
        vdp.cram = palette;
        palette_dirty = false;
    }
    // With fade_mask 3, fade steps then run only while the counter is a multiple of 4.
    ++frame_counter;
}

void FrontScreen::fade_toward(unsigned first, std::span<uint16_t const> targets, unsigned count)
{
    palette_dirty = true;
    if (first >= palette.size())
        return;
    // Clamped to the palette's end and to the number of targets given.
    size_t n = std::min({ size_t { count }, palette.size() - first, targets.size() });
    for (size_t i = 0; i < n; ++i)
        palette[first + i] = step_colour_toward(palette[first + i], targets[i]);
}

bool FrontScreen::fade_in_step()
{
    // A gated tick counts as a fade still under way.
    if (fade_gated())
        return true;
    palette_dirty = true;
    bool differed = false;
    for (size_t i = 0; i < palette.size(); ++i) {
        uint16_t target = target_palette[i];
        // Every differing nibble climbs, wrapping $F to 0: a colour above its target goes round.
        palette[i] = per_nibble(palette[i], [&](unsigned value, unsigned shift) {
            if (value == nibble(target, shift))
                return value;
            differed = true;
            return value + 1;
        });
    }
    // True if anything differed before this step, so the step that reaches the target still
    // answers true; only the next one answers false.
    return differed;
}

bool FrontScreen::fade_out_step()
{
    if (fade_gated())
        return true;
    palette_dirty = true;
    bool lit = false;
    for (auto& word : palette) {
        // Measured before darkening and ignoring bits 12-15: true on the step that blacks out the
        // last colour.
        lit |= (word & 0x0FFFu) != 0;
        word = per_nibble(word, [](unsigned value, unsigned) { return value ? value - 1 : 0u; });
    }
    return lit;
}

bool FrontScreen::whiten_line(unsigned first)
{
    palette_dirty = true;
    bool changed = false;
    for (size_t i = first; i < std::min<size_t>(size_t { first } + 16, palette.size()); ++i) {
        uint16_t before = palette[i];
        palette[i] = per_nibble(before, [](unsigned value, unsigned) { return value < 15 ? value + 1 : value; });
        changed |= palette[i] != before;
    }
    return changed;
}

} // namespace quillon::front_vdp
