#include "modes/saved_run.h"

#include <fmt/format.h>

#include <system_error>

namespace quillon::modes {

SavedRun load_saved_run(std::optional<std::filesystem::path> path, rom::RomBytes rom)
{
    SavedRun run;
    run.path = std::move(path);
    if (!run.path)
        return run;
    devtools::remove_stale_temporaries(*run.path);
    std::error_code error;
    auto const status = std::filesystem::status(*run.path, error);
    if (status.type() == std::filesystem::file_type::not_found)
        return run;
    if (error) {
        run.notice = fmt::format("Cannot read saved run: {}", error.message());
        return run;
    }
    if (std::filesystem::is_directory(status)) {
        run.notice = fmt::format("Cannot read saved run: {}", std::make_error_code(std::errc::is_a_directory).message());
        return run;
    }
    // read_save checks the size before it reads, and tells unreadable from damaged by where it fails.
    auto const identity = devtools::rom_identity(rom);
    auto loaded = devtools::read_save(*run.path, identity);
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
