/*
 * Draws into a frame of WIDTH-or-wider by HEIGHT entries, with a per-pixel high mark and an
 * optional HD plane that gives each pixel a scale-by-scale block of texels. Draw calls take
 * content coordinates and shift them by m_origin_x. They clip to the frame and to the line clip
 * m_end, drop the cached RGB images, and then write direct colours, slot entries (slot index times
 * 16 plus a colour index) or BLEND entries that index m_blends. Slots, blends and CRAM changes
 * last until reset, so entries made before a clear do not stay meaningful after it. Tile and run
 * writes use a vector path when wide::enabled() reports one and a portable loop otherwise; where
 * an HD plane must follow, they fall back to per-pixel write_entry.
 */
#include "render/frame.h"

#include "core/fixed.h"

#include "render/rows.h"
#include "render/wide.h"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace quillon::render {

namespace {

using rows::HighRule;
using rows::high_rule;
using rows::write_row_portable;
#ifdef QUILLON_WIDE
using rows::write_row_wide;
#endif

// The largest frame width accepted; world_view also caps a width to it before doing signed
// arithmetic.
constexpr int64_t INT32_LIMIT = std::numeric_limits<int32_t>::max();

inline uint32_t tile_row(Tile const& tile, unsigned row, bool mirrored)
{
    return tile_row_indices(tile.bytes, row, mirrored);
}

// A tile clipped to the frame: columns first_x.. (columns of them), rows first_y..last_y, written natively.
struct TileSpan {
    Tile const* tile;
    Flip flip;
    // Bit dy set means destination row dy of the 8x8 cell is drawn; when flipped vertically, the
    // source row is 7 - dy.
    uint8_t rows;
    // first_x and columns select the visible columns of the cell; the rows drawn run from first_y
    // up to, but not including, last_y.
    unsigned first_x, columns, first_y, last_y;
    // The slot index times 16, so a pixel's entry is base plus its 4-bit colour index.
    uint32_t base;
    HighRule high;
};

// `pixels` and `high` point at the first visible pixel of the first visible row.
void draw_tile_portable(TileSpan const& span, uint32_t* pixels, uint8_t* high, std::size_t stride)
{
    // The pointers advance on every row, including rows the mask skips, so they stay in step with
    // dy.
    for (unsigned dy = span.first_y; dy < span.last_y; ++dy, pixels += stride, high += stride) {
        if (!(span.rows & (1u << dy)))
            continue;
        // Shifting by 4 * first_x moves the first visible column into the low nibble; first_x = 3
        // drops the three clipped columns on the left.
        uint32_t const packed = tile_row(*span.tile, span.flip.y ? 7 - dy : dy, span.flip.x) >> (4 * span.first_x);
        write_row_portable(packed, span.columns, span.base, span.high, pixels, high);
    }
}

#ifdef QUILLON_WIDE
QUILLON_WIDE_TARGET void draw_tile_wide(TileSpan const& span, uint32_t* pixels, uint8_t* high, std::size_t stride)
{
    // The flip is applied here, because the loop below never flips; bit 8*dy + c of the opaque
    // mask is then row dy, column c of the cell.
    __m512i const indices = rows::tile_indices_wide(span.tile->bytes, span.flip);
    // Every opaque pixel, eight bits a row; a tile with none in sight writes nothing.
    uint64_t const opaque = _mm512_test_epi8_mask(indices, indices);
    if (opaque == 0)
        return;
    // Locals: the writes below may alias anything the span points at.
    __m256i const base = _mm256_set1_epi32(int(span.base));
    // The low `columns` bits are set; columns = 5 gives 0x1F.
    __mmask8 const visible = __mmask8((1u << span.columns) - 1);
    HighRule const rule = span.high;
    unsigned const rows = span.rows, first_x = span.first_x, last_y = span.last_y;
    for (unsigned dy = span.first_y; dy < last_y; ++dy, pixels += stride, high += stride) {
        // Shifts row dy's opaque bits so that the first visible column becomes bit 0, then keeps
        // only the visible columns; with first_x = 3 and columns = 5, row bits 3..7 land in bits
        // 0..4.
        __mmask8 const write = __mmask8(opaque >> (8 * dy + first_x)) & visible;
        if ((rows & (1u << dy)) && write != 0)
            rows::write_entries_wide(rows::tile_row_entries_wide(indices, dy, first_x, base), write, visible, rule,
                                     pixels, high);
    }
}

#endif

// The columns [first, last) of a run starting at frame column `px` that lie before column `end` and inside the frame.
struct RunClip {
    // count is the run length capped at eight pixels, since a run carries at most eight 4-bit
    // indices.
    int64_t count, first, last;
    // For an 8-pixel run with end = 320, px = -3 gives first 3 and last 8, and px = 316 gives
    // first 0 and last 4; a run wholly at or past end gives last 0, so nothing is drawn.
    RunClip(IndexRun const& run, int64_t px, int64_t end)
        : count(std::min<uint32_t>(run.count, 8))
        , first(std::clamp<int64_t>(-px, 0, count))
        , last(std::clamp<int64_t>(end - px, 0, count))
    {
    }
};

// Consecutive runs of one line whose first pixel is at frame column `px`; `pixels` and `high` point at the
// line's column 0.
void write_runs_portable(std::span<IndexRun const> runs, int64_t px, int64_t end, HighRule rule, uint32_t* pixels,
                         uint8_t* high)
{
    for (IndexRun const& run : runs) {
        RunClip const clip(run, px, end);
        int64_t const at = px + clip.first;
        // A zero packed word holds only index 0, which is transparent, so it writes nothing.
        if (clip.first < clip.last && run.packed != 0)
            write_row_portable(run.packed >> (4 * clip.first), unsigned(clip.last - clip.first), run.slot.index * 16,
                               rule, pixels + at, high + at);
        // px advances by the capped count even when nothing was drawn, so the runs that follow
        // keep their positions.
        px += clip.count;
    }
}

#ifdef QUILLON_WIDE
QUILLON_WIDE_TARGET void write_runs_wide(std::span<IndexRun const> runs, int64_t px, int64_t end, HighRule rule,
                                         uint32_t* pixels, uint8_t* high)
{
    for (IndexRun const& run : runs) {
        int64_t const count = std::min<uint32_t>(run.count, 8);
        if (run.packed == 0) {
            px += count;
            continue;
        }
        // Runs inside the frame, the common case, need no clipping.
        __m256i const base = _mm256_set1_epi32(int(run.slot.index * 16));
        // count is at most 8, so the fast path's mask of count low bits fits the eight lanes.
        if (px >= 0 && px + count <= end) {
            write_row_wide(run.packed, __mmask8((1u << count) - 1), base, rule, pixels + px, high + px);
        } else {
            RunClip const clip(run, px, end);
            int64_t const at = px + clip.first;
            if (clip.first < clip.last)
                write_row_wide(run.packed >> (4 * clip.first), __mmask8((1u << (clip.last - clip.first)) - 1), base,
                               rule, pixels + at, high + at);
        }
        px += count;
    }
}
#endif

// True when all 32 bytes are zero, meaning every pixel has colour index 0, which the draw paths
// treat as transparent; memcpy reads the bytes as four 64-bit words without assuming any
// alignment.
bool blank(Tile const& tile)
{
    std::array<uint64_t, 4> words;
    std::memcpy(words.data(), tile.bytes.data(), sizeof(words));
    return (words[0] | words[1] | words[2] | words[3]) == 0;
}

// Half the columns beyond WIDTH: a frame 64 columns wider than WIDTH puts content 32 columns in.
// The constructor keeps width at least WIDTH, so the unsigned subtraction does not wrap.
int32_t centred_origin(uint32_t width) { return int32_t((width - WIDTH) / 2); }

} // namespace

// left is the offset of frame column 0 from camera_x. Take a frame 64 columns wider than WIDTH
// over a wide world. With camera_x = 100 the clamp gives 68, so left = -32. With camera_x = 10 the
// clamp gives 0, so left = -10 and the view starts at world column 0. The upper bound world_width
// - frame_width likewise stops the view at the world's right end.
ViewRange world_view(uint32_t width, int32_t camera_x, int32_t world_width)
{
    int64_t const frame_width = std::min<int64_t>(width, INT32_LIMIT);
    int64_t left = 0;
    // A frame exactly WIDTH wide shows the camera's view with no offset.
    if (frame_width == WIDTH) {
        left = 0;
    } else if (world_width < frame_width) {
        // A layout narrower than the frame: equal space on either side.
        left = -((frame_width - world_width) / 2) - camera_x;
    } else {
        left = std::clamp<int64_t>(camera_x - (frame_width - WIDTH) / 2, 0, world_width - frame_width) - camera_x;
    }
    return { saturate<int32_t>(left), saturate<int32_t>(left + frame_width) };
}

// Aborts on a width outside WIDTH..INT32_LIMIT. Otherwise it starts with every pixel black and
// unmarked, no line clip, RGB room of three bytes per pixel plus one, and a table of 16 entries
// for each of SLOT_LIMIT slots.
Frame::Frame(uint32_t width)
    : m_width(width)
{
    if (width < WIDTH || width > uint32_t(INT32_LIMIT)) {
        fmt::print(stderr, "internal error: frame width {} outside {}..{}\n", width, WIDTH, INT32_LIMIT);
        std::abort();
    }
    m_origin_x = centred_origin(width);
    std::size_t const count = std::size_t(width) * HEIGHT;
    m_pixels.assign(count, direct(BLACK));
    m_high.assign(count, 0);
    m_end = uint32_t(count);
    m_rgb.resize(count * 3 + 1);
    m_table.assign(SLOT_LIMIT * 16, 0);
    m_slots.reserve(SLOT_LIMIT);
}

void Frame::center_content() { m_origin_x = centred_origin(m_width); }

void Frame::align_world(int32_t camera_x, int32_t world_width)
{
    // Content x plus the origin gives the frame column, so the origin is the negated left edge:
    // with left = -32, content column -32 lands on frame column 0.
    m_origin_x = saturate<int32_t>(-int64_t(world_view(m_width, camera_x, world_width).left));
}

int32_t Frame::world_camera_delta() const { return saturate<int32_t>(int64_t(view_left()) + (m_width - WIDTH) / 2); }

void Frame::clip_lines(std::optional<uint32_t> line)
{
    // Writes check index < m_end, so every line from `line` down stays unwritten; passing none
    // restores the whole frame.
    m_end = line ? std::min(*line, HEIGHT) * m_width : m_width * HEIGHT;
}

void Frame::set_clip_end(uint32_t end) { m_end = std::min(end, m_width * HEIGHT) / m_width * m_width; }

Slot Frame::slot(PaletteRef const& palette)
{
    auto const cram = palette.cram_line();
    auto const& colors = palette.colors();
    // Newest first: tiles in one palette come in runs, and a fade's copies shadow their originals.
    for (std::size_t i = m_slots.size(); i-- > 0;) {
        // A match needs both the CRAM line (or its absence) and identical colour bytes, so a Cram
        // reference and a Fixed one with equal colours get separate slots.
        if (m_slots[i].cram == cram && std::memcmp(m_slots[i].colors.data(), colors.data(), sizeof(Palette)) == 0)
            return Slot { uint32_t(i) };
    }
    // When the list is full, bake runs with a 256-entry identity table before the new palette is
    // appended; under Slot's rule, slots handed out earlier in the frame stop being valid.
    if (m_slots.size() >= SLOT_LIMIT) {
        std::array<uint8_t, 256> identity;
        for (unsigned v = 0; v < 256; ++v)
            identity[v] = uint8_t(v);
        bake(identity);
    }
    m_slots.push_back({ colors, cram });
    return Slot { uint32_t(m_slots.size() - 1) };
}

void Frame::change_cram_line(CramChange const& change)
{
    // After every change at or above its line: display-line order, and the later of two changes wins.
    auto at = std::upper_bound(m_changes.begin(), m_changes.end(), change.line,
                               [](uint32_t line, CramChange const& existing) { return line < existing.line; });
    m_changes.insert(at, change);
    // A CRAM change alters how slot pixels that are already drawn resolve, so the cached images
    // become stale.
    drop_images();
}

void Frame::drop_images()
{
    // Only the flags are cleared; the RGB buffers stay allocated for the next build.
    m_rgb_valid = false;
    if (m_hd)
        m_hd->rgb_valid = false;
}

void Frame::clear(Color color)
{
    reset();
    fill(direct(color));
}

void Frame::clear_backdrop(PaletteRef const& palette, uint8_t index)
{
    reset();
    // The slot is interned after the reset emptied the slot list.
    fill(slot_entry(slot(palette), index));
}

void Frame::reset()
{
    drop_images();
    m_slots.clear();
    m_blends.clear();
    m_changes.clear();
    // Both planes' marks are written only while marking.
    bool const marked = m_high_marked;
    // The high plane is zeroed only when something may have marked it since the last clear, which
    // saves a full pass otherwise.
    if (marked)
        std::fill(m_high.begin(), m_high.end(), uint8_t(0));
    // Marking stays on across a clear.
    m_high_marked = m_marking;
    m_sat.reset();
    // The art cache is dropped when it is dirty or when its bytes plus the tints' share exceed the
    // budget. Otherwise its contents survive, but it forgets its slots, because slot numbers
    // restart from zero after the clear.
    if (m_art.dirty || m_art.bytes + TINT_BYTES * m_art.tints.size() > m_art.budget)
        m_art.reset();
    m_art.forget_slots();
    if (m_hd && marked)
        std::fill(m_hd->high.begin(), m_hd->high.end(), uint8_t(0));
}

void Frame::fill(uint32_t entry)
{
#ifdef QUILLON_WIDE
    if (wide::enabled()) {
        rows::fill_wide(m_pixels, entry);
        // The HD plane gets the same entry in every texel, so it matches the native plane after a
        // clear.
        if (m_hd)
            rows::fill_wide(m_hd->pixels, entry);
        return;
    }
#endif
    std::fill(m_pixels.begin(), m_pixels.end(), entry);
    if (m_hd)
        std::fill(m_hd->pixels.begin(), m_hd->pixels.end(), entry);
}

void Frame::write_native(uint32_t index, uint32_t entry)
{
    // With `behind` set, a pixel already marked high is kept; every pixel that is written takes
    // the current marking as its mark.
    if (index >= m_end || (m_behind && m_high[index]))
        return;
    m_pixels[index] = entry;
    m_high[index] = m_marking;
}

void Frame::write_native_run(uint32_t index, std::span<uint32_t const> entries)
{
    if (index >= m_end)
        return;
    // Clamped to the line clip only; the index is flat, so a run may continue onto the lines that
    // follow.
    std::size_t const count = std::min<std::size_t>(entries.size(), m_end - index);
    if (!m_behind) {
        std::copy_n(entries.begin(), count, m_pixels.begin() + index);
        if (high_rule(m_marking, false, m_high_marked).store)
            std::fill_n(m_high.begin() + index, count, uint8_t(m_marking));
        return;
    }
    // Behind mode needs the per-pixel mark test, so it falls back to write_native one entry at a
    // time.
    for (std::size_t i = 0; i < count; ++i)
        write_native(index + uint32_t(i), entries[i]);
}

void Frame::write_native_indices(uint32_t index, Slot slot, std::span<uint8_t const> indices)
{
    if (index >= m_end)
        return;
    std::size_t const count = std::min<std::size_t>(indices.size(), m_end - index);
    uint32_t const base = slot.index * 16;
    if (m_behind) {
        for (std::size_t i = 0; i < count; ++i)
            write_native(index + uint32_t(i), base + (indices[i] & 15));
        return;
    }
    uint32_t* const pixels = m_pixels.data() + index;
    std::size_t i = 0;
#ifdef QUILLON_WIDE
    if (wide::enabled())
        i = rows::widen_indices_wide(indices.first(count), base, pixels);
#endif
    for (; i < count; ++i)
        pixels[i] = base + (indices[i] & 15);
    if (high_rule(m_marking, false, m_high_marked).store)
        std::fill_n(m_high.begin() + index, count, uint8_t(m_marking));
}

void Frame::apply_hd_step(uint32_t x, uint32_t y, uint32_t entry)
{
    HdPlane& hd = *m_hd;
    uint32_t const scale = hd.scale;
    std::size_t const row_width = std::size_t(m_width) * scale;
    for (uint32_t ty = 0; ty < scale; ++ty) {
        // Texel (x*scale + tx, y*scale + ty) in a plane width*scale texels wide; scale 2 maps
        // pixel (3, 1) to texel rows 2-3, columns 6-7.
        std::size_t t = (std::size_t(y) * scale + ty) * row_width + std::size_t(x) * scale;
        for (uint32_t tx = 0; tx < scale; ++tx, ++t) {
            // Each texel tests its own high flag, so part of a block can survive a behind-mode
            // write.
            if (m_behind && hd.high[t])
                continue;
            hd.pixels[t] = entry;
            hd.high[t] = m_marking;
        }
    }
}

void Frame::write_entry(uint32_t x, uint32_t y, uint32_t entry)
{
    uint32_t const index = y * m_width + x;
    if (index >= m_end)
        return;
    write_native(index, entry);
    // The HD block follows even where `behind` kept the native pixel: its own flags decide per texel.
    if (m_hd && !m_native_only)
        apply_hd_step(x, y, entry);
}

void Frame::pixel(int32_t x, int32_t y, Color color)
{
    int64_t const px = int64_t(x) + m_origin_x;
    // Adding the origin turns content coordinates into a frame column; anything outside the frame
    // is ignored before the images are dropped.
    if (px < 0 || px >= m_width || y < 0 || uint32_t(y) >= HEIGHT)
        return;
    drop_images();
    write_entry(uint32_t(px), uint32_t(y), direct(color));
}

void Frame::index_pixel(int32_t x, int32_t y, Slot slot, uint8_t index)
{
    int64_t const px = int64_t(x) + m_origin_x;
    if (px < 0 || px >= m_width || y < 0 || uint32_t(y) >= HEIGHT)
        return;
    drop_images();
    write_entry(uint32_t(px), uint32_t(y), slot_entry(slot, index));
}

void Frame::index_runs(int32_t x, int32_t y, std::span<IndexRun const> runs)
{
    if (y < 0 || uint32_t(y) >= HEIGHT)
        return;
    drop_images();
    int64_t const row = int64_t(y) * m_width;
    // The right edge, or the line clip for a line at or past it.
    int64_t const end = std::min<int64_t>(m_width, int64_t(m_end) - row);
    int64_t const px = int64_t(x) + m_origin_x;
    // With an HD plane, every opaque pixel goes through write_entry so that its texel block
    // follows; index 0 is transparent and skipped. An end at or below zero, on a line at or past
    // the clip, leaves every RunClip empty.
    if (m_hd) {
        int64_t at = px;
        for (IndexRun const& run : runs) {
            RunClip const clip(run, at, end);
            for (int64_t i = clip.first; i < clip.last; ++i) {
                uint32_t const index = (run.packed >> (4 * i)) & 15;
                if (index != 0)
                    write_entry(uint32_t(at + i), uint32_t(y), run.slot.index * 16 + index);
            }
            at += clip.count;
        }
        return;
    }
    uint32_t* const pixels = m_pixels.data() + row;
    uint8_t* const high = m_high.data() + row;
    // One rule for the whole call, built from the marking, behind and marked states and shared by
    // both row writers.
    HighRule const rule = high_rule(m_marking, m_behind, m_high_marked);
#ifdef QUILLON_WIDE
    if (wide::enabled()) {
        write_runs_wide(runs, px, end, rule, pixels, high);
        return;
    }
#endif
    write_runs_portable(runs, px, end, rule, pixels, high);
}

void Frame::rect(int32_t x, int32_t y, int32_t w, int32_t h, Color color)
{
    drop_images();
    // The edges are clamped to the frame, and right is never left of left, so a negative width or
    // height fills nothing; the fill ignores the high marks, the behind flag and the line clip.
    int64_t const left = std::clamp<int64_t>(int64_t(x) + m_origin_x, 0, m_width);
    int64_t const right = std::max(std::clamp<int64_t>(int64_t(x) + m_origin_x + w, 0, m_width), left);
    int64_t const top = std::max<int64_t>(y, 0);
    int64_t const bottom = std::min<int64_t>(int64_t(y) + h, HEIGHT);
    if (left >= right || top >= bottom)
        return;
    uint32_t const entry = direct(color);
    for (int64_t line = top; line < bottom; ++line) {
        auto row = m_pixels.begin() + line * m_width;
        std::fill(row + left, row + right, entry);
        if (m_hd) {
            uint32_t const scale = m_hd->scale;
            std::size_t const row_width = std::size_t(m_width) * scale;
            for (uint32_t ty = 0; ty < scale; ++ty) {
                // Each native line becomes scale texel rows, and each column becomes scale texels.
                auto texels = m_hd->pixels.begin() + (line * scale + ty) * row_width;
                std::fill(texels + left * scale, texels + right * scale, entry);
            }
        }
    }
}

void Frame::tile(Tile const& tile, PaletteRef const& palette, int32_t x, int32_t y, Flip flip)
{
    // Interns the palette in this frame, then draws through the slot path with all eight rows.
    tile_slot(tile, slot(palette), x, y, flip);
}

void Frame::tile_slot(Tile const& tile, Slot slot, int32_t x, int32_t y, Flip flip)
{
    tile_rows_with_art(tile, slot, x, y, flip, 0xFF, nullptr);
}

void Frame::tile_rows(Tile const& tile, Slot slot, int32_t x, int32_t y, Flip flip, uint8_t rows)
{
    tile_rows_with_art(tile, slot, x, y, flip, rows, nullptr);
}

void Frame::tile_rows_with_art(Tile const& tile, Slot slot, int32_t x, int32_t y, Flip flip, uint8_t rows,
                               Replacement const* art)
{
    // Without an HD plane a blank tile changes nothing (with one, a pack may paint it).
    if (!m_hd && blank(tile))
        return;
    int64_t const px = int64_t(x) + m_origin_x;
    // Clip the tile once: columns [first_x, last_x), rows [first_y, last_y); the line clip bounds the rows.
    int64_t const first_x = std::clamp<int64_t>(-px, 0, 8);
    // px = -3 gives first_x = 3, px = width - 5 gives last_x = 5, and a tile wholly off either
    // side gives first_x >= last_x.
    int64_t const last_x = std::clamp<int64_t>(int64_t(m_width) - px, 0, 8);
    // The clip is usually the whole frame: no division a tile.
    int64_t const clip_line = m_end == m_width * HEIGHT ? HEIGHT : m_end / m_width;
    int64_t const first_y = std::clamp<int64_t>(-int64_t(y), 0, 8);
    // Rows stop at the frame bottom or the clip line, whichever comes first; y = -2 gives first_y
    // = 2.
    int64_t const last_y = std::clamp<int64_t>(std::min<int64_t>(HEIGHT, clip_line) - int64_t(y), 0, 8);
    if (first_x >= last_x || first_y >= last_y)
        return;
    drop_images();

    // Replacement art (given, or the pack's for this tile and slot) draws its own HD half first; the native
    // half is then written native-only. Art the cache cannot take leaves the game's own tile.
    std::shared_ptr<EncodedArt const> encoded;
    if (m_hd)
        encoded = art ? replacement_entries(slot, *art, m_hd->scale) : tile_art(tile, slot);

    uint32_t const base = slot.index * 16;
    // After the art paints its part, control does not return here but goes on to the native span
    // drawing below.
    if (encoded)
        art_tile_rows(*encoded, px, y, flip, rows);
    else if (m_hd) {
        // HD without art: every opaque pixel goes through write_entry, so the native pixel and its
        // texel block are written together.
        for (int64_t dy = first_y; dy < last_y; ++dy) {
            if (!(rows & (1u << dy)))
                continue;
            uint32_t const packed = tile_row(tile, flip.y ? unsigned(7 - dy) : unsigned(dy), flip.x);
            for (int64_t dx = first_x; dx < last_x; ++dx) {
                uint32_t const index = (packed >> (4 * dx)) & 15;
                if (index != 0)
                    write_entry(uint32_t(px + dx), uint32_t(y + dy), base + index);
            }
        }
        return;
    }
    TileSpan const span { &tile,
                          flip,
                          rows,
                          unsigned(first_x),
                          unsigned(last_x - first_x),
                          unsigned(first_y),
                          unsigned(last_y),
                          base,
                          high_rule(m_marking, m_behind, m_high_marked) };
    // The offset of the first visible pixel, which both drawers take as their starting point.
    std::size_t const first = std::size_t(y + first_y) * m_width + std::size_t(px + first_x);
#ifdef QUILLON_WIDE
    if (wide::enabled()) {
        draw_tile_wide(span, m_pixels.data() + first, m_high.data() + first, m_width);
        return;
    }
#endif
    draw_tile_portable(span, m_pixels.data() + first, m_high.data() + first, m_width);
}

uint32_t Frame::append_blend(PixelBlend const& blend)
{
    // The returned index is ORed with BLEND to form an entry; reset empties the list, so such
    // entries last only until the next clear.
    m_blends.push_back(blend);
    return uint32_t(m_blends.size() - 1);
}

void Frame::filtered_pixel(int32_t x, int32_t y, std::array<std::optional<Sample>, 4> const& samples,
                           std::array<float, 4> const& weights)
{
    int64_t const px = int64_t(x) + m_origin_x;
    if (px < 0 || px >= m_width || y < 0 || uint32_t(y) >= HEIGHT)
        return;
    uint32_t const index = uint32_t(y) * m_width + uint32_t(px);
    if (index >= m_end || (m_behind && m_high[index]))
        return;
    // Nothing is written unless some tap is both opaque and given a positive weight.
    bool any = false;
    for (std::size_t k = 0; k < 4; ++k)
        any = any || (samples[k] && weights[k] > 0.0f);
    if (!any)
        return;
    PixelBlend blend;
    for (std::size_t k = 0; k < 4; ++k) {
        // A transparent tap keeps the pixel underneath.
        blend.entries[k] = samples[k] ? slot_entry(samples[k]->slot, samples[k]->index) : m_pixels[index];
        blend.weights[k] = weights[k];
    }
    drop_images();
    // The blend is recorded only after every check has passed, so rejected pixels leave no unused
    // records.
    write_entry(uint32_t(px), uint32_t(y), BLEND | append_blend(blend));
}

void Frame::filtered_horizontal_span(ScreenPoint screen, float offset, int32_t source_x,
                                     std::array<std::optional<Sample>, 9> const& samples, uint32_t run)
{
    int64_t const x = int64_t(screen.x) + m_origin_x;
    if (screen.y < 0 || uint32_t(screen.y) >= HEIGHT)
        return;
    int64_t const y = screen.y;
    int64_t const length = run;
    int64_t const left = std::clamp<int64_t>(-x, 0, length);
    int64_t const end_x = std::min<int64_t>(std::max<int64_t>(int64_t(m_end) - y * m_width, 0), m_width);
    // left skips columns before frame column 0, end_x counts this line's columns before the clip
    // (0..width), and right stops there or at the end of the run. For x = -2 and run 6 on an
    // unclipped line, left is 2 and right is 6, drawing frame columns 0..3; for x = width - 3,
    // right is 3.
    int64_t const right = std::min<int64_t>(length, std::max<int64_t>(end_x - std::max<int64_t>(x, 0), 0) + left);
    if (left >= right || x >= m_width)
        return;
    drop_images();
    std::size_t const row = std::size_t(y) * m_width;
    for (int64_t dx = left; dx < right; ++dx) {
        std::size_t const i = row + std::size_t(x + dx);
        if (m_behind && m_high[i])
            continue;
        // wx is the source position for this column. With screen.x 10, dx 0, offset 0.25 and
        // source_x 7, whole is 10 and fraction 0.25, so tap a is sample 3 and tap b is sample 4,
        // weighted 0.75 and 0.25.
        float const wx = float(int64_t(screen.x) + dx) + offset;
        float const whole = std::floor(wx);
        float const fraction = wx - whole;
        // The caller keeps the taps inside the nine samples; anything else is left undrawn.
        if (!(whole - float(source_x) >= 0.0f && whole - float(source_x) <= 8.0f))
            continue;
        int64_t const a_at = int64_t(whole) - source_x;
        std::optional<Sample> const a = samples[std::size_t(a_at)];
        std::optional<Sample> b;
        // At a_at = 8 there is no next sample, so b stays empty and the pixel underneath takes its
        // weight.
        if (fraction != 0.0f && a_at + 1 <= 8)
            b = samples[std::size_t(a_at + 1)];
        if (!a && !b)
            continue;
        uint32_t const underneath = m_pixels[i];
        uint32_t const a_entry = a ? slot_entry(a->slot, a->index) : underneath;
        uint32_t const b_entry = b ? slot_entry(b->slot, b->index) : underneath;
        uint32_t entry = a_entry;
        // A whole position, or two equal entries, needs no blend record.
        if (fraction != 0.0f && a_entry != b_entry)
            entry = BLEND | append_blend({ { a_entry, b_entry, 0, 0 }, { 1.0f - fraction, fraction, 0.0f, 0.0f } });
        // Only the native plane is written here; the HD plane is left as it is.
        write_native(uint32_t(i), entry);
    }
}

void Frame::set_hd_plane(std::optional<uint32_t> scale)
{
    drop_images();
    // None or a zero scale removes the plane.
    if (!scale || *scale == 0) {
        m_hd.reset();
        return;
    }
    if (!m_hd)
        m_hd.emplace();
    // Every buffer is reassigned, so the plane comes back black and unmarked even when the scale
    // is unchanged.
    std::size_t const texels = std::size_t(m_width) * HEIGHT * *scale * *scale;
    m_hd->scale = *scale;
    m_hd->pixels.assign(texels, direct(BLACK));
    m_hd->high.assign(texels, 0);
    m_hd->rgb.assign(texels * 3 + 1, 0);
    m_hd->rgb_valid = false;
}

} // namespace quillon::render
