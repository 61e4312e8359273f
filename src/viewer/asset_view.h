#pragma once

// The asset viewer's views and their names: header-only, so that the command line parses them without the
// viewer itself.

#include "core/result.h"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string_view>

namespace quillon::viewer {

// The views in cycling order; the number is the view's index.
enum class AssetView : std::uint8_t {
    Scene = 0,
    Foreground = 1,
    Background = 2,
    Objects = 3,
    Metatiles = 4,
    Palettes = 5
};
inline constexpr std::uint8_t ASSET_VIEW_COUNT = 6;

// The header's and the summary line's names; the command line takes them with a lower-case first letter.
inline constexpr std::array<char const*, ASSET_VIEW_COUNT> ASSET_VIEW_NAMES { "Scene",   "Foreground", "Background",
                                                                              "Objects", "Metatiles",  "Palettes" };

// "Scene", "Foreground", ...; a number outside the views names the scene.
constexpr char const* asset_view_name(AssetView view)
{
    auto const index = static_cast<std::size_t>(view);
    return index < ASSET_VIEW_NAMES.size() ? ASSET_VIEW_NAMES[index] : "Scene";
}

// Only the six lower-case names: "scene", "foreground", "background", "objects", "metatiles", "palettes".
inline Result<AssetView> parse_asset_view(std::string_view text)
{
    for (std::uint8_t v = 0; v < ASSET_VIEW_COUNT; ++v) {
        std::string_view const name = ASSET_VIEW_NAMES[v];
        if (!text.empty() && text[0] == name[0] - 'A' + 'a' && text.substr(1) == name.substr(1))
            return AssetView(v);
    }
    return fail(fmt::format("unknown asset view: {}", text));
}

} // namespace quillon::viewer
