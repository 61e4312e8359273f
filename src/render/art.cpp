#include "render/frame.h"

#include <algorithm>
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

} // namespace

void Frame::set_art_pack(std::shared_ptr<ArtSource const> pack)
{
    m_art.reset();
    m_art_pack = std::move(pack);
    if (m_art_pack)
        set_hd_plane(std::clamp<uint32_t>(m_art_pack->art_scale(), 1, 10));
    else
        set_hd_plane(std::nullopt);
    clear(BLACK);
}

bool Frame::set_output_scale(uint32_t scale)
{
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
    Color const color {texel[0], texel[1], texel[2]};
    if (color == reference)
        return entry;
    Tint const tint {color, reference, entry};
    auto [at, added] = m_art.tint_entries.try_emplace(tint, uint32_t(m_art.tints.size()));
    if (added)
        m_art.tints.push_back(tint);
    return TINT | at->second;
}

std::shared_ptr<EncodedArt const> Frame::replacement_entries(Slot slot, Replacement const& art, uint32_t scale)
{
    ArtKey const key {&art, slot.index, scale};
    if (auto found = m_art.entries.find(key); found != m_art.entries.end())
        return found->second;
    auto encoded = std::make_shared<EncodedArt>();
    encoded->scale = scale;
    uint32_t const side = 8 * scale;
    uint32_t const source_side = 8 * art.scale;
    encoded->pixels.resize(std::size_t(side) * side);
    std::unordered_map<uint32_t, uint32_t> converted;
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            std::size_t const source = std::size_t(y * art.scale / scale) * source_side + x * art.scale / scale;
            std::array<uint8_t, 4> const texel = source < art.pixels.size() ? art.pixels[source] : std::array<uint8_t, 4> {};
            uint32_t entry = 0;
            if (texel[3] != 0) {
                uint32_t const rgba = uint32_t(texel[0]) | uint32_t(texel[1]) << 8 | uint32_t(texel[2]) << 16;
                auto [at, added] = converted.try_emplace(rgba, 0);
                if (added)
                    at->second = encode_color(texel, art.palette, slot);
                entry = at->second;
            }
            encoded->pixels[std::size_t(y) * side + x] = {entry, texel[3]};
        }
    }
    encoded->values.resize(encoded->pixels.size());
    encoded->row_alpha.resize(side);
    for (uint32_t y = 0; y < side; ++y) {
        bool all_opaque = true, all_clear = true;
        for (uint32_t x = 0; x < side; ++x) {
            auto const [entry, alpha] = encoded->pixels[std::size_t(y) * side + x];
            encoded->values[std::size_t(y) * side + x] = entry;
            all_opaque = all_opaque && alpha == 255;
            all_clear = all_clear && alpha == 0;
        }
        encoded->row_alpha[y] = all_opaque ? 255 : all_clear ? 0 : 128;
    }
    m_art.bytes += 12 * encoded->pixels.size() + side;
    m_art.entries.emplace(key, encoded);
    return encoded;
}

void Frame::hd_texel(std::size_t t, uint32_t entry, uint8_t alpha)
{
    HdPlane& hd = *m_hd;
    if (alpha == 0 || (m_behind && hd.high[t]))
        return;
    if (alpha != 255) {
        float const weight = float(alpha) / 255.0f;
        entry = BLEND | append_blend({{entry, hd.pixels[t], 0, 0}, {weight, 1.0f - weight, 0.0f, 0.0f}});
    }
    hd.pixels[t] = entry;
    hd.high[t] = m_marking;
}

void Frame::hd_copy(std::size_t t, std::span<uint32_t const> entries)
{
    HdPlane& hd = *m_hd;
    bool const any_high = m_behind && std::any_of(hd.high.begin() + std::ptrdiff_t(t),
        hd.high.begin() + std::ptrdiff_t(t + entries.size()), [](uint8_t h) { return h != 0; });
    if (!any_high) {
        std::copy(entries.begin(), entries.end(), hd.pixels.begin() + std::ptrdiff_t(t));
        std::fill_n(hd.high.begin() + std::ptrdiff_t(t), entries.size(), uint8_t(m_marking));
        return;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (!hd.high[t + i]) {
            hd.pixels[t + i] = entries[i];
            hd.high[t + i] = m_marking;
        }
    }
}

void Frame::art_tile_rows(Replacement const& art, Slot slot, int64_t px, int64_t y, Flip flip, uint8_t rows)
{
    uint32_t const scale = m_hd->scale;
    auto const encoded = replacement_entries(slot, art, scale);
    int64_t const side = 8 * int64_t(scale);
    int64_t const hd_width = int64_t(m_width) * scale;
    int64_t const hd_height = int64_t(HEIGHT) * scale;
    int64_t const clip_row = m_end / m_width;
    int64_t const clip_column = int64_t(m_end % m_width) * scale;
    drop_images();
    for (int64_t dy = 0; dy < side; ++dy) {
        if (!(rows & (1u << (dy / scale))))
            continue;
        int64_t const ty = y * scale + dy;
        if (ty < 0 || ty >= hd_height || ty / scale > clip_row)
            continue;
        int64_t const sy = flip.y ? side - 1 - dy : dy;
        uint8_t const row_alpha = encoded->row_alpha[std::size_t(sy)];
        if (row_alpha == 0)
            continue;
        // The texel columns inside the plane and before the clip, once a row.
        int64_t const right_edge = ty / scale == clip_row ? clip_column : hd_width;
        int64_t const first = std::max<int64_t>(0, -px * scale);
        int64_t const last = std::min<int64_t>(side, right_edge - px * scale);
        if (first >= last)
            continue;
        std::size_t const out = std::size_t(ty * hd_width + px * scale);
        std::size_t const source = std::size_t(sy * side);
        if (!flip.x && row_alpha == 255) {
            hd_copy(out + std::size_t(first), std::span(encoded->values).subspan(source + std::size_t(first), std::size_t(last - first)));
            continue;
        }
        for (int64_t dx = first; dx < last; ++dx) {
            auto const [entry, alpha] = encoded->pixels[source + std::size_t(flip.x ? side - 1 - dx : dx)];
            hd_texel(out + std::size_t(dx), entry, alpha);
        }
    }
}

void Frame::hd_tile_run(Tile const& tile, Slot slot, ScreenPoint screen, uint32_t first, uint32_t row, uint32_t run, Flip flip)
{
    auto const art = m_hd ? replacement(tile, slot) : nullptr;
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
    int64_t const right = std::min<int64_t>({int64_t(run), to_edge, to_clip});
    if (left >= right)
        return;
    uint32_t const tile_row = flip.y ? 7 - (row & 7) : (row & 7);
    for (int64_t dx = left; dx < right; ++dx) {
        uint32_t const column = flip.x ? uint32_t(7 - first - dx) : uint32_t(first + dx);
        uint8_t const index = tile.index(column, tile_row);
        if (index == 0)
            continue;
        // With art the HD half below draws the texels; without, the write fills the HD block too.
        if (art)
            write_native(uint32_t(y * m_width + x + dx), slot.index * 16 + index);
        else
            write_entry(uint32_t(x + dx), uint32_t(y), slot.index * 16 + index);
    }
    if (!art)
        return;

    uint32_t const L = art->scale;
    uint32_t const S = m_hd->scale;
    auto const encoded = replacement_entries(slot, *art, L);
    int64_t const source_side = 8 * int64_t(L);
    int64_t const fx = (int64_t(first) + left) * S;
    int64_t const count = (right - left) * S;
    std::size_t const hd_width = std::size_t(m_width) * S;
    for (uint32_t sy = 0; sy < S; ++sy) {
        int64_t ty = int64_t(row & 7) * S + sy;
        if (flip.y)
            ty = 8 * int64_t(S) - 1 - ty;
        int64_t const source_row = ty * L / S;
        uint8_t const row_alpha = encoded->row_alpha[std::size_t(source_row)];
        if (row_alpha == 0)
            continue;
        std::size_t const out = (std::size_t(y) * S + sy) * hd_width + std::size_t(x + left) * S;
        std::size_t const source = std::size_t(source_row * source_side);
        if (L == S && !flip.x && row_alpha == 255) {
            hd_copy(out, std::span(encoded->values).subspan(source + std::size_t(fx), std::size_t(count)));
            continue;
        }
        for (int64_t dx = 0; dx < count; ++dx) {
            int64_t tx = fx + dx;
            if (flip.x)
                tx = 8 * int64_t(S) - 1 - tx;
            auto const [entry, alpha] = encoded->pixels[source + std::size_t(tx * L / S)];
            hd_texel(out + std::size_t(dx), entry, alpha);
        }
    }
}

void Frame::hd_tile_span(Tile const& tile, Slot slot, ScreenPoint screen, std::span<TileSample const> samples, Flip flip)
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
    auto const art = replacement(tile, slot);
    if (!art) {
        // The game's own tile, sampled per texel.
        for (int64_t k = left; k < right; ++k) {
            int64_t const column = texel_at(samples[std::size_t(k)].u, 8);
            int64_t const row = texel_at(samples[std::size_t(k)].v, 8);
            uint8_t const index = tile.index(unsigned(flip.x ? 7 - column : column), unsigned(flip.y ? 7 - row : row));
            if (index != 0)
                hd_texel(first + std::size_t(k), slot.index * 16 + index, 255);
        }
        return;
    }
    uint32_t const L = art->scale;
    auto const encoded = replacement_entries(slot, *art, L);
    int64_t const side = 8 * int64_t(L);
    for (int64_t k = left; k < right; ++k) {
        int64_t column = texel_at(samples[std::size_t(k)].u * float(L), side);
        int64_t row = texel_at(samples[std::size_t(k)].v * float(L), side);
        if (flip.x)
            column = side - 1 - column;
        if (flip.y)
            row = side - 1 - row;
        auto const [entry, alpha] = encoded->pixels[std::size_t(row * side + column)];
        hd_texel(first + std::size_t(k), entry, alpha);
    }
}

} // namespace quillon::render
