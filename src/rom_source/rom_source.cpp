#include "rom_source/rom_source.h"

#include "core/utf8.h"
#include "rom_regions/regions.h"
#include "files/read.h"
#include "files/replace.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settings/settings.h"

#include <algorithm>
#include <fmt/format.h>
#include <system_error>

namespace quillon::rom_source {
namespace {

// rom-path.txt holds one path; anything larger is not ours.
constexpr std::uintmax_t REMEMBERED_LIMIT = 64 * 1024;

constexpr std::string_view CHOOSE = "Choose a plain 1 MiB Ombrel III US or EU cartridge image (.bin).";
// A dump with a copier's header in front of the image.
constexpr std::uintmax_t COPIER_HEADER = 512;

std::optional<std::filesystem::path> remembered_path(std::filesystem::path const& file)
{
    // A save killed before its move left its temporary file.
    files::remove_stale_temporaries(file, ".tmp");
    // A FIFO or a huge file in its place is passed over like a missing one.
    auto text = files::read_regular_file(file, REMEMBERED_LIMIT, "too large");
    if (!text || !valid_utf8(*text))
        return std::nullopt;
    // Verbatim: a trailing line break is part of the (then missing) path.
    return platform::path_from_utf8(*text);
}

std::string path_error(std::filesystem::path const& path, std::string const& reason)
{
    return fmt::format("{}: {}", platform::utf8(path), reason);
}

// "{path} holds 2097152 bytes (2 MiB), but ...": what the size is, and what it should be.
std::string size_error(std::filesystem::path const& path, std::uintmax_t size)
{
    constexpr std::uintmax_t KIB = 1024;
    std::string held = size == 0 ? "is empty" : fmt::format("holds {} bytes", size);
    if (size == rom::ROM_SIZE + COPIER_HEADER)
        held += " (1 MiB and a 512-byte copier header)";
    else if (size != 0 && size % rom::ROM_SIZE == 0)
        held += fmt::format(" ({} MiB)", size / rom::ROM_SIZE);
    else if (size != 0 && size % KIB == 0)
        held += fmt::format(" ({} KiB)", size / KIB);
    return fmt::format("{} {}, but a cartridge image is exactly 1 MiB (1048576 bytes). {}", platform::utf8(path), held,
                       CHOOSE);
}

// What is at the path, when it cannot be an image whatever its content.
std::optional<std::string> kind_error(std::filesystem::path const& path, platform::PathKind kind)
{
    if (kind == platform::PathKind::Folder)
        return fmt::format("{} is a folder, not a cartridge image. {}", platform::utf8(path), CHOOSE);
    if (kind != platform::PathKind::Regular)
        return fmt::format("{} is not a regular file. {}", platform::utf8(path), CHOOSE);
    return std::nullopt;
}

Result<rom_regions::Region> identify(std::filesystem::path const& path, rom::RomBytes image)
{
    // Without the maker text it is no cartridge of this game at all; say so rather than only what to choose.
    if (!std::equal(rom_regions::MAKER_TEXT.begin(), rom_regions::MAKER_TEXT.end(),
                    image.begin() + rom_regions::MAKER_TEXT_AT))
        return fail(fmt::format("{} is not an Ombrel III cartridge image (no \"{}\" at ${:X}). {}",
                                platform::utf8(path), rom_regions::MAKER_TEXT, rom_regions::MAKER_TEXT_AT, CHOOSE));
    auto region = rom_regions::identify_region(image);
    if (!region)
        return fail(path_error(path, region.error()));
    return *region;
}

// The folder this program was built in and its tree's cartridge, when the build may be run from there.
std::optional<BuildTree> build_tree()
{
#ifdef QUILLON_BUILD_FOLDER
    return BuildTree { QUILLON_BUILD_FOLDER, QUILLON_TREE_ROM };
#else
    return std::nullopt;
#endif
}

bool same_folder(std::filesystem::path const& a, std::filesystem::path const& b)
{
    if (a.lexically_normal() == b.lexically_normal())
        return true;
    // Through links, as the platform reports the executable's resolved path.
    auto const first = platform::path_identity(a);
    auto const second = platform::path_identity(b);
    return first && second && *first == *second;
}

} // namespace

std::filesystem::path fallback_path(std::optional<std::filesystem::path> const& executable,
                                    std::optional<BuildTree> const& tree)
{
    // Without the executable's path it cannot be known where the program runs; the tree is the better guess.
    if (tree && (!executable || same_folder(executable->parent_path(), tree->folder)))
        return tree->rom;
    std::filesystem::path const name(DEFAULT_NAMES[0]);
    return executable ? executable->parent_path() / name : name;
}

Environment process_environment()
{
    Environment environment;
    environment.executable = platform::executable_path();
    environment.rom_variable = platform::environment_variable(ROM_ENV);
    environment.config = settings::config_path();
    environment.fallback = fallback_path(environment.executable, build_tree());
    return environment;
}

Located locate_rom(std::optional<std::filesystem::path> const& rom, Environment const& environment)
{
    if (rom)
        return { *rom };
    if (environment.rom_variable && !environment.rom_variable->empty())
        return { platform::path_from_utf8(*environment.rom_variable) };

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
    Located located;
    std::optional<std::filesystem::path> remembered;
    if (environment.config) {
        located.remembered_in = environment.config->parent_path() / REMEMBERED_NAME;
        remembered = remembered_path(located.remembered_in);
        if (remembered)
            candidates.push_back(*remembered);
    }
    candidates.push_back(environment.fallback);
    for (auto const& candidate : candidates) {
        if (platform::anything_at(candidate)) {
            located.path = candidate;
            return located;
        }
    }
    located.path = environment.fallback;
    located.missing_remembered = remembered;
    return located;
}

Located locate_rom(std::optional<std::filesystem::path> const& rom) { return locate_rom(rom, process_environment()); }

std::filesystem::path resolve_rom_path(std::optional<std::filesystem::path> const& rom, Environment const& environment)
{
    return locate_rom(rom, environment).path;
}

std::filesystem::path resolve_rom_path(std::optional<std::filesystem::path> const& rom)
{
    return resolve_rom_path(rom, process_environment());
}

Result<rom::RomImage> read(std::filesystem::path const& path, std::FILE* log)
{
    if (auto problem = platform::reserved_path_problem(path))
        return fail(fmt::format("{} {}. {}", platform::utf8(path), *problem, CHOOSE));
    auto const kind = platform::path_kind(path, platform::Links::Followed);
    if (!kind)
        return fail(path_error(path, kind.error()));
    // Nothing there is said by the size's own failure.
    if (auto wrong = kind_error(path, *kind); wrong && *kind != platform::PathKind::Missing)
        return fail(*wrong);
    auto const stamp = platform::file_stamp(path);
    if (!stamp)
        return fail(path_error(path, stamp.error()));
    if (stamp->size != rom::ROM_SIZE)
        return fail(size_error(path, stamp->size));

    // Opened without blocking and checked again through the descriptor: the file may change meanwhile.
    auto bytes = files::read_regular_file(path, rom::ROM_SIZE, "larger than 1 MiB");
    if (!bytes)
        return fail(path_error(path, bytes.error().message));
    if (bytes->size() != rom::ROM_SIZE)
        return fail(size_error(path, bytes->size()));
    rom::RomImage image(bytes->begin(), bytes->end());

    auto region = TRY(identify(path, image));
    // The JP image is recognised, but this build cannot rebuild it into the US layout.
    if (region == rom_regions::Region::Jp && !rom_regions::builtin_jp_layout().complete)
        return fail(path_error(path, std::string(rom_regions::JP_UNSUPPORTED)));
    auto canonical = TRY(rom_regions::canonical_image(std::move(image)));
    if (log)
        fmt::print(log, "ROM: {} — native 60 Hz timing\n", rom_regions::describe(region));
    return canonical;
}

Result<rom::RomImage> read(Located const& located, std::FILE* log)
{
    if (located.missing_remembered)
        return fail(fmt::format("The remembered ROM file {} does not exist (named in {}).",
                                platform::utf8(*located.missing_remembered), platform::utf8(located.remembered_in)));
    return read(located.path, log);
}

Result<void> remember_rom_path(std::filesystem::path const& path, std::optional<std::filesystem::path> const& config)
{
    if (!config)
        return {};
    std::filesystem::path target = config->parent_path() / REMEMBERED_NAME;
    std::error_code error;
    auto absolute = std::filesystem::absolute(path, error);
    if (error)
        return fail(platform::error_text(error));
    auto const canonical = platform::resolved_path(absolute);
    if (!canonical)
        return fail(canonical.error());
    std::string text = platform::utf8(*canonical);
    if (!valid_utf8(text))
        return fail("The ROM path cannot be saved as UTF-8.");
    // Written beside the target, then moved over it, so a crash never leaves half a path.
    return files::write_replacing(target, { reinterpret_cast<uint8_t const*>(text.data()), text.size() }, ".tmp",
                                  files::Durability::Flushed);
}

Result<void> remember_rom_path(std::filesystem::path const& path)
{
    return remember_rom_path(path, settings::config_path());
}

} // namespace quillon::rom_source
