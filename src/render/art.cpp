#include "render/frame.h"

#include "render/rows.h"
#include "render/wide.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <unordered_map>

namespace quillon::render {

namespace {

// The texel (0..side - 1) a sample position in texels falls in; NaN and negatives give the first.
inline int64_t texel_at(float position, int64_t side)
{
    if (!(position > 0.0f))
        return 0;
    return position >= float(side) ? side - 1 : std::min<int64_t>(int64_t(position), side - 1);
}

// Art texels with alpha 0 or 255 onto consecutive texels, reading right to left when mirrored. Selects rather
// than branches: clear texels and priority marks fall in no pattern a predictor could learn.
template <bool Mirrored>
void write_masked(uint32_t* pixels, uint8_t* high, uint32_t const* values, uint8_t const* alpha, std::size_t count,
                  bool behind, uint8_t marking)
{
    for (std::size_t i = 0; i < count; ++i) {
        std::ptrdiff_t const at = Mirrored ? -std::ptrdiff_t(i) : std::ptrdiff_t(i);
        bool const write = alpha[at] != 0 && !(behind && high[i]);
        pixels[i] = write ? values[at] : pixels[i];
        high[i] = write ? marking : high[i];
    }
}

#ifdef QUILLON_WIDE
// Texels i .. i + n - 1 (n up to 16) as write_masked writes them, by one store; a mirrored read loads the texels
// it needs, all inside the art, and turns them round. An opaque row skips its alpha. Partly clear texels are left
// to the caller: their lanes come back as a mask. The mark rule comes as plain values: a byte struct built on the
// stack stalls the load that passes it.
template <bool Opaque>
QUILLON_WIDE_TARGET inline uint32_t write_block_wide(uint32_t* pixels, uint8_t* high, uint32_t const* values,
                                                     uint8_t const* alpha, std::size_t i, uint32_t n, bool mirrored,
                                                     bool test, bool store, uint8_t marking)
{
    __mmask16 const lanes = __mmask16((1u << n) - 1);
    __m512i texels;
    __m128i opacity = _mm_set1_epi8(char(255));
    if (mirrored) {
        // Texel i + k reads values[-(i + k)]: the n texels from values[-(i + n - 1)], reversed.
        std::ptrdiff_t const low = -std::ptrdiff_t(i + n - 1);
        __m512i const order = _mm512_sub_epi32(_mm512_set1_epi32(int(n - 1)),
                                               _mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
        texels = _mm512_permutexvar_epi32(order, _mm512_maskz_loadu_epi32(lanes, values + low));
        if (!Opaque) {
            __m128i const byte_order = _mm_sub_epi8(
                _mm_set1_epi8(char(n - 1)), _mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15));
            opacity = _mm_shuffle_epi8(_mm_maskz_loadu_epi8(lanes, alpha + low), byte_order);
        }
    } else {
        texels = _mm512_maskz_loadu_epi32(lanes, values + i);
        if (!Opaque)
            opacity = _mm_maskz_loadu_epi8(lanes, alpha + i);
    }
    __mmask16 const opaque = Opaque ? lanes : _mm_mask_cmpeq_epi8_mask(lanes, opacity, _mm_set1_epi8(char(255)));
    __mmask16 const partial = Opaque ? 0 : __mmask16(_mm_mask_test_epi8_mask(lanes, opacity, opacity) & ~opaque);
    __mmask16 write = opaque;
    if (test) {
        __m128i const flags = _mm_maskz_loadu_epi8(lanes, high + i);
        write &= __mmask16(~_mm_test_epi8_mask(flags, flags));
    }
    // A whole block of an opaque row goes out in a plain store: a masked one costs several. Other rows keep the
    // masked store rather than branch on patterns a predictor cannot learn.
    if (Opaque && write == 0xFFFF)
        _mm512_storeu_si512(pixels + i, texels);
    else
        _mm512_mask_storeu_epi32(pixels + i, write, texels);
    if (store)
        _mm_mask_storeu_epi8(high + i, write, _mm_set1_epi8(char(marking)));
    return partial;
}

// A row whose texels are all opaque (Opaque) or each opaque or clear.
template <bool Opaque>
QUILLON_WIDE_TARGET void write_row_wide(uint32_t* pixels, uint8_t* high, uint32_t const* values, uint8_t const* alpha,
                                        std::size_t count, bool mirrored, bool test, bool store, uint8_t marking)
{
    for (std::size_t i = 0; i < count; i += 16) {
        uint32_t const n = uint32_t(std::min<std::size_t>(16, count - i));
        write_block_wide<Opaque>(pixels, high, values, alpha, i, n, mirrored, test, store, marking);
    }
}
#endif

} // namespace

void Frame::set_art_pack(std::shared_ptr<ArtSource const> pack)
{
    m_art.reset();
    m_art_pack = std::move(pack);
    if (m_art_pack)
        set_hd_plane(std::clamp<uint32_t>(std::min(m_art_pack->art_scale(), m_asked_scale.value_or(10)), 1, 10));
    else
        set_hd_plane(std::nullopt);
    clear(BLACK);
}

bool Frame::set_output_scale(uint32_t scale)
{
    m_asked_scale = scale;
    if (!m_hd || !m_art_pack)
        return false;
    scale = std::clamp<uint32_t>(scale, 1, std::clamp<uint32_t>(m_art_pack->art_scale(), 1, 10));
    if (scale == m_hd->scale)
        return false;
    set_hd_plane(scale);
    clear(BLACK);
    return true;
}

std::shared_ptr<Replacement const> Frame::replacement(Tile const& tile, Slot slot) const
{
    if (!m_art_pack || slot.index >= m_slots.size())
        return nullptr;
    return m_art_pack->replacement(tile, m_slots[slot.index].cram);
}

uint32_t Frame::encode_color(std::array<uint8_t, 4> const& texel, Palette const& palette, Slot slot)
{
    // Index 0 is the tiles' transparent colour and black entries are unused ones: neither is matched.
    uint32_t best = 1;
    uint32_t best_distance = UINT32_MAX;
    for (uint32_t i = 1; i < 16; ++i) {
        Color const c = palette[i];
        if (c == BLACK)
            continue;
        int const dr = int(texel[0]) - c.r, dg = int(texel[1]) - c.g, db = int(texel[2]) - c.b;
        uint32_t const distance = uint32_t(dr * dr + dg * dg + db * db);
        if (distance < best_distance) {
            best_distance = distance;
            best = i;
        }
    }
    uint32_t const entry = slot.index * 16 + best;
    Color const reference = palette[best];
    Color const color { texel[0], texel[1], texel[2] };
    if (color == reference)
        return entry;
    Tint const tint { color, reference, entry };
    auto [at, added] = m_art.tint_entries.try_emplace(tint, uint32_t(m_art.tints.size()));
    if (added)
        m_art.tints.push_back(tint);
    return TINT | at->second;
}

std::shared_ptr<EncodedArt const> Frame::replacement_entries(Slot slot, Replacement const& art, uint32_t scale)
{
    ArtKey const key { &art, slot.index, scale };
    if (auto found = m_art.entries.find(key); found != m_art.entries.end())
        return found->second;
    uint32_t const side = 8 * scale;
    std::size_t const texels = std::size_t(side) * side;
    std::size_t const cost = 12 * texels + side;
    // Within a frame too: cached encodings go first (nothing drawn names them); the tints stay, as drawn texels
    // do name them. Art that could still pass the budget is not drawn, and the game's own tile stands in.
    auto const over = [&] { return m_art.bytes + cost + TINT_BYTES * (m_art.tints.size() + texels) > m_art.budget; };
    if (over()) {
        m_art.forget_encodings();
        m_art.bytes = 0;
    }
    if (over())
        return nullptr;
    auto encoded = std::make_shared<EncodedArt>();
    encoded->scale = scale;
    encoded->values.resize(texels);
    encoded->alpha.resize(texels);
    encoded->rows.resize(side);
    uint32_t const source_side = 8 * art.scale;
    std::unordered_map<uint32_t, uint32_t> converted;
    for (uint32_t y = 0; y < side; ++y) {
        bool opaque = false, clear = false, partial = false;
        for (uint32_t x = 0; x < side; ++x) {
            std::size_t const source = std::size_t(y * art.scale / scale) * source_side + x * art.scale / scale;
            std::array<uint8_t, 4> const texel
                = source < art.pixels.size() ? art.pixels[source] : std::array<uint8_t, 4> {};
            uint32_t entry = 0;
            if (texel[3] != 0) {
                uint32_t const rgb = uint32_t(texel[0]) | uint32_t(texel[1]) << 8 | uint32_t(texel[2]) << 16;
                auto [at, added] = converted.try_emplace(rgb, 0);
                if (added)
                    at->second = encode_color(texel, art.palette, slot);
                entry = at->second;
            }
            encoded->values[std::size_t(y) * side + x] = entry;
            encoded->alpha[std::size_t(y) * side + x] = texel[3];
            opaque = opaque || texel[3] == 255;
            clear = clear || texel[3] == 0;
            partial = partial || (texel[3] != 0 && texel[3] != 255);
        }
        encoded->rows[y] = partial ? RowKind::Mixed
            : opaque && clear      ? RowKind::Cutout
            : opaque               ? RowKind::Opaque
                                   : RowKind::Clear;
    }
    m_art.bytes += cost;
    m_art.entries.emplace(key, encoded);
    return encoded;
}

std::shared_ptr<EncodedArt const> Frame::tile_art(Tile const& tile, Slot slot)
{
    std::array<uint64_t, 4> words;
    std::memcpy(words.data(), tile.bytes.data(), sizeof(words));
    uint64_t const mixed
        = (words[0] ^ std::rotl(words[1], 16) ^ std::rotl(words[2], 32) ^ std::rotl(words[3], 48) ^ slot.index)
        * 0x9E3779B97F4A7C15ull;
    RecentArt& recent = m_art.recent[mixed >> 58];
    if (recent.slot == slot.index && recent.tile == tile.bytes)
        return recent.encoded;
    auto const art = replacement(tile, slot);
    auto encoded = art ? replacement_entries(slot, *art, m_hd->scale) : nullptr;
    // Art the cache had no room for is asked for again next time.
    if (!art || encoded)
        recent = { tile.bytes, slot.index, encoded };
    return encoded;
}

void Frame::hd_texel(std::size_t t, uint32_t entry, uint8_t alpha)
{
    HdPlane& hd = *m_hd;
    if (alpha == 0 || (m_behind && hd.high[t]))
        return;
    if (alpha != 255) {
        // Past the frame's blends, partly clear texels are drawn from half alpha up and left out below.
        if (m_blends.size() >= m_blend_limit) {
            if (alpha < 128)
                return;
        } else {
            float const weight = float(alpha) / 255.0f;
            entry = BLEND | append_blend({ { entry, hd.pixels[t], 0, 0 }, { weight, 1.0f - weight, 0.0f, 0.0f } });
        }
    }
    hd.pixels[t] = entry;
    hd.high[t] = m_marking;
}

void Frame::hd_art_row(std::size_t t, EncodedArt const& art, uint32_t row, uint32_t column, std::size_t count,
                       bool mirrored)
{
    RowKind const kind = art.rows[row];
    if (kind == RowKind::Clear || count == 0)
        return;
    std::size_t const from = std::size_t(row) * 8 * art.scale + column;
    uint32_t const* values = art.values.data() + from;
    uint8_t const* alpha = art.alpha.data() + from;
    uint32_t* pixels = m_hd->pixels.data() + t;
    uint8_t* high = m_hd->high.data() + t;
    // Until a texel is marked, `behind` finds nothing and unmarked writes change no mark.
    rows::HighRule const rule = rows::high_rule(m_marking, m_behind, m_high_marked);
#ifdef QUILLON_WIDE
    if (wide::enabled()) {
        auto const [test, store, marking] = rule;
        if (kind != RowKind::Mixed) {
            if (kind == RowKind::Opaque)
                write_row_wide<true>(pixels, high, values, alpha, count, mirrored, test, store, marking);
            else
                write_row_wide<false>(pixels, high, values, alpha, count, mirrored, test, store, marking);
            return;
        }
        for (std::size_t i = 0; i < count; i += 16) {
            uint32_t const n = uint32_t(std::min<std::size_t>(16, count - i));
            uint32_t partial
                = write_block_wide<false>(pixels, high, values, alpha, i, n, mirrored, test, store, marking);
            for (; partial != 0; partial &= partial - 1) {
                std::size_t const k = i + std::size_t(__builtin_ctz(partial));
                std::ptrdiff_t const at = mirrored ? -std::ptrdiff_t(k) : std::ptrdiff_t(k);
                hd_texel(t + k, values[at], alpha[at]);
            }
        }
        return;
    }
#endif
    uint8_t const marking = m_marking;
    bool const copy = kind == RowKind::Opaque && !rule.test;
    if (copy && !mirrored) {
        std::copy_n(values, count, pixels);
        if (rule.store)
            std::fill_n(high, count, marking);
    } else if (kind == RowKind::Mixed) {
        for (std::size_t i = 0; i < count; ++i) {
            std::ptrdiff_t const at = mirrored ? -std::ptrdiff_t(i) : std::ptrdiff_t(i);
            hd_texel(t + i, values[at], alpha[at]);
        }
    } else if (copy) {
        std::reverse_copy(values + 1 - std::ptrdiff_t(count), values + 1, pixels);
        if (rule.store)
            std::fill_n(high, count, marking);
    } else if (mirrored) {
        write_masked<true>(pixels, high, values, alpha, count, m_behind, marking);
    } else {
        write_masked<false>(pixels, high, values, alpha, count, m_behind, marking);
    }
}

void Frame::art_tile_rows(EncodedArt const& encoded, int64_t px, int64_t y, Flip flip, uint8_t rows)
{
    int64_t const scale = m_hd->scale;
    int64_t const side = 8 * scale;
    int64_t const hd_width = int64_t(m_width) * scale;
    int64_t const clip_row = m_end / m_width;
    int64_t const clip_column = int64_t(m_end % m_width) * scale;
    drop_images();
    // A native row at a time: its texel rows share the tests and the columns.
    for (int64_t r = 0; r < 8; ++r) {
        int64_t const native = y + r;
        if (!(rows & (1u << r)) || native < 0 || native >= int64_t(HEIGHT) || native > clip_row)
            continue;
        int64_t const right_edge = native == clip_row ? clip_column : hd_width;
        int64_t const first = std::max<int64_t>(0, -px * scale);
        int64_t const last = std::min<int64_t>(side, right_edge - px * scale);
        if (first >= last)
            continue;
        uint32_t const column = uint32_t(flip.x ? side - 1 - first : first);
        for (int64_t s = 0; s < scale; ++s) {
            int64_t const dy = r * scale + s;
            int64_t const sy = flip.y ? side - 1 - dy : dy;
            hd_art_row(std::size_t((native * scale + s) * hd_width + px * scale + first), encoded, uint32_t(sy), column,
                       std::size_t(last - first), flip.x);
        }
    }
}

void Frame::hd_tile_run(Tile const& tile, Slot slot, ScreenPoint screen, uint32_t first, uint32_t row, uint32_t run,
                        Flip flip)
{
    int64_t const x = int64_t(screen.x) + m_origin_x;
    int64_t const y = screen.y;
    if (y < 0 || y >= HEIGHT)
        return;
    drop_images();
    // Clipped once, to the frame and to the clip line.
    first = std::min(first, 8u);
    run = std::min(run, 8 - first);
    int64_t const left = std::clamp<int64_t>(-x, 0, run);
    int64_t const to_edge = std::max<int64_t>(int64_t(m_width) - x, 0);
    int64_t const to_clip = std::max<int64_t>(int64_t(m_end) - y * m_width - std::max<int64_t>(x, 0), 0) + left;
    int64_t const right = std::min<int64_t>({ int64_t(run), to_edge, to_clip });
    if (left >= right)
        return;
    auto const art = m_hd ? replacement(tile, slot) : nullptr;
    auto const encoded = art ? replacement_entries(slot, *art, art->scale) : nullptr;
    uint32_t const tile_row = flip.y ? 7 - (row & 7) : (row & 7);
    for (int64_t dx = left; dx < right; ++dx) {
        uint32_t const column = flip.x ? uint32_t(7 - first - dx) : uint32_t(first + dx);
        uint8_t const index = tile.index(column, tile_row);
        if (index == 0)
            continue;
        // With art the HD half below draws the texels; without, the write fills the HD block too.
        if (encoded)
            write_native(uint32_t(y * m_width + x + dx), slot.index * 16 + index);
        else
            write_entry(uint32_t(x + dx), uint32_t(y), slot.index * 16 + index);
    }
    if (encoded)
        art_run_rows(*encoded, x + left, y, int64_t(first) + left, row & 7, right - left, flip);
}

void Frame::art_run_rows(EncodedArt const& encoded, int64_t x, int64_t y, int64_t first, uint32_t row, int64_t run,
                         Flip flip)
{
    uint32_t const L = encoded.scale;
    uint32_t const S = m_hd->scale;
    int64_t const fx = first * S;
    int64_t const count = run * S;
    std::size_t const hd_width = std::size_t(m_width) * S;
    for (uint32_t sy = 0; sy < S; ++sy) {
        int64_t ty = int64_t(row) * S + sy;
        if (flip.y)
            ty = 8 * int64_t(S) - 1 - ty;
        uint32_t const source_row = uint32_t(ty * L / S);
        std::size_t const out = (std::size_t(y) * S + sy) * hd_width + std::size_t(x) * S;
        if (L == S) {
            hd_art_row(out, encoded, source_row, uint32_t(flip.x ? 8 * int64_t(S) - 1 - fx : fx), std::size_t(count),
                       flip.x);
            continue;
        }
        if (encoded.rows[source_row] == RowKind::Clear)
            continue;
        std::size_t const source = std::size_t(source_row) * 8 * L;
        for (int64_t dx = 0; dx < count; ++dx) {
            int64_t tx = fx + dx;
            if (flip.x)
                tx = 8 * int64_t(S) - 1 - tx;
            std::size_t const at = source + std::size_t(tx * L / S);
            hd_texel(out + std::size_t(dx), encoded.values[at], encoded.alpha[at]);
        }
    }
}

void Frame::hd_tile_span(Tile const& tile, Slot slot, ScreenPoint screen, std::span<TileSample const> samples,
                         Flip flip)
{
    if (!m_hd)
        return;
    int64_t const S = m_hd->scale;
    int64_t const x = int64_t(screen.x) + int64_t(m_origin_x) * S;
    int64_t const py = screen.y;
    if (py < 0 || py >= int64_t(HEIGHT) * S)
        return;
    // Clipped once, to the plane and to the clip line.
    int64_t const run = int64_t(samples.size());
    int64_t const hd_width = int64_t(m_width) * S;
    int64_t const native_row = py / S * m_width;
    int64_t const end_x = std::min<int64_t>(std::max<int64_t>(int64_t(m_end) - native_row, 0), m_width) * S;
    int64_t const left = std::clamp<int64_t>(-x, 0, run);
    int64_t const right = std::min<int64_t>(run, std::max<int64_t>(end_x - std::max<int64_t>(x, 0), 0) + left);
    if (left >= right || x >= hd_width)
        return;
    drop_images();
    // Texel of sample k: first + k (x + left is on the plane).
    std::size_t const first = std::size_t(py * hd_width + x + left) - std::size_t(left);
    SpanArt& cell = m_art.last_span;
    if (cell.slot != slot.index || cell.tile != tile.bytes) {
        auto const art = replacement(tile, slot);
        // Without art (or room for it) the game's own tile, sampled per texel the same way.
        auto encoded = art ? replacement_entries(slot, *art, art->scale) : nullptr;
        // Blank cells, common in planes, draw nothing.
        bool const blank = encoded
            ? std::all_of(encoded->rows.begin(), encoded->rows.end(), [](RowKind k) { return k == RowKind::Clear; })
            : std::all_of(tile.bytes.begin(), tile.bytes.end(), [](uint8_t b) { return b == 0; });
        m_art.last_span = { tile.bytes, slot.index, std::move(encoded), blank };
    }
    if (cell.blank)
        return;
    EncodedArt const* encoded = cell.encoded.get();
    int64_t const L = encoded ? encoded->scale : 1;
    int64_t const side = 8 * L;
    uint32_t* const pixels = m_hd->pixels.data();
    uint8_t* const high = m_hd->high.data();
    for (int64_t k = left; k < right; ++k) {
        int64_t column = texel_at(samples[std::size_t(k)].u * float(L), side);
        int64_t row = texel_at(samples[std::size_t(k)].v * float(L), side);
        if (flip.x)
            column = side - 1 - column;
        if (flip.y)
            row = side - 1 - row;
        uint32_t entry;
        uint8_t alpha;
        if (encoded) {
            std::size_t const at = std::size_t(row * side + column);
            entry = encoded->values[at];
            alpha = encoded->alpha[at];
        } else {
            uint8_t const index = tile.index(unsigned(column), unsigned(row));
            entry = slot.index * 16 + index;
            alpha = index != 0 ? 255 : 0;
        }
        std::size_t const t = first + std::size_t(k);
        if (alpha == 255) {
            if (!(m_behind && high[t])) {
                pixels[t] = entry;
                high[t] = m_marking;
            }
        } else if (alpha != 0) {
            hd_texel(t, entry, alpha);
        }
    }
}

} // namespace quillon::render
