#pragma once

// Template export: a new art-pack folder holding every player frame and one stage's tiles as PNG sheets that a
// user paints over, with the pack.json that describes them.

#include "core/result.h"
#include "rom/image.h"
#include "stage/parts.h"

#include <cstdint>
#include <filesystem>

namespace quillon::art_pack {

// Writes the template into `folder`, which must not exist; on any failure nothing of it remains.
Result<void> export_template(rom::RomBytes rom, stage::StageId stage, std::filesystem::path const& folder,
                             uint32_t scale);

} // namespace quillon::art_pack
