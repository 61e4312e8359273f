#include "modes/saved_run.h"

#include "files/read.h"
#include "platform/errors.h"

#include <fmt/format.h>

#include <string_view>

namespace quillon::modes {

SavedRun load_saved_run(std::optional<std::filesystem::path> path, rom::RomBytes rom)
{
    SavedRun run;
    run.path = std::move(path);
    if (!run.path)
        return run;
    devtools::remove_stale_temporaries(*run.path);
    constexpr std::string_view too_large = "invalid save size";
    auto read = files::read_regular_file(*run.path, devtools::MAX_SAVE_BYTES, too_large);
    if (!read && read.error().missing)
        return run;
    // A file that is there but cannot be opened or read is not called damaged; one too large is.
    if (!read && read.error().message != too_large) {
        run.notice = fmt::format("Cannot read saved run: {}", read.error().message);
        return run;
    }
    auto loaded = read ? devtools::parse_save({ reinterpret_cast<std::uint8_t const*>(read->data()), read->size() },
                                              devtools::rom_identity(rom))
                       : Result<devtools::SaveState>(fail(read.error().message));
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
            return fail(platform::error_text(error));
    }
    run.save.reset();
    run.notice.clear();
    return {};
}

} // namespace quillon::modes
