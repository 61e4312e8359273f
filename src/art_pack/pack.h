#pragma once

// A loaded art pack: its name, its scale and the replacement images the game's tiles and player frames are
// drawn with instead of their own pixels.

#include "art_pack/manifest.h"
#include "core/result.h"
#include "render/art.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <unordered_map>

namespace quillon::art_pack {

// Whole player frames painted on one sheet.
struct PlayerArt {
    PlayerSheet sheet;
    std::vector<Rgba> pixels; // (width * scale) x (height * scale) texels
    uint64_t scale = 1;
};

struct ReplacementKey {
    render::Tile tile;
    uint8_t line = 0;
    friend bool operator==(ReplacementKey const&, ReplacementKey const&) = default;
};

struct ReplacementKeyHash {
    std::size_t operator()(ReplacementKey const& key) const;
};

inline constexpr uint64_t DECODED_PACK_LIMIT = uint64_t(1) << 30;

class ArtPack : public render::ArtSource {
public:
    std::string name;
    uint64_t scale = 1; // the largest scale of any sheet; 1 without sheets
    std::unordered_map<ReplacementKey, std::shared_ptr<render::Replacement const>, ReplacementKeyHash> replacements;
    std::map<uint64_t, std::shared_ptr<PlayerArt const>> player_art;
    // Player frames cut into cell replacements on first use; the one member that changes while drawn with.
    mutable std::map<uint64_t, std::shared_ptr<render::ReplacementList const>> player_pieces;

    // A pack folder, a manifest file or a ZIP archive.
    static Result<ArtPack> load(std::filesystem::path const& path);

    std::shared_ptr<render::Replacement const> replacement(render::Tile const& tile, std::optional<uint8_t> line) const override;
    std::shared_ptr<render::ReplacementList const> player_frame_art(uint64_t id, std::span<render::PlayerCell const> cells) const override;
    uint32_t art_scale() const override { return uint32_t(scale); }

    std::size_t replacement_count() const { return replacements.size(); }
    std::size_t player_frame_count() const { return player_art.size(); }
};

} // namespace quillon::art_pack
