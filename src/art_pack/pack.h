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
#include <stop_token>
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
// What a pack may keep while the game is drawn with it: replacement images, player sheets and the player
// frames cut from them. 512 MiB holds every tile VRAM can show at once (2,048) on all four palette lines at 10x
// (200 MiB) with room to spare, or a whole game repainted at 4x, and leaves a desktop game well under a GiB.
inline constexpr uint64_t KEPT_ART_LIMIT = uint64_t(512) << 20;
// What a kept image costs beside its texels: its handle, its map entry and its palette.
inline constexpr uint64_t KEPT_ART_OVERHEAD = 256;

// The bytes a pack keeps, against its limit.
struct ArtBudget {
    uint64_t limit = KEPT_ART_LIMIT;
    uint64_t kept = 0;

    // Counts `bytes` kept; false, counting nothing, when they would pass the limit.
    bool take(uint64_t bytes);
    // The same, as a load's failure: "art pack exceeds {} MiB of replacement art".
    Result<void> charge(uint64_t bytes);
};

// What one replacement of (8 * scale)^2 texels costs.
inline constexpr uint64_t replacement_cost(uint64_t scale) { return 64 * scale * scale * 4 + KEPT_ART_OVERHEAD; }

class ArtPack : public render::ArtSource {
public:
    std::string name;
    uint64_t scale = 1; // the largest scale of any sheet; 1 without sheets
    std::unordered_map<ReplacementKey, std::shared_ptr<render::Replacement const>, ReplacementKeyHash> replacements;
    std::map<uint64_t, std::shared_ptr<PlayerArt const>> player_art;
    // Player frames cut into cell replacements on first use; the one member that changes while drawn with.
    mutable std::map<uint64_t, std::shared_ptr<render::ReplacementList const>> player_pieces;

    // What the pack keeps; player frames are cut only while they fit, else they are drawn with the game's art.
    mutable ArtBudget budget;

    // A pack folder, a manifest file or a ZIP archive; `kept_limit` bounds what it may keep. Once `stop` is
    // requested the load fails with LOAD_STOPPED at its next piece of work: a ZIP entry, a chunk of a file, a cell.
    static Result<ArtPack> load(std::filesystem::path const& path, uint64_t kept_limit = KEPT_ART_LIMIT,
                                std::stop_token stop = {});

    std::shared_ptr<render::Replacement const> replacement(render::Tile const& tile,
                                                           std::optional<uint8_t> line) const override;
    std::shared_ptr<render::ReplacementList const>
    player_frame_art(uint64_t id, std::span<render::PlayerCell const> cells) const override;
    uint32_t art_scale() const override { return uint32_t(scale); }

    std::size_t replacement_count() const { return replacements.size(); }
    std::size_t player_frame_count() const { return player_art.size(); }
};

} // namespace quillon::art_pack
