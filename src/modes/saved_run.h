#pragma once

// The saved run behind CONTINUE: the last checkpoint of a normal game, kept
// in memory and in continue.qls beside the settings file.

#include "core/result.h"
#include "devtools/save_file.h"
#include "files/writer.h"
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
    // The file there could not be used: it is the player's, so it is moved aside before anything replaces it.
    bool unreadable = false;
    // Writes and removals go through it when there is one, and their outcomes come back through saved_run_written.
    files::Writer* writer = nullptr;
};

// The saved run in `path` for this image. Never fails: problems become the notice, and the file stays.
SavedRun load_saved_run(std::optional<std::filesystem::path> path, rom::RomBytes rom);

// Keeps `state` and writes it; a failed write keeps it in memory and says so in the notice.
void store_saved_run(SavedRun& run, devtools::SaveState state, std::uint32_t rom_identity);

// Forgets the saved run and removes its file (a missing file is no failure); the
// run is forgotten in memory even when the file stays, and the error names it.
Result<void> discard_saved_run(SavedRun& run);

// A write or removal the writer finished; false when it was not of this run's file.
bool saved_run_written(SavedRun& run, files::WriteOutcome const& outcome);

} // namespace quillon::modes
