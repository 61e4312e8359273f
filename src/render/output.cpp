#include "render/frame.h"

#include "render/checksum.h"
#include "render/wide.h"
#include "platform/output.h"
#include "platform/text.h"

#include <fmt/core.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <ostream>
#include <system_error>

namespace quillon::render {

namespace {

// Colours are packed as the low 24 bits of a direct entry: red in bits 16-23, green 8-15, blue 0-7.
constexpr uint32_t pack(Color c) { return (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | uint32_t(c.b); }
constexpr uint32_t pack_channels(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
constexpr uint8_t red(uint32_t packed) { return uint8_t(packed >> 16); }
constexpr uint8_t green(uint32_t packed) { return uint8_t(packed >> 8); }
constexpr uint8_t blue(uint32_t packed) { return uint8_t(packed); }

// Stores a packed colour (or a direct entry) at `out` as red, green, blue; may write one byte past the three,
// which the buffers leave room for.
inline void store(uint8_t* out, uint32_t packed)
{
    if constexpr (std::endian::native == std::endian::little) {
        uint32_t const bytes = __builtin_bswap32(packed) >> 8;
        std::memcpy(out, &bytes, 4);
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
    // std::round without the library call: below 255 the fraction is exact.
    uint32_t const whole = uint32_t(sum);
    return whole + (sum - float(whole) >= 0.5f ? 1 : 0);
}

std::string system_message(int code) { return std::generic_category().message(code ? code : EIO); }

// Blends nested deeper than this resolve as black; real frames nest a handful.
constexpr uint32_t BLEND_DEPTH_LIMIT = 4096;

#ifdef QUILLON_WIDE
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
// GCC 12's AVX-512 headers start some results from an undefined register and warn about it.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#endif
// The first SMALL_TABLE slot entries and tints in eight registers: most blocks look their colours up by
// permutes, far cheaper than a gather.
constexpr uint32_t SMALL_TABLE = 64;

struct SmallTable {
    __m512i parts[8]; // slot entries 0..63, then tints 0..63
};

QUILLON_WIDE_TARGET inline SmallTable load_small_table(uint32_t const* table, uint32_t table_size, uint32_t tint_count)
{
    SmallTable small;
    for (uint32_t k = 0; k < 4; ++k) {
        small.parts[k] = _mm512_loadu_si512(table + 16 * k);
        // Tints past the list are never looked up; the mask keeps the loads inside the table.
        uint32_t const present = std::min<uint32_t>(tint_count - std::min(tint_count, 16 * k), 16);
        small.parts[4 + k] = _mm512_maskz_loadu_epi32(__mmask16((1u << present) - 1), table + table_size + 16 * k);
    }
    return small;
}

// Colours of sixteen lanes numbered 0..127 (bits 0-4 pick within a register pair, bits 5 and 6 the pair).
QUILLON_WIDE_TARGET inline __m512i small_lookup(SmallTable const& small, __m512i at)
{
    __m512i pairs[4];
    for (std::size_t k = 0; k < 4; ++k)
        pairs[k] = _mm512_permutex2var_epi32(small.parts[2 * k], at, small.parts[2 * k + 1]);
    __mmask16 const upper_half = _mm512_test_epi32_mask(at, _mm512_set1_epi32(32));
    __mmask16 const tints = _mm512_test_epi32_mask(at, _mm512_set1_epi32(64));
    __m512i const slots = _mm512_mask_blend_epi32(upper_half, pairs[0], pairs[1]);
    __m512i const tinted = _mm512_mask_blend_epi32(upper_half, pairs[2], pairs[3]);
    return _mm512_mask_blend_epi32(tints, slots, tinted);
}

// Output byte 3i + c is byte 4i + 2 - c of the packed colours: red, green, blue.
alignas(64) constexpr std::array<uint8_t, 64> RGB_ORDER = [] {
    std::array<uint8_t, 64> order {};
    for (unsigned i = 0; i < 16; ++i) {
        order[3 * i] = uint8_t(4 * i + 2);
        order[3 * i + 1] = uint8_t(4 * i + 1);
        order[3 * i + 2] = uint8_t(4 * i);
    }
    return order;
}();

// Resolves a run of slot, tint and direct entries sixteen at a time, up to the first block holding any other
// kind; returns how many pixels it resolved. `room` is the bytes the buffer holds from `dest` on: a block's 48
// bytes go out in a whole 64-byte store where there is room past them (what follows is resolved later and
// overwrites the rest), as a masked store costs several times more.
QUILLON_WIDE_TARGET uint32_t resolve_run_wide(uint32_t const* source, uint32_t count, uint32_t const* table,
                                              uint32_t table_size, uint32_t tint_count, uint8_t* dest, std::size_t room)
{
    __m512i const byte_order = _mm512_load_si512(RGB_ORDER.data());
    __m512i const limit = _mm512_set1_epi32(int(table_size));
    __m512i const tint_limit = _mm512_set1_epi32(int(tint_count));
    __m512i const small_limit = _mm512_set1_epi32(int(SMALL_TABLE));
    __m512i const tint_kind = _mm512_set1_epi32(int(Frame::TINT));
    __m512i const kinds = _mm512_set1_epi32(int(Frame::DIRECT | Frame::BLEND | Frame::TINT));
    // Loaded at the first block that uses it: runs often end at their first block, on a blend.
    SmallTable small;
    bool small_loaded = false;
    uint32_t x = 0;
    for (; x + 16 <= count; x += 16) {
        __m512i const entries = _mm512_loadu_si512(source + x);
        __mmask16 const plain = _mm512_cmplt_epu32_mask(entries, limit);
        __mmask16 const direct = _mm512_movepi32_mask(entries);
        __m512i const numbers = _mm512_andnot_si512(tint_kind, entries);
        __mmask16 const tint = _mm512_cmpeq_epi32_mask(_mm512_and_si512(entries, kinds), tint_kind)
            & _mm512_cmplt_epu32_mask(numbers, tint_limit);
        if (__mmask16(plain | direct | tint) != 0xFFFF)
            break;
        // Tint colours follow the slot colours in the table; blocks of direct colours need no look-up.
        __m512i colors = entries;
        if (__mmask16(plain | tint) != 0) {
            __mmask16 const small_plain = _mm512_cmplt_epu32_mask(entries, small_limit);
            __mmask16 const small_tint = _mm512_mask_cmplt_epu32_mask(tint, numbers, small_limit);
            if (__mmask16(small_plain | small_tint | direct) == 0xFFFF) {
                if (!small_loaded) {
                    small = load_small_table(table, table_size, tint_count);
                    small_loaded = true;
                }
                __m512i const at = _mm512_mask_add_epi32(entries, tint, numbers, small_limit);
                colors = _mm512_mask_blend_epi32(plain | tint, entries, small_lookup(small, at));
            } else {
                __m512i const at = _mm512_mask_add_epi32(entries, tint, numbers, limit);
                colors = _mm512_mask_i32gather_epi32(entries, plain | tint, at, table, 4);
            }
        }
        __m512i const bytes = _mm512_permutexvar_epi8(byte_order, colors);
        if (std::size_t(x) * 3 + 64 <= room)
            _mm512_storeu_si512(dest + x * 3, bytes);
        else
            _mm512_mask_storeu_epi8(dest + x * 3, 0x0000FFFFFFFFFFFFull, bytes);
    }
    return x;
}
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic pop
#endif
#endif

} // namespace

uint32_t Frame::resolve_entry(uint32_t entry, uint32_t limit, uint32_t depth) const
{
    if (entry & DIRECT)
        return entry & 0xFFFFFF;
    if (entry & BLEND) {
        uint32_t const number = entry & ~BLEND;
        // A blend only ever holds blends made before it, so the walk ends; the depth bounds the stack.
        if (number >= m_blends.size() || number >= limit || depth >= BLEND_DEPTH_LIMIT)
            return 0;
        PixelBlend const& blend = m_blends[number];
        float sums[3] = { 0.0f, 0.0f, 0.0f };
        for (std::size_t k = 0; k < 4; ++k) {
            float const weight = blend.weights[k];
            if (weight == 0.0f)
                continue;
            uint32_t const part = resolve_entry(blend.entries[k], number, depth + 1);
            sums[0] += float(red(part)) * weight;
            sums[1] += float(green(part)) * weight;
            sums[2] += float(blue(part)) * weight;
        }
        return pack_channels(round_channel(sums[0]), round_channel(sums[1]), round_channel(sums[2]));
    }
    if (entry & TINT) {
        uint32_t const number = entry & ~TINT;
        return number < m_table.size() - TINT_TABLE ? m_table[TINT_TABLE + number] : 0;
    }
    return entry < TINT_TABLE ? m_table[entry] : 0;
}

void Frame::resolve_tints()
{
    auto const& tints = m_art.tints;
    m_table.resize(TINT_TABLE + tints.size());
    std::size_t const known = m_slots.size() * 16;
    for (std::size_t n = 0; n < tints.size(); ++n) {
        Tint const& tint = tints[n];
        // A tint kept from an earlier frame may name a slot this frame lacks; no pixel uses it.
        uint32_t const live = tint.entry < known ? m_table[tint.entry] : 0;
        uint32_t const live_channels[3] = { red(live), green(live), blue(live) };
        uint32_t const color[3] = { tint.color.r, tint.color.g, tint.color.b };
        uint32_t const reference[3] = { tint.reference.r, tint.reference.g, tint.reference.b };
        uint32_t const total = reference[0] + reference[1] + reference[2];
        uint32_t const live_total = live_channels[0] + live_channels[1] + live_channels[2];
        uint32_t out[3];
        for (std::size_t i = 0; i < 3; ++i) {
            uint32_t value = reference[i] != 0 ? color[i] * live_channels[i] / reference[i]
                                               : color[i] * live_total / std::max<uint32_t>(total, 1);
            out[i] = std::min<uint32_t>(value, 255);
        }
        m_table[TINT_TABLE + n] = pack_channels(out[0], out[1], out[2]);
    }
}

void Frame::resolve_pixels(std::span<uint32_t const> plane, uint32_t row_width, uint32_t scale,
                           std::vector<uint8_t>& out)
{
    std::size_t const known = m_slots.size() * 16;
    for (std::size_t s = 0; s < m_slots.size(); ++s) {
        for (std::size_t i = 0; i < 16; ++i)
            m_table[s * 16 + i] = pack(m_slots[s].colors[i]);
    }
    std::fill(m_table.begin() + std::ptrdiff_t(known), m_table.begin() + TINT_TABLE, 0u);
    resolve_tints();

    uint32_t const table_size = TINT_TABLE;
#ifdef QUILLON_WIDE
    bool const wide = wide::enabled();
#endif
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
        for (uint32_t x = 0; x < row_width;) {
#ifdef QUILLON_WIDE
            if (wide)
                x += resolve_run_wide(source + x, row_width - x, table, table_size, uint32_t(m_art.tints.size()),
                                      dest + std::size_t(x) * 3,
                                      out.size() - std::size_t(dest - out.data()) - std::size_t(x) * 3);
#endif
            for (uint32_t const stop = std::min(row_width, x + 16); x < stop; ++x) {
                uint32_t const entry = source[x];
                // Slot and direct entries, the bulk of a frame, by a select rather than a branch: they mix freely.
                uint32_t color = (entry & DIRECT) ? entry : table[entry & (SLOT_LIMIT * 16 - 1)];
                // Blends, tints and slots past the table.
                if (entry - table_size < DIRECT - table_size) [[unlikely]]
                    color = resolve_entry(entry, uint32_t(m_blends.size()), 0);
                store(dest + std::size_t(x) * 3, color);
            }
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
    return { m_rgb.data(), bytes };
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
    return { hd.rgb.data(), hd.pixels.size() * 3 };
}

uint64_t Frame::checksum() { return fnv1a64(rgb()); }

Result<void> Frame::write_ppm(std::ostream& output, Picture picture)
{
    bool const native = picture == Picture::Native;
    auto const image = native ? rgb() : presentation_rgb();
    std::string const header = native ? fmt::format("P6\n{} {}\n255\n", m_width, HEIGHT)
                                      : fmt::format("P6\n{} {}\n255\n", output_width(), output_height());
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
    std::ofstream file = platform::open_output(path);
    if (!file)
        return fail(fmt::format("{}: {}", platform::utf8(path), system_message(errno)));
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
            c = { table[c.r], table[c.g], table[c.b] };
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

} // namespace quillon::render
