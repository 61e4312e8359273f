#include "rom_source/rom_source.h"

#include "core/utf8.h"
#include "rom_regions/regions.h"
#include "settings/settings.h"

#include <cerrno>
#include <cstring>
#include <fmt/format.h>
#include <fstream>
#include <system_error>

namespace quillon::rom_source {
namespace {

// rom-path.txt holds one path; anything larger is not ours.
constexpr std::uintmax_t REMEMBERED_LIMIT = 64 * 1024;

std::optional<std::filesystem::path> remembered_path(std::filesystem::path const& config)
{
    std::filesystem::path file = config.parent_path() / REMEMBERED_NAME;
    std::error_code error;
    if (!std::filesystem::is_regular_file(file, error))
        return std::nullopt;
    auto size = std::filesystem::file_size(file, error);
    if (error || size > REMEMBERED_LIMIT)
        return std::nullopt;
    std::ifstream in(file, std::ios::binary);
    std::string text(size, '\0');
    if (!in.read(text.data(), static_cast<std::streamsize>(size)))
        return std::nullopt;
    if (!valid_utf8(text))
        return std::nullopt;
    // Verbatim: a trailing line break is part of the (then missing) path.
    return std::filesystem::path(text);
}

std::string path_error(std::filesystem::path const& path, std::string const& reason)
{
    return fmt::format("{}: {}", path.string(), reason);
}

} // namespace

Environment process_environment()
{
    Environment environment;
    std::error_code error;
    auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
    if (!error)
        environment.executable = executable;
    if (char const* rom = std::getenv(ROM_ENV))
        environment.rom_variable = rom;
    environment.config = settings::config_path();
    environment.fallback = QUILLON_ROM_FALLBACK;
    return environment;
}

std::filesystem::path resolve_rom_path(std::optional<std::filesystem::path> const& rom, Environment const& environment)
{
    if (rom)
        return *rom;
    if (environment.rom_variable && !environment.rom_variable->empty())
        return std::filesystem::path(*environment.rom_variable);

    std::vector<std::filesystem::path> candidates;
    if (environment.executable) {
        std::filesystem::path folder = environment.executable->parent_path();
        for (auto name : DEFAULT_NAMES)
            candidates.push_back(folder / name);
        // Inside an application bundle: Contents/MacOS/program; the bundle's folder is three up.
        if (folder.filename() == "MacOS") {
            std::filesystem::path beside_bundle = folder.parent_path().parent_path().parent_path();
            for (auto name : DEFAULT_NAMES)
                candidates.push_back(beside_bundle / name);
        }
    }
    if (environment.config) {
        if (auto remembered = remembered_path(*environment.config))
            candidates.push_back(*remembered);
    }
    for (auto const& candidate : candidates) {
        std::error_code error;
        if (std::filesystem::exists(candidate, error))
            return candidate;
    }
    return environment.fallback;
}

std::filesystem::path resolve_rom_path(std::optional<std::filesystem::path> const& rom)
{
    return resolve_rom_path(rom, process_environment());
}

Result<rom::RomImage> read(std::filesystem::path const& path, std::FILE* log)
{
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    if (error)
        return fail(path_error(path, error.message()));
    // Devices, pipes and folders have no image size; a pipe would block the read.
    auto size = std::filesystem::is_regular_file(status) ? std::filesystem::file_size(path, error) : 0;
    if (error)
        return fail(path_error(path, error.message()));
    if (size != rom::ROM_SIZE)
        return fail("Choose a plain 1 MiB Ombrel III US/EU or Super Ombrel II JP cartridge image (.bin).");

    rom::RomImage image(rom::ROM_SIZE);
    std::ifstream in(path, std::ios::binary);
    if (!in || !in.read(reinterpret_cast<char*>(image.data()), static_cast<std::streamsize>(image.size())))
        return fail(path_error(path, std::strerror(errno ? errno : EIO)));

    auto region = TRY(rom_regions::identify_region(image));
    // The JP image is recognised, but this build cannot rebuild it into the US layout.
    if (region == rom_regions::Region::Jp && !rom_regions::builtin_jp_layout().complete)
        return fail(std::string(rom_regions::JP_UNSUPPORTED));
    auto canonical = TRY(rom_regions::canonical_image(std::move(image)));
    if (log)
        fmt::print(log, "ROM: {} — native 60 Hz timing\n", rom_regions::describe(region));
    return canonical;
}

Result<void> remember_rom_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& config)
{
    if (!config)
        return {};
    std::filesystem::path target = config->parent_path() / REMEMBERED_NAME;
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return fail(error.message());
    auto canonical = std::filesystem::canonical(absolute, error);
    if (error)
        return fail(error.message());
    std::string text = canonical.string();
    if (!valid_utf8(text))
        return fail("The ROM path cannot be saved as UTF-8.");
    if (!target.parent_path().empty()) {
        std::filesystem::create_directories(target.parent_path(), error);
        if (error)
            return fail(error.message());
    }
    // Written beside the target, then moved over it, so a crash never leaves half a path.
    std::filesystem::path temporary = target;
    temporary += ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (!out || !out.write(text.data(), static_cast<std::streamsize>(text.size())) || !(out.close(), out))
            return fail(std::strerror(errno ? errno : EIO));
    }
    std::filesystem::rename(temporary, target, error);
    if (error)
        return fail(error.message());
    return {};
}

Result<void> remember_rom_path(std::filesystem::path const& path)
{
    return remember_rom_path(path, settings::config_path());
}

} // namespace quillon::rom_source
