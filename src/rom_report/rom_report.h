#pragma once

// The play mode's --asset-report text: what the program read from the ROM for
// the loaded game's part (stage, player art, spawn records, stage objects).

#include "game/game.h"
#include "stage_objects/objects.h"

#include <span>
#include <string>

namespace quillon::rom_report {

std::string stage_object_report(std::span<stage_objects::StageObjectRecord const> records);

// The stage view, player asset, spawn record and stage-object reports, back to back.
std::string rom_report(game::Game const& game);

} // namespace quillon::rom_report
