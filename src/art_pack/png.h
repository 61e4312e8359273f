#pragma once

// Writing sheets: 8-bit RGBA PNGs, as the template exporter and the tests make them.

#include "art_pack/manifest.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <span>

namespace quillon::art_pack {

Result<void> write_png_rgba(std::filesystem::path const& path, uint32_t width, uint32_t height,
                            std::span<Rgba const> pixels);

} // namespace quillon::art_pack
