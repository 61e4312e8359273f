// The input is a program of drawing operations with arbitrary coordinates, sizes, palettes, weights and offsets;
// no sequence of them may read or write outside the frame.
#include "render/frame.h"

#include <cstring>

namespace {

// Reads the input as a stream of fixed-size values. Once the bytes run out every value comes back
// zero, so a program of any length ends cleanly.
struct Reader {
    std::uint8_t const* data;
    std::size_t size;
    std::size_t at = 0;

    bool done() const { return at >= size; }
    template <typename T>
    T next()
    {
        T value {};
        // Copies at most the bytes that are left and leaves the rest of the value zero. at still
        // moves by the full size, and min(at, size) keeps the count from wrapping once at is past
        // the end.
        std::size_t const n = std::min(sizeof(T), size - std::min(at, size));
        std::memcpy(&value, data + at, n);
        at += sizeof(T);
        return value;
    }
    // The three bytes are read in order, because the elements of a braced list are evaluated left
    // to right.
    quillon::render::Color color() { return { next<std::uint8_t>(), next<std::uint8_t>(), next<std::uint8_t>() }; }
    quillon::render::Palette palette()
    {
        quillon::render::Palette palette;
        // One byte seeds every entry: entry i is seed+i, seed*i and seed^i, each cut to a byte.
        // Seed 3 gives entry 2 as 5, 6, 1.
        std::uint8_t const seed = next<std::uint8_t>();
        for (std::size_t i = 0; i < palette.size(); ++i)
            palette[i] = { std::uint8_t(seed + i), std::uint8_t(seed * i), std::uint8_t(seed ^ i) };
        return palette;
    }
    quillon::render::PaletteRef palette_ref()
    {
        std::uint8_t const line = next<std::uint8_t>();
        auto colors = palette();
        return line & 0x80 ? quillon::render::PaletteRef::fixed(colors)
                           : quillon::render::PaletteRef::cram(line & 7, colors);
    }
    std::optional<quillon::render::Sample> sample(quillon::render::Frame& frame)
    {
        // An odd pick is an empty sample and reads nothing more. An even pick reads a slot word
        // and keeps pick >> 1, from 0 to 127, as the sample's second value.
        std::uint8_t const pick = next<std::uint8_t>();
        if (pick & 1)
            return std::nullopt;
        return quillon::render::Sample { quillon::render::Slot { next<std::uint16_t>() }, std::uint8_t(pick >> 1) };
        (void)frame;
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    Reader in { data, size };
    // Frames are reused from input to input, as the program reuses its frame; each starts afresh.
    static quillon::render::Frame frames[2][3] = {
        { quillon::render::Frame(quillon::render::WIDTH), quillon::render::Frame(quillon::render::WIDTH),
          quillon::render::Frame(quillon::render::WIDTH) },
        { quillon::render::Frame(quillon::render::WIDE_WIDTH), quillon::render::Frame(quillon::render::WIDE_WIDTH),
          quillon::render::Frame(quillon::render::WIDE_WIDTH) },
    };
    // The low bit picks the normal or wide width and the scale picks the row, so each of the six
    // static frames keeps one combination. Of the bytes 0xF0 to 0xFF, 0xF3 gives 0x79 % 3 = 1 and
    // 0xF0 gives 0.
    std::uint8_t const shape = in.next<std::uint8_t>();
    // Enlarged planes multiply the cost of every whole-frame step: one shape byte in sixteen asks for them.
    uint32_t const scale = (shape >> 4) == 0xF ? (shape >> 1) % 3 : 0;
    quillon::render::Frame& frame = frames[shape & 1][scale];
    // A static frame keeps the plane an earlier input gave it, so the plane is set only when the
    // scale differs. Frames in row 0 are never given one.
    if (scale && frame.output_scale() != scale)
        frame.set_hd_plane(scale);
    // The static frame carries whatever the last input left, so the cache, placement, clipping,
    // sprite modes and contents go back to a known start before any operation.
    frame.art_cache().reset();
    frame.center_content();
    frame.clip_lines(std::nullopt);
    frame.mark_high_sprites(false);
    frame.behind_high_sprites(false);
    frame.clear(quillon::render::BLACK);
    quillon::render::Tile tile;
    bool read_back = false;
    // At most 256 operations per input, fewer when the bytes run out first.
    for (int steps = 0; !in.done() && steps < 256; ++steps) {
        // Values 0 to 14 are operations; 15 only marks the frame to be read back.
        switch (in.next<std::uint8_t>() % 16) {
        case 0: frame.clear(in.color()); break;
        case 1: frame.pixel(in.next<std::int32_t>(), in.next<std::int32_t>(), in.color()); break;
        case 2: {
            auto const slot = frame.slot(in.palette_ref());
            // The slot may name a cram line or a fixed palette. The coordinates and the index are
            // unchecked input.
            frame.index_pixel(in.next<std::int32_t>(), in.next<std::int32_t>(), slot, in.next<std::uint8_t>());
            break;
        }
        case 3:
            frame.rect(in.next<std::int32_t>(), in.next<std::int32_t>(), in.next<std::int32_t>(),
                       in.next<std::int32_t>(), in.color());
            break;
        case 4: {
            for (auto& byte : tile.bytes)
                byte = in.next<std::uint8_t>();
            auto const slot = frame.slot(in.palette_ref());
            std::uint8_t const flags = in.next<std::uint8_t>();
            frame.tile_rows(tile, slot, in.next<std::int16_t>(), in.next<std::int16_t>(),
                            { bool(flags & 1), bool(flags & 2) }, in.next<std::uint8_t>());
            break;
        }
        case 5: {
            // Any of the four samples may be empty. The weights are raw float bytes, so they can
            // be negative, infinite or NaN.
            std::array<std::optional<quillon::render::Sample>, 4> samples;
            std::array<float, 4> weights;
            for (std::size_t k = 0; k < 4; ++k) {
                samples[k] = in.sample(frame);
                weights[k] = in.next<float>();
            }
            frame.filtered_pixel(in.next<std::int16_t>(), in.next<std::int16_t>(), samples, weights);
            break;
        }
        case 6: {
            std::array<std::optional<quillon::render::Sample>, 9> samples;
            for (auto& sample : samples)
                sample = in.sample(frame);
            quillon::render::ScreenPoint const screen { in.next<std::int32_t>(), in.next<std::int16_t>() };
            float const offset = in.next<float>();
            frame.filtered_horizontal_span(screen, offset, in.next<std::int32_t>(), samples, in.next<std::uint32_t>());
            break;
        }
        // The new line's palette comes from one seed byte, like every other palette here.
        case 7: frame.change_cram_line({ in.next<std::uint32_t>(), in.next<std::uint8_t>(), in.palette() }); break;
        case 8: {
            std::uint8_t const kind = in.next<std::uint8_t>();
            frame.fade({ kind & 1 ? quillon::render::Fade::Kind::In : quillon::render::Fade::Kind::Out,
                         in.next<std::uint8_t>() });
            break;
        }
        case 9: {
            std::uint32_t const line = in.next<std::uint32_t>();
            frame.clip_lines(line & 1 ? std::nullopt : std::optional<std::uint32_t>(line >> 1));
            break;
        }
        case 10: {
            std::uint8_t const modes = in.next<std::uint8_t>();
            frame.mark_high_sprites(modes & 1);
            frame.behind_high_sprites(modes & 2);
            break;
        }
        case 11: {
            // Up to 255 slot requests in one step, each for a palette built from n and count.
            std::uint8_t const count = in.next<std::uint8_t>();
            for (unsigned n = 0; n < count; ++n)
                frame.slot(
                    quillon::render::Palette { quillon::render::Color { std::uint8_t(n), std::uint8_t(count), 7 } });
            break;
        }
        case 12: frame.align_world(in.next<std::int32_t>(), in.next<std::int32_t>()); break;
        case 13: frame.center_content(); break;
        case 14: {
            // A tint with any entry, written where a pixel exists.
            frame.art_cache().tints.push_back({ in.color(), in.color(), in.next<std::uint32_t>() });
            std::uint32_t const entry = in.next<std::uint32_t>();
            // The modulos keep the written position inside the frame's width and HEIGHT; the entry
            // value is unrestricted.
            frame.write_entry(in.next<std::uint16_t>() % frame.width(),
                              in.next<std::uint8_t>() % quillon::render::HEIGHT, entry);
            break;
        }
        default: read_back = true; break;
        }
    }
    // Reading the whole frame back costs more than most programs: asked for by an operation, once a run.
    if (read_back)
        (void)frame.checksum();
    // Only enlarged frames are converted to presentation RGB.
    if (scale)
        (void)frame.presentation_rgb();
    return 0;
}
