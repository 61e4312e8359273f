#include "modes/saved_run.h"

#include "files/read.h"

#include <fmt/format.h>


namespace quillon::modes {

SavedRun load_saved_run(std::optional<std::filesystem::path> path, rom::RomBytes rom)
{
    SavedRun run;
    run.path = std::move(path);
    if (!run.path)
        return run;
    auto const bytes = files::read_limited(*run.path, devtools::MAX_SAVE_BYTES);
    if (!bytes) {
        run.notice = fmt::format("Cannot read saved run: {}", bytes.error());
        return run;
    }
    if (!*bytes)
        return run;
    auto loaded = devtools::parse_save(**bytes, devtools::rom_identity(rom));
    if (!loaded) {
        run.notice = fmt::format("Continue unavailable: {}", loaded.error());
        return run;
    }
    run.save = std::move(*loaded);
    return run;
}

void store_saved_run(SavedRun& run, devtools::SaveState state, std::uint32_t rom_identity)
{
    if (run.path) {
        auto written = devtools::write_save(state, *run.path, rom_identity);
        run.notice = written ? std::string {} : fmt::format("Resume kept in memory; cannot save: {}", written.error());
    }
    run.save = std::move(state);
}

Result<void> discard_saved_run(SavedRun& run)
{
    if (run.path) {
        std::error_code error;
        std::filesystem::remove(*run.path, error);
        if (error && error != std::errc::no_such_file_or_directory)
            return fail(error.message());
    }
    run.save.reset();
    run.notice.clear();
    return {};
}

} // namespace quillon::modes
