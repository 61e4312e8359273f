#pragma once

// The frame's side of replacement art: what it asks of an attached art pack, the HD plane and the caches that
// art drawing fills. Loading packs lives with the art pack code, above this module.

#include "render/color.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <tuple>
#include <vector>

namespace quillon::render {

// High-resolution art of one tile on one palette line; never changes once built, so its address keys caches.
struct Replacement {
    std::vector<std::array<uint8_t, 4>> pixels; // (8 * scale)^2 RGBA texels, rows from the top, stored orientation
    uint32_t scale = 1;                         // texels per native pixel
    Palette palette {};                         // the colours the art was painted against
    friend bool operator==(Replacement const&, Replacement const&) = default;
};

using ReplacementList = std::vector<std::shared_ptr<Replacement const>>;

// One sprite cell of a player frame, in frame-local native pixels, as the player draw places it.
struct PlayerCell {
    int32_t x = 0;
    int32_t y = 0;
    Flip flip;
};

// What the frame and the player draw read of an attached art pack.
class ArtSource {
public:
    virtual ~ArtSource() = default;
    // The largest scale of the pack's art, 1..10; the HD plane is made at it.
    virtual uint32_t art_scale() const = 0;
    // The art for a tile drawn with CRAM line `line`; none for a fixed palette.
    virtual std::shared_ptr<Replacement const> replacement(Tile const& tile, std::optional<uint8_t> line) const = 0;
    // One replacement per cell of player frame `id`, in the cells' order; none when the pack has no art for it.
    virtual std::shared_ptr<ReplacementList const> player_frame_art(uint64_t id,
                                                                    std::span<PlayerCell const> cells) const = 0;
};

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
    Color color;        // the artwork's colour
    Color reference;    // the palette colour it was matched to
    uint32_t entry = 0; // plain slot entry (slot * 16 + index) whose live colour it follows
    friend constexpr bool operator==(Tint const&, Tint const&) = default;
    friend constexpr auto operator<=>(Tint const& a, Tint const& b)
    {
        return std::tuple(a.color.r, a.color.g, a.color.b, a.reference.r, a.reference.g, a.reference.b, a.entry)
            <=> std::tuple(b.color.r, b.color.g, b.color.b, b.reference.r, b.reference.g, b.reference.b, b.entry);
    }
};

// What a texel row of encoded art holds: only opaque texels, only clear ones, both but nothing in between
// (copied with a mask), or some partly transparent texels (blended one by one).
enum class RowKind : uint8_t { Clear, Opaque, Cutout, Mixed };

// A replacement encoded into pixel entries for one slot at one scale.
struct EncodedArt {
    uint32_t scale = 1;
    std::vector<uint32_t> values; // pixel entry per texel, rows from the top
    std::vector<uint8_t> alpha;   // alpha per texel
    std::vector<RowKind> rows;    // per texel row
};

struct ArtKey {
    Replacement const* art = nullptr;
    uint32_t slot = 0;
    uint32_t scale = 0;
    friend constexpr auto operator<=>(ArtKey const&, ArtKey const&) = default;
};

// The budget of the art caches: tested once a frame at clear, and before each new encoding.
inline constexpr std::size_t ART_CACHE_BYTES = std::size_t(64) << 20;
// Accounted bytes per tint record.
inline constexpr std::size_t TINT_BYTES = 48;
// Blends a frame holds before partly clear art texels stop blending (64 MiB of them): past it such texels are drawn
// opaque from half alpha up and left out below.
inline constexpr std::size_t HD_BLEND_LIMIT = std::size_t(1) << 21;

// The art of the last plane span's cell: a plane line asks for the same cell on each texel row of a pixel row.
// Slot numbers hold only within a frame, so it is forgotten at every clear.
struct SpanArt {
    std::array<uint8_t, 32> tile {};
    std::optional<uint32_t> slot;
    std::shared_ptr<EncodedArt const> encoded; // none: the game's own tile
    bool blank = false;                        // nothing to draw
};

// The encoded art of a tile drawn whole in a slot at the output scale; none when the pack has no art for it.
struct RecentArt {
    std::array<uint8_t, 32> tile {};
    std::optional<uint32_t> slot;
    std::shared_ptr<EncodedArt const> encoded;
};

// Replacement-art caches; they live across frames until reset.
struct ArtCache {
    std::vector<Tint> tints;
    std::map<Tint, uint32_t> tint_entries;
    std::map<ArtKey, std::shared_ptr<EncodedArt const>> entries;
    std::size_t bytes = 0;                // accounted size of the encoded art
    bool dirty = false;                   // a fade moved slot numbers; the next clear resets
    std::size_t budget = ART_CACHE_BYTES; // tests lower it
    SpanArt last_span;
    // Whole tiles drawn lately, by a hash of tile and slot: a frame draws the same few tiles many times over, and
    // the pack's and the cache's look-ups cost about as much as a tile's art.
    std::array<RecentArt, 64> recent;

    // Drops what names slots or encodings: slot numbers hold only within a frame.
    void forget_encodings()
    {
        entries.clear();
        forget_slots();
    }
    void forget_slots()
    {
        last_span = {};
        recent.fill({});
    }
    // Drops the lookups that map art and tints to numbers (the tint list stays).
    void forget_lookups()
    {
        tint_entries.clear();
        forget_encodings();
    }
    void reset()
    {
        tints.clear();
        forget_lookups();
        bytes = 0;
        dirty = false;
    }
};

} // namespace quillon::render
