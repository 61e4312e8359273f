#pragma once

// The saved run behind CONTINUE: the last checkpoint of a normal game, kept
// in memory and in continue.qls beside the settings file.

#include "core/result.h"
#include "devtools/save_file.h"
#include "rom/image.h"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace quillon::modes {

struct SavedRun {
    // The last problem with the saved run, shown by the title.
    std::string notice;
    // None in headless runs and without a settings folder: memory only.
    std::optional<std::filesystem::path> path;
    std::optional<devtools::SaveState> save;
};

// The saved run in `path` for this image. Never fails: problems become the notice, and the file stays.
SavedRun load_saved_run(std::optional<std::filesystem::path> path, rom::RomBytes rom);

// Keeps `state` and writes it; a failed write keeps it in memory and says so in the notice.
void store_saved_run(SavedRun& run, devtools::SaveState state, std::uint32_t rom_identity);

// Forgets the saved run and removes its file (a missing file is no failure);
// on a removal error nothing changes and the error is returned.
Result<void> discard_saved_run(SavedRun& run);

} // namespace quillon::modes
