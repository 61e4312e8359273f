#pragma once

// Player sheets: whole assembled player frames painted as one picture, cut into one replacement per sprite
// cell when the frame is first drawn.

#include "art_pack/pack.h"
#include "art_pack/source.h"

#include <span>

namespace quillon::art_pack {

inline constexpr uint64_t LAST_PLAYER_FRAME = 201;

using PlayerArtMap = std::map<uint64_t, std::shared_ptr<PlayerArt const>>;

// The manifest's player sheets, decoded; `decoded` counts the bytes of every sheet decoded for the pack, and
// `budget` what the pack keeps of them.
Result<PlayerArtMap> load_player_sheets(PackSource const& source, std::span<PlayerSheet const> sheets,
                                        uint64_t& decoded, ArtBudget& budget);
// The largest scale among them, 1 for none.
uint64_t largest_player_scale(PlayerArtMap const& art);
// One replacement per cell of a frame painted on `art`.
render::ReplacementList cut_player_frame(PlayerArt const& art, std::span<render::PlayerCell const> cells);

} // namespace quillon::art_pack
