/*
 * Gathers the facts written beside benchmark results and writes text files. collect_metadata
 * records the start time, the SDL version, the CPU model, the git revision, the source and
 * cartridge checksums and fixed notes on the method into one Metadata value. write_metadata
 * serialises that value as JSON through write_text. A missing revision is printed and left empty
 * rather than failing the run.
 */
#include "desktop_benchmark/metadata.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <iostream>
#include <system_error>

#include <SDL.h>
#include <fmt/format.h>

#include "desktop_benchmark/benchmark.h"
#include "json/writer.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/text.h"
#include "rom/crc32.h"

namespace quillon::desktop_benchmark {
using namespace quillon::desktop;

// The fingerprinted sources, concatenated when the program is built.
extern unsigned char const FINGERPRINTED_SOURCES[];
// Together with the array above, this gives the byte span that source_crc32 checksums.
extern std::size_t const FINGERPRINTED_SOURCES_SIZE;

namespace {

// A revision is forty hexadecimal digits; a little more is kept, to tell a longer text from one.
constexpr size_t REVISION_LIMIT = 256;

// No CPU text from the platform gives no model; otherwise the result is the first "model name"
// line.
std::optional<std::string> read_cpu_model()
{
    auto const text = platform::cpu_info();
    if (!text)
        return std::nullopt;
    return cpu_model(*text);
}

// Strips the characters in SPACE from both ends, so " abc" followed by a newline becomes "abc";
// text that is only whitespace becomes empty.
std::string trimmed(std::string_view text)
{
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    size_t const first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(SPACE) - first + 1));
}

// Exactly forty characters, each a hexadecimal digit in either case.
bool is_revision(std::string_view text)
{
    return text.size() == 40
        && std::all_of(text.begin(), text.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); });
}

} // namespace

// Returns the whole first line that starts with "model name", label included; a last line without
// a newline is still checked, and no such line gives nothing.
std::optional<std::string> cpu_model(std::string_view cpuinfo)
{
    while (!cpuinfo.empty()) {
        size_t const end = cpuinfo.find('\n');
        std::string_view const line = cpuinfo.substr(0, end);
        if (line.starts_with("model name"))
            return std::string(line);
        if (end == std::string_view::npos)
            break;
        cpuinfo.remove_prefix(end + 1);
    }
    return std::nullopt;
}

// Runs git rev-parse HEAD with REVISION_LIMIT as its output limit and the given time limit, then
// trims the output.
Result<std::string> git_revision(std::chrono::milliseconds time_limit)
{
    auto const output = TRY(platform::command_output({ "git", "rev-parse", "HEAD" }, REVISION_LIMIT, time_limit));
    std::string revision = trimmed(output);
    if (!is_revision(revision)) {
        // Shown in part, escaped, so that the message stays one short line.
        constexpr size_t SHOWN = 60;
        // For example, a 100-character output shows as its first 60 characters followed by "...".
        std::string const shown = revision.size() > SHOWN ? revision.substr(0, SHOWN) + "..." : revision;
        return fail(fmt::format("git printed {:?}, not forty hexadecimal digits", shown));
    }
    return revision;
}

uint32_t source_crc32() { return rom::crc32({ FINGERPRINTED_SOURCES, FINGERPRINTED_SOURCES_SIZE }); }

Result<Metadata> collect_metadata(std::vector<std::string> const& command, std::string gpu, std::string renderer,
                                  std::optional<std::span<uint8_t const>> rom, uint64_t samples,
                                  std::chrono::milliseconds git_time_limit)
{
    // Seconds since the Unix epoch; a clock set before 1970 gives a negative count, and the call
    // fails.
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    if (seconds < 0)
        return fail("the system clock stands before 1970");
    SDL_version sdl {};
    SDL_GetVersion(&sdl);
    // A failed revision is only reported on standard error, and the metadata then holds no
    // revision.
    auto revision = git_revision(git_time_limit);
    if (!revision)
        std::cerr << fmt::format("Rendering benchmark: no revision: {}", revision.error()) << '\n';
    // rom_crc32 and source_crc32 are eight lowercase hex digits, zero-padded; without a cartridge
    // there is no rom_crc32.
    return Metadata {
        .arch = platform::arch_name(),
        .artwork = "procedural indexed tiles and a generated 10x RGBA replacement pack; no original assets",
        .command = command,
        .cpu = read_cpu_model(),
        .gpu = std::move(gpu),
        .gpu_completion = "glFinish after submission; separate gpu_wait_ms",
        .os = platform::os_name(),
        .prototype_scope
        = "native indexed atlas only; CPU remains authoritative for gameplay, HD tint/alpha and raster waves",
        .renderer = std::move(renderer),
        .revision = revision ? std::optional(std::move(*revision)) : std::nullopt,
        .rom_crc32 = rom ? std::optional(fmt::format("{:08x}", rom::crc32(*rom))) : std::nullopt,
        .samples = samples,
        .sdl = fmt::format("{}.{}.{}", sdl.major, sdl.minor, sdl.patch),
        .source_crc32 = fmt::format("{:08x}", source_crc32()),
        .started_unix_seconds = uint64_t(seconds),
        .version = QUILLON_VERSION,
        .vsync_requested = false,
        .warmup = WARMUP,
    };
}

// Opens the file, writes the whole text and closes it before checking, so a failure while flushing
// on close is reported too; a failed open gives the errno reason.
Result<void> write_text(std::filesystem::path const& path, std::string_view text)
{
    std::ofstream file = platform::open_output(path);
    if (!file)
        return fail(
            fmt::format("{}: {}", platform::utf8(path), std::error_code(errno, std::generic_category()).message()));
    file.write(text.data(), std::streamsize(text.size()));
    file.close();
    if (!file)
        return fail(fmt::format("{}: could not write", platform::utf8(path)));
    return {};
}

Result<void> write_metadata(std::filesystem::path const& path, Metadata const& metadata)
{
    return write_text(path, json::write(metadata) + "\n");
}

} // namespace quillon::desktop_benchmark
