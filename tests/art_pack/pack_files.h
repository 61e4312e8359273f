#pragma once

// Packs built by the tests: ZIP archives written byte by byte (so that names, modes, methods and flags can
// be anything a hostile archive holds), PNGs in every colour type, and manifests.

#include "art_pack/manifest.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace quillon::art_pack::test {

struct ZipItem {
    std::string name;
    std::string data;
    bool deflate = false;
    std::optional<uint32_t> unix_mode; // none: made on a DOS-family system
    bool encrypted = false;
    std::optional<uint32_t> claimed_size; // the size its headers record, when they lie
};

// The archive's bytes; more than 65,535 entries are written in the ZIP64 form.
std::string zip_bytes(std::vector<ZipItem> const& items);
void write_file(std::filesystem::path const& path, std::string const& bytes);

struct PngLayout {
    uint32_t width = 1;
    uint32_t height = 1;
    int color_type = 6; // PNG_COLOR_TYPE_RGBA
    int bit_depth = 8;
    bool interlaced = false;
    std::vector<std::vector<uint8_t>> rows; // raw samples, packed as the PNG stores them
    std::vector<std::array<uint8_t, 3>> palette;
    std::vector<uint8_t> transparency; // tRNS alphas of the palette entries
};

std::string png_bytes(PngLayout const& layout);
// An 8-bit RGBA PNG.
std::string rgba_png(uint32_t width, uint32_t height, std::vector<Rgba> const& pixels);

// A tile whose every pixel is colour `index`.
render::Tile solid_tile(uint8_t index);
// A palette whose entry i is (i * 16, i * 8, 255 - i * 16).
SheetPalette ramp_palette();
// The tile drawn `scale` times enlarged in `palette`, index 0 transparent.
std::vector<Rgba> draw_tile(render::Tile const& tile, SheetPalette const& palette, uint32_t scale);

} // namespace quillon::art_pack::test
