#pragma once

// The frame's side of replacement art: the HD plane and the caches that art drawing fills.
// Loading packs and encoding their images live with the art pack code.

#include "render/color.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace quillon::render {

class ArtPack;
struct Replacement;

// The presentation plane at `scale` texels per native pixel; exists exactly while an art pack is attached.
struct HdPlane {
    uint32_t scale = 1;
    std::vector<uint32_t> pixels; // width * scale by HEIGHT * scale pixel entries
    std::vector<uint8_t> high;    // one priority flag per texel
    std::vector<uint8_t> rgb;     // cached presentation image (3 bytes a texel, one byte of padding)
    bool rgb_valid = false;
};

// An artwork colour that follows a live palette colour in proportion.
struct Tint {
    Color color;     // the artwork's colour
    Color reference; // the palette colour it was matched to
    uint32_t entry = 0; // plain slot entry (slot * 16 + index) whose live colour it follows
    friend constexpr bool operator==(Tint const&, Tint const&) = default;
};

// Replacement-art caches; they live across frames until reset.
struct ArtCache {
    std::vector<Tint> tints;
    std::size_t bytes = 0; // accounted size of the encoded art
    bool dirty = false;    // a fade moved slot numbers; the next clear resets

    // Drops the lookups that map art and tints to numbers (the tint list stays).
    void forget_lookups() {}
    void reset()
    {
        tints.clear();
        forget_lookups();
        bytes = 0;
        dirty = false;
    }
};

// The budget of the art caches, tested once a frame at clear.
inline constexpr std::size_t ART_CACHE_BYTES = std::size_t(64) << 20;
// Accounted bytes per tint record.
inline constexpr std::size_t TINT_BYTES = 48;

} // namespace quillon::render
