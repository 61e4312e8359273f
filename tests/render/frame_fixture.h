#pragma once

#include "render/frame.h"

#include <cstdint>
#include <map>
#include <memory>

namespace quillon::test {

// The resolved colour of native pixel (x, y), x counted from the frame's left edge.
inline render::Color color_at(render::Frame& frame, uint32_t x, uint32_t y)
{
    auto const image = frame.rgb();
    std::size_t const at = (std::size_t(y) * frame.width() + x) * 3;
    return { image[at], image[at + 1], image[at + 2] };
}

// A palette whose colour i is grey level `base` + i (colour 0 black).
inline render::Palette grey_palette(uint8_t base)
{
    render::Palette palette {};
    for (unsigned i = 1; i < 16; ++i)
        palette[i] = { uint8_t(base + i), uint8_t(base + i), uint8_t(base + i) };
    return palette;
}

// A tile whose every pixel is colour `index`.
inline render::Tile solid_tile(uint8_t index)
{
    render::Tile tile;
    tile.bytes.fill(uint8_t((index << 4) | index));
    return tile;
}

// A tile whose pixel (c, r) has colour (r + 1) for the left half and 0 (transparent) at column 7.
inline render::Tile row_numbered_tile()
{
    render::Tile tile;
    for (unsigned r = 0; r < 8; ++r) {
        uint8_t const v = uint8_t(r + 1);
        tile.bytes[r * 4 + 0] = uint8_t((v << 4) | v);
        tile.bytes[r * 4 + 1] = uint8_t((v << 4) | v);
        tile.bytes[r * 4 + 2] = uint8_t((v << 4) | v);
        tile.bytes[r * 4 + 3] = uint8_t(v << 4); // column 7 transparent
    }
    return tile;
}

// An art pack that holds what the test gives it.
class TestArt final : public render::ArtSource {
public:
    explicit TestArt(uint32_t scale)
        : m_scale(scale)
    {
    }
    void add(render::Tile const& tile, uint8_t line, render::Replacement art)
    {
        m_art[{ tile.bytes, line }] = std::make_shared<render::Replacement const>(std::move(art));
    }
    uint32_t art_scale() const override { return m_scale; }
    std::shared_ptr<render::Replacement const> replacement(render::Tile const& tile,
                                                           std::optional<uint8_t> line) const override
    {
        if (!line)
            return nullptr;
        auto found = m_art.find({ tile.bytes, *line });
        return found == m_art.end() ? nullptr : found->second;
    }
    std::shared_ptr<render::ReplacementList const> player_frame_art(uint64_t,
                                                                    std::span<render::PlayerCell const>) const override
    {
        return nullptr;
    }

private:
    uint32_t m_scale;
    std::map<std::pair<std::array<uint8_t, 32>, uint8_t>, std::shared_ptr<render::Replacement const>> m_art;
};

} // namespace quillon::test
