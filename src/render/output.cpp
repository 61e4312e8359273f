#include "render/frame.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <ostream>
#include <system_error>

namespace quillon {

namespace {

// Colours are packed r | g << 8 | b << 16 so that one 4-byte store writes a pixel's RGB bytes.
constexpr uint32_t pack(Color c) { return uint32_t(c.r) | (uint32_t(c.g) << 8) | (uint32_t(c.b) << 16); }
constexpr uint32_t pack_direct(uint32_t entry)
{
    return ((entry >> 16) & 0xFF) | (entry & 0xFF00) | ((entry & 0xFF) << 16);
}
constexpr uint8_t red(uint32_t packed) { return uint8_t(packed); }
constexpr uint8_t green(uint32_t packed) { return uint8_t(packed >> 8); }
constexpr uint8_t blue(uint32_t packed) { return uint8_t(packed >> 16); }

// Stores a packed colour at `out`; may write one byte past the three, which the buffers leave room for.
inline void store(uint8_t* out, uint32_t packed)
{
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out, &packed, 4);
    } else {
        out[0] = red(packed);
        out[1] = green(packed);
        out[2] = blue(packed);
    }
}

// A float channel sum rounded to the nearest integer, halves away from zero, within 0..255.
uint32_t round_channel(float sum)
{
    if (!(sum > 0.0f))
        return 0;
    if (sum >= 255.0f)
        return 255;
    return uint32_t(std::round(sum));
}

std::string system_message(int code) { return std::system_category().message(code ? code : EIO); }

// Blends nested deeper than this resolve as black; real frames nest a handful.
constexpr uint32_t BLEND_DEPTH_LIMIT = 4096;

} // namespace

uint32_t Frame::resolve_entry(uint32_t entry, uint32_t depth) const
{
    if (entry & DIRECT)
        return pack_direct(entry);
    if (entry & BLEND) {
        uint32_t const number = entry & ~BLEND;
        // A blend only ever holds blends made before it, so the walk ends.
        if (number >= m_blends.size() || number >= depth)
            return 0;
        PixelBlend const& blend = m_blends[number];
        float sums[3] = {0.0f, 0.0f, 0.0f};
        for (std::size_t k = 0; k < 4; ++k) {
            float const weight = blend.weights[k];
            if (weight == 0.0f)
                continue;
            uint32_t const part = resolve_entry(blend.entries[k], number);
            sums[0] += float(red(part)) * weight;
            sums[1] += float(green(part)) * weight;
            sums[2] += float(blue(part)) * weight;
        }
        return round_channel(sums[0]) | (round_channel(sums[1]) << 8) | (round_channel(sums[2]) << 16);
    }
    if (entry & TINT) {
        uint32_t const number = entry & ~TINT;
        return number < m_tint_colors.size() ? m_tint_colors[number] : 0;
    }
    return entry < m_table.size() ? m_table[entry] : 0;
}

void Frame::resolve_tints()
{
    auto const& tints = m_art.tints;
    m_tint_colors.resize(tints.size());
    std::size_t const known = m_slots.size() * 16;
    for (std::size_t n = 0; n < tints.size(); ++n) {
        Tint const& tint = tints[n];
        // A tint kept from an earlier frame may name a slot this frame lacks; no pixel uses it.
        uint32_t const live = tint.entry < known ? m_table[tint.entry] : 0;
        uint32_t const live_channels[3] = {red(live), green(live), blue(live)};
        uint32_t const color[3] = {tint.color.r, tint.color.g, tint.color.b};
        uint32_t const reference[3] = {tint.reference.r, tint.reference.g, tint.reference.b};
        uint32_t const total = reference[0] + reference[1] + reference[2];
        uint32_t const live_total = live_channels[0] + live_channels[1] + live_channels[2];
        uint32_t out[3];
        for (std::size_t i = 0; i < 3; ++i) {
            uint32_t value = reference[i] != 0 ? color[i] * live_channels[i] / reference[i]
                                               : color[i] * live_total / std::max<uint32_t>(total, 1);
            out[i] = std::min<uint32_t>(value, 255);
        }
        m_tint_colors[n] = out[0] | (out[1] << 8) | (out[2] << 16);
    }
}

void Frame::resolve_pixels(
    std::span<uint32_t const> plane, uint32_t row_width, uint32_t scale, std::vector<uint8_t>& out)
{
    std::size_t const known = m_slots.size() * 16;
    for (std::size_t s = 0; s < m_slots.size(); ++s) {
        for (std::size_t i = 0; i < 16; ++i)
            m_table[s * 16 + i] = pack(m_slots[s].colors[i]);
    }
    std::fill(m_table.begin() + std::ptrdiff_t(known), m_table.end(), 0u);
    resolve_tints();

    uint32_t const table_size = uint32_t(m_table.size());
    uint32_t const* table = m_table.data();
    std::size_t next_change = 0;
    uint32_t const rows = HEIGHT * scale;
    for (uint32_t y = 0; y < rows; ++y) {
        // CRAM changes take effect from the first row of their display line, and accumulate down the frame.
        bool applied = false;
        while (next_change < m_changes.size() && m_changes[next_change].line <= y / scale) {
            CramChange const& change = m_changes[next_change++];
            for (std::size_t s = 0; s < m_slots.size(); ++s) {
                if (m_slots[s].cram != change.cram_line)
                    continue;
                for (std::size_t i = 0; i < 16; ++i)
                    m_table[s * 16 + i] = pack(change.colors[i]);
            }
            applied = true;
        }
        if (applied && !m_art.tints.empty())
            resolve_tints();

        uint32_t const* source = plane.data() + std::size_t(y) * row_width;
        uint8_t* dest = out.data() + std::size_t(y) * row_width * 3;
        for (uint32_t x = 0; x < row_width; ++x) {
            uint32_t const entry = source[x];
            uint32_t color;
            if (entry < table_size)
                color = table[entry];
            else if (entry & DIRECT)
                color = pack_direct(entry);
            else
                color = resolve_entry(entry, uint32_t(m_blends.size()));
            store(dest + std::size_t(x) * 3, color);
        }
    }
}

std::span<uint8_t const> Frame::rgb()
{
    std::size_t const bytes = std::size_t(m_width) * HEIGHT * 3;
    if (!m_rgb_valid) {
        resolve_pixels(m_pixels, m_width, 1, m_rgb);
        m_rgb_valid = true;
    }
    return {m_rgb.data(), bytes};
}

std::span<uint8_t const> Frame::presentation_rgb()
{
    if (!m_hd)
        return rgb();
    HdPlane& hd = *m_hd;
    if (!hd.rgb_valid) {
        resolve_pixels(hd.pixels, m_width * hd.scale, hd.scale, hd.rgb);
        hd.rgb_valid = true;
    }
    return {hd.rgb.data(), hd.pixels.size() * 3};
}

uint64_t Frame::checksum()
{
    // FNV-1a, 64-bit.
    uint64_t hash = 0xcbf29ce484222325ull;
    for (uint8_t byte : rgb()) {
        hash ^= byte;
        hash *= 0x100000001b3ull;
    }
    return hash;
}

Result<void> Frame::write_ppm(std::ostream& output)
{
    auto const image = presentation_rgb();
    std::string const header = fmt::format("P6\n{} {}\n255\n", output_width(), output_height());
    errno = 0;
    output.write(header.data(), std::streamsize(header.size()));
    if (output)
        output.write(reinterpret_cast<char const*>(image.data()), std::streamsize(image.size()));
    if (output)
        output.flush();
    if (!output)
        return fail(system_message(errno));
    return {};
}

Result<void> Frame::write_ppm_file(std::filesystem::path const& path)
{
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return fail(fmt::format("{}: {}", path.string(), system_message(errno)));
    TRY(write_ppm(file));
    errno = 0;
    file.close();
    if (!file)
        return fail(system_message(errno));
    return {};
}

void Frame::bake(std::array<uint8_t, 256> const& map)
{
    auto const recolor = [&map](uint8_t const* rgb) {
        return DIRECT | (uint32_t(map[rgb[0]]) << 16) | (uint32_t(map[rgb[1]]) << 8) | map[rgb[2]];
    };
    if (m_hd)
        presentation_rgb();
    auto const native = rgb();
    for (std::size_t i = 0; i < m_pixels.size(); ++i)
        m_pixels[i] = recolor(native.data() + i * 3);
    if (m_hd) {
        for (std::size_t t = 0; t < m_hd->pixels.size(); ++t)
            m_hd->pixels[t] = recolor(m_hd->rgb.data() + t * 3);
    }
    m_slots.clear();
    m_blends.clear();
    m_art.reset();
    drop_images();
}

void Frame::fade(Fade fade)
{
    if (fade.is_identity())
        return;
    std::array<uint8_t, 256> table;
    for (unsigned v = 0; v < 256; ++v)
        table[v] = fade.channel(uint8_t(v));

    // Faded copies double the slots; past the limit the frame bakes instead.
    uint32_t const first = uint32_t(m_slots.size());
    if (first * 2 > SLOT_LIMIT) {
        bake(table);
        return;
    }
    drop_images();
    // Encoded art names slots and tints that are moving; the next clear resets the caches.
    m_art.forget_lookups();
    m_art.dirty = true;

    for (uint32_t s = 0; s < first; ++s) {
        PaletteSlot copy = m_slots[s];
        for (Color& c : copy.colors)
            c = {table[c.r], table[c.g], table[c.b]};
        m_slots.push_back(copy);
    }
    uint32_t const shift = first * 16;
    auto const rewrite = [&](uint32_t entry) -> uint32_t {
        if (entry & DIRECT) {
            return DIRECT | (uint32_t(table[(entry >> 16) & 0xFF]) << 16) | (uint32_t(table[(entry >> 8) & 0xFF]) << 8)
                | table[entry & 0xFF];
        }
        if (entry & (BLEND | TINT))
            return entry;
        // The same colour index in the faded copy of its slot.
        return entry + shift;
    };
    for (Tint& tint : m_art.tints)
        tint.entry = rewrite(tint.entry);
    for (PixelBlend& blend : m_blends) {
        for (uint32_t& entry : blend.entries)
            entry = rewrite(entry);
    }
    for (uint32_t& entry : m_pixels)
        entry = rewrite(entry);
    if (m_hd) {
        for (uint32_t& entry : m_hd->pixels)
            entry = rewrite(entry);
    }
}

} // namespace quillon
