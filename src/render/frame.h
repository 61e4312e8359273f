#pragma once

// The palette-indexed frame that everything draws into. Each pixel holds a palette slot and a colour
// index (or a colour of its own) until the frame is resolved to RGB line by line, so CRAM changes part-way
// down the screen and palette fades act on palettes, as on the console.

#include "core/result.h"
#include "render/art.h"
#include "render/color.h"
#include "render/fade.h"
#include "render/sat.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillon::render {

// The console's screen width and the narrowest frame.
inline constexpr uint32_t WIDTH = 320;
// Display lines of every frame.
inline constexpr uint32_t HEIGHT = 224;
// Width of widescreen frames.
inline constexpr uint32_t WIDE_WIDTH = 398;
// Palette slots a frame holds before it is baked into direct colours.
inline constexpr uint32_t SLOT_LIMIT = 256;

// A palette interned in a frame.
struct PaletteSlot {
    Palette colors {};
    std::optional<uint8_t> cram; // the CRAM line it stands for, none for a fixed palette
};

// A weighted mix of four pixel entries (each may itself be a blend).
struct PixelBlend {
    std::array<uint32_t, 4> entries {};
    std::array<float, 4> weights {};
};

// One plane sample for filtered drawing: colour `index` of a slot.
struct Sample {
    Slot slot;
    uint8_t index = 0;
};

// Up to eight pixels' colour indices in one slot, packed four bits each with the first in the low bits.
struct IndexRun {
    uint32_t packed = 0;
    uint32_t count = 0;
    Slot slot;
};

// Display lines of a plane read from consecutive cells of one name-table row, a tile row a line. A cell word
// holds the tile number in bits 0-10, the flips in bits 11 (x) and 12 (y), the palette line in bits 13-14 and
// the priority in bit 15.
struct CellRows {
    std::span<uint16_t const> words;                // the cells, left to right
    std::span<std::array<uint8_t, 32> const> tiles; // by tile number; a number past them draws nothing
    std::array<Slot, 4> slots {};                   // by palette line
    uint32_t first = 0;                             // columns of the first cell left of the lines' start (0..7)
    uint32_t row = 0;                               // the first line's tile row, before a vertical flip
    uint32_t rows = 1;                              // lines drawn: tile rows row .. row + rows - 1 (at most 8)
    uint8_t filter = 2;                             // priority drawn: 0 low, 1 high, 2 both
};

// A visible range of console-screen X: [left, right).
struct ViewRange {
    int32_t left = 0;
    int32_t right = 0;
    friend constexpr bool operator==(ViewRange, ViewRange) = default;
};

// A point in the console screen's coordinates.
struct ScreenPoint {
    int32_t x = 0;
    int32_t y = 0;
};

// Where one HD texel of a plane span samples its tile, in tile pixels (0 to 8 each way, unflipped).
struct TileSample {
    float u = 0;
    float v = 0;
};

// The visible range (left, left + width) of a frame `width` pixels wide whose 320-pixel follow camera stands
// at `camera_x` in a layout `world_width` pixels wide.
ViewRange world_view(uint32_t width, int32_t camera_x, int32_t world_width);

class Frame {
public:
    // Pixel entry kinds: a colour of its own (bits 16-23 red, 8-15 green, 0-7 blue), an index into the blend
    // list, an index into the tint list; otherwise slot * 16 + colour index.
    static constexpr uint32_t DIRECT = 1u << 31;
    static constexpr uint32_t BLEND = 1u << 30;
    static constexpr uint32_t TINT = 1u << 29;

    static constexpr uint32_t direct(Color c) { return DIRECT | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b; }
    static constexpr uint32_t slot_entry(Slot slot, uint8_t index) { return slot.index * 16 + (index & 15); }

    // A frame `width` pixels wide; a width below WIDTH or above the signed 32-bit range stops the program.
    explicit Frame(uint32_t width = WIDTH);

    // The desktop's preference for interpolated line-wave scrolling; the stage's plane drawing reads it.
    bool smooth_wave_effects = false;

    // ---- view geometry
    uint32_t width() const { return m_width; }
    // Where X = 0 of the console's 320-pixel screen lands in the frame.
    int32_t origin_x() const { return m_origin_x; }
    int32_t view_left() const { return -m_origin_x; }
    int32_t view_right() const { return int32_t(int64_t(m_width) - m_origin_x); }
    // Centres a 320-pixel screen in the frame again.
    void center_content();
    // Expands the view around the gameplay camera, kept inside the layout at either end. Drawing only.
    void align_world(int32_t camera_x, int32_t world_width);
    // The follow camera's distance from the camera at the centre of the expanded view.
    int32_t world_camera_delta() const;
    std::shared_ptr<ArtSource const> art_pack() const { return m_art_pack; }

    // ---- replacement art
    // Attaches an art pack (none detaches): the HD plane is made at the pack's scale, or at the output scale
    // asked for last when that is lower, and the frame cleared.
    void set_art_pack(std::shared_ptr<ArtSource const> pack);
    // Samples art at `scale` texels a pixel, kept within 1..the pack's scale; true when the scale changed (the
    // frame is then cleared). Without a pack nothing changes but the scale a pack attached later starts at.
    bool set_output_scale(uint32_t scale);

    // ---- write modes
    // While on, writes mark their pixels as drawn by a high-priority sprite.
    void mark_high_sprites(bool on)
    {
        m_marking = on;
        m_high_marked = m_high_marked || on;
    }
    // While on, writes leave pixels marked high alone.
    void behind_high_sprites(bool on) { m_behind = on; }
    // While on, the pixel write rule leaves the HD plane alone: a plane line drawn texel by texel writes that half.
    void native_only(bool on) { m_native_only = on; }
    bool marking() const { return m_marking; }
    bool behind() const { return m_behind; }
    // Drops writes to display line `line` and below; none removes the clip.
    void clip_lines(std::optional<uint32_t> line);
    // The clip as a pixel index: writes at or past it are dropped.
    uint32_t clip_end() const { return m_end; }
    void set_clip_end(uint32_t end);

    // ---- palettes
    // The slot of a palette, interned when new; the 257th distinct palette bakes the frame first.
    Slot slot(PaletteRef const& palette);
    // From change.line down, pixels of CRAM line change.cram_line show change.colors, drawn before or after.
    void change_cram_line(CramChange const& change);

    // ---- drawing (console-screen coordinates: X shifted by origin_x, Y the display line)
    // Starts a frame: every pixel `color`, no slots, blends, changes, priority marks or sprite table.
    void clear(Color color);
    // Clears to the VDP backdrop: colour `index` of `palette`, a slot entry that follows CRAM changes and fades.
    void clear_backdrop(PaletteRef const& palette, uint8_t index);
    void pixel(int32_t x, int32_t y, Color color);
    // Colour `index` of a slot; index 0 is drawn.
    void index_pixel(int32_t x, int32_t y, Slot slot, uint8_t index);
    // index_pixel for consecutive runs of pixels from (x, y) rightwards; index 0 leaves its pixel alone.
    void index_runs(int32_t x, int32_t y, std::span<IndexRun const> runs);
    // `width` pixels (at most 8 * words - first) of plane lines from (x, y) rightwards and down: on each line
    // the cells' tile row as index_runs would write it.
    void cell_rows(int32_t x, int32_t y, uint32_t width, CellRows const& cells);
    // A filled rectangle; ignores the clip and the priority marks.
    void rect(int32_t x, int32_t y, int32_t w, int32_t h, Color color);
    void tile(Tile const& tile, PaletteRef const& palette, int32_t x, int32_t y, Flip flip = {});
    // An 8x8 tile with its top left corner at (x, y); index 0 is transparent.
    void tile_slot(Tile const& tile, Slot slot, int32_t x, int32_t y, Flip flip = {});
    // As tile_slot, on the screen rows dy whose bit dy is set in `rows`.
    void tile_rows(Tile const& tile, Slot slot, int32_t x, int32_t y, Flip flip, uint8_t rows);
    // As tile_rows, with a replacement image given (or looked up in the art pack) for the HD plane.
    void tile_rows_with_art(Tile const& tile, Slot slot, int32_t x, int32_t y, Flip flip, uint8_t rows,
                            Replacement const* art);
    // Bilinear plane sampling: up to four samples with weights blended into one pixel.
    void filtered_pixel(int32_t x, int32_t y, std::array<std::optional<Sample>, 4> const& samples,
                        std::array<float, 4> const& weights);
    // A run of `run` pixels sampled at a fractional offset from nine samples (source columns source_x..+8).
    // Frames without an HD plane only.
    void filtered_horizontal_span(ScreenPoint screen, float offset, int32_t source_x,
                                  std::array<std::optional<Sample>, 9> const& samples, uint32_t run);

    // ---- sprite layer
    // The combat's drawing layer (0 or 1) of the sprites given from now on; each recorded entry keeps it for
    // the game's sprite priority. The combat sets it before each sprite and back to 0 after.
    void set_sprite_layer(uint8_t layer) { m_sprite_layer = layer; }
    uint8_t sprite_layer() const { return m_sprite_layer; }

    // ---- sprite table (recorded back to front, drawn in ranges between plane passes)
    // Empties the table and starts recording.
    void begin_sprite_table();
    uint32_t sprite_count() const { return uint32_t(m_sat.entries.size()); }
    // One hardware sprite: recorded while the table records, else drawn at once.
    void sprite(HwSprite const& sprite, PaletteRef const& palette, std::span<SpriteCell const> cells);
    void sprite_art(HwSprite const& sprite, PaletteRef const& palette, std::span<SpriteCellArt const> cells);
    // Stops recording and computes the X-zero masks.
    void end_sprite_table();
    // Draws entries [first, end) in painter's order with their masks, priority and clip.
    void draw_sprite_table(uint32_t first, uint32_t end);
    // A marker rectangle among the sprites (drawn at once outside a table).
    void overlay_rect(int32_t x, int32_t y, int32_t w, int32_t h, Color color);

    // ---- fades and images
    // Fades everything drawn so far; what is drawn later is not faded.
    void fade(Fade fade);
    // The native image, RGB24, 3 * width * HEIGHT bytes; resolved once and cached until the next write.
    std::span<uint8_t const> rgb();
    // The HD plane's image when there is one, else the native image.
    std::span<uint8_t const> presentation_rgb();
    uint32_t output_scale() const { return m_hd ? m_hd->scale : 1; }
    uint32_t output_width() const { return m_width * output_scale(); }
    uint32_t output_height() const { return HEIGHT * output_scale(); }
    // FNV-1a (64-bit) over the native image.
    uint64_t checksum();
    // Which image a PPM holds: what is shown (with an art pack's texels) or the game's own native picture.
    enum class Picture { Presentation, Native };
    // Writes an image as a binary PPM; a write failure gives the system's error text.
    Result<void> write_ppm(std::ostream& output, Picture picture = Picture::Presentation);
    // write_ppm to a new file; a file that cannot be created gives "{path}: {system error}".
    Result<void> write_ppm_file(std::filesystem::path const& path);

    // ---- inspection (tools and tests)
    std::span<uint32_t const> pixels() const { return m_pixels; }
    std::span<uint8_t const> high() const { return m_high; }
    std::span<PaletteSlot const> slots() const { return m_slots; }
    std::span<PixelBlend const> blends() const { return m_blends; }
    std::span<CramChange const> changes() const { return m_changes; }
    std::span<Tint const> tints() const { return m_art.tints; }
    HdPlane const* hd() const { return m_hd ? &*m_hd : nullptr; }

    // ---- internal to the video model (sprite table, replacement art)
    // The single-pixel write rule at a native pixel index (x, y inside the frame).
    void write_entry(uint32_t x, uint32_t y, uint32_t entry);
    // Its native step only.
    void write_native(uint32_t index, uint32_t entry);
    // write_native for consecutive indices from `index` on (a line of the VDP model).
    void write_native_run(uint32_t index, std::span<uint32_t const> entries);
    // write_native_run of colour indices of one slot (index 0 drawn).
    void write_native_indices(uint32_t index, Slot slot, std::span<uint8_t const> indices);
    // Replaces every pixel by its resolved colour with `map` applied to each channel; empties slots and blends.
    void bake(std::array<uint8_t, 256> const& map);
    // Creates (or resizes) the HD plane at `scale` texels a pixel, all direct black; none removes it.
    void set_hd_plane(std::optional<uint32_t> scale);
    // The pack's art for a tile drawn in a slot: none without a pack or for a fixed palette.
    std::shared_ptr<Replacement const> replacement(Tile const& tile, Slot slot) const;
    // The pack's art for a tile drawn whole in a slot, encoded at the output scale; none without.
    std::shared_ptr<EncodedArt const> tile_art(Tile const& tile, Slot slot);
    // A replacement encoded for a slot at a scale, cached until the next reset.
    std::shared_ptr<EncodedArt const> replacement_entries(Slot slot, Replacement const& art, uint32_t scale);
    // One native scanline run of tile row `row` (0..7): `run` pixels from tile column `first` (counted in
    // unflipped order) at `screen`; with replacement art its texels go to the HD plane. The stage's planes.
    void hd_tile_run(Tile const& tile, Slot slot, ScreenPoint screen, uint32_t first, uint32_t row, uint32_t run,
                     Flip flip);
    // One HD texel row span at `screen` (in texels, X relative to the console screen's left edge) whose texels
    // sample one tile where `samples` say; only the HD plane is written. The stage's planes, off whole pixels.
    void hd_tile_span(Tile const& tile, Slot slot, ScreenPoint screen, std::span<TileSample const> samples, Flip flip);
    ArtCache& art_cache() { return m_art; }
    // The blends a frame holds before partly clear art texels stop blending: HD_BLEND_LIMIT; tests lower it.
    void limit_art_blends(std::size_t limit) { m_blend_limit = limit; }
    SpriteTable& sat() { return m_sat; }
    uint32_t append_blend(PixelBlend const& blend);
    void drop_images();

private:
    // Everything clear does but the pixels: no slots, blends, changes, priority marks or sprite table.
    void reset();
    // Every pixel (and HD texel) set to `entry`.
    void fill(uint32_t entry);
    void resolve_pixels(std::span<uint32_t const> plane, uint32_t row_width, uint32_t scale, std::vector<uint8_t>& out);
    uint32_t resolve_entry(uint32_t entry, uint32_t limit, uint32_t depth) const;
    void resolve_tints();
    void apply_hd_step(uint32_t x, uint32_t y, uint32_t entry);
    // The HD half of a tile drawn with replacement art encoded at the output scale.
    void art_tile_rows(EncodedArt const& encoded, int64_t px, int64_t y, Flip flip, uint8_t rows);
    // The HD half of a scanline run: `run` pixels of tile row `row` from tile column `first`, clipped, at frame
    // pixel (x, y).
    void art_run_rows(EncodedArt const& encoded, int64_t x, int64_t y, int64_t first, uint32_t row, int64_t run,
                      Flip flip);
    // One HD texel write of (entry, alpha) at texel index t, without the clip test.
    void hd_texel(std::size_t t, uint32_t entry, uint8_t alpha);
    // `count` texels of texel row `row` of encoded art to consecutive texels from t, read from `column` on, right
    // to left when mirrored.
    void hd_art_row(std::size_t t, EncodedArt const& art, uint32_t row, uint32_t column, std::size_t count,
                    bool mirrored);
    uint32_t encode_color(std::array<uint8_t, 4> const& texel, Palette const& palette, Slot slot);

    uint32_t m_width;
    int32_t m_origin_x;
    std::vector<uint32_t> m_pixels;
    std::vector<PixelBlend> m_blends;
    std::vector<PaletteSlot> m_slots;
    std::vector<CramChange> m_changes;
    std::vector<uint8_t> m_high;
    bool m_marking = false;
    bool m_behind = false;
    // Whether a pixel may carry a high mark since the last clear: until one does, the marks need neither
    // reading nor writing.
    bool m_high_marked = false;
    bool m_native_only = false;
    uint8_t m_sprite_layer = 0;
    uint32_t m_end;
    std::vector<uint8_t> m_rgb; // cached native image (plus one byte of padding)
    bool m_rgb_valid = false;
    SpriteTable m_sat;
    std::shared_ptr<ArtSource const> m_art_pack;
    std::optional<HdPlane> m_hd;
    // The output scale asked for last: a pack attached later starts there, not at a plane of its full scale
    // that would be shrunk at once (at 10x, tens of megabytes filled for nothing).
    std::optional<uint32_t> m_asked_scale;
    ArtCache m_art;
    std::size_t m_blend_limit = HD_BLEND_LIMIT;
    // Resolution scratch: the colour of every slot entry, then of every tint from TINT_TABLE on, packed
    // r | g << 8 | b << 16.
    static constexpr uint32_t TINT_TABLE = SLOT_LIMIT * 16;
    std::vector<uint32_t> m_table;
};

} // namespace quillon::render
