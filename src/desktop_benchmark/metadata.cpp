#include "desktop_benchmark/metadata.h"

#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <system_error>
#include <unistd.h>

#include <SDL.h>
#include <fmt/format.h>

#include "desktop_benchmark/benchmark.h"
#include "json/writer.h"
#include "rom/crc32.h"

extern char** environ;

namespace quillon::desktop_benchmark {
using namespace quillon::desktop;

// The fingerprinted sources, concatenated when the program is built.
extern unsigned char const FINGERPRINTED_SOURCES[];
extern std::size_t const FINGERPRINTED_SOURCES_SIZE;

namespace {

#if defined(__x86_64__) || defined(_M_X64)
constexpr char const* ARCH = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
constexpr char const* ARCH = "aarch64";
#else
constexpr char const* ARCH = "unknown";
#endif

#if defined(_WIN32)
constexpr char const* OS = "windows";
#elif defined(__APPLE__)
constexpr char const* OS = "macos";
#elif defined(__linux__)
constexpr char const* OS = "linux";
#else
constexpr char const* OS = "unknown";
#endif

// /proc/cpuinfo reports no size; a few hundred kilobytes covers hundreds of cores.
constexpr std::streamsize CPUINFO_LIMIT = 1 << 20;
// A revision is forty hexadecimal digits; anything much longer is not one.
constexpr size_t REVISION_LIMIT = 4096;

std::optional<std::string> read_cpu_model()
{
    std::ifstream file("/proc/cpuinfo", std::ios::binary);
    if (!file)
        return std::nullopt;
    std::string text(size_t(CPUINFO_LIMIT), '\0');
    file.read(text.data(), CPUINFO_LIMIT);
    text.resize(size_t(file.gcount()));
    return cpu_model(text);
}

std::string trimmed(std::string_view text)
{
    constexpr std::string_view SPACE = " \t\r\n\v\f";
    size_t const first = text.find_first_not_of(SPACE);
    if (first == std::string_view::npos)
        return {};
    return std::string(text.substr(first, text.find_last_not_of(SPACE) - first + 1));
}

// "git rev-parse HEAD" in the current folder, when git can be started and succeeds.
std::optional<std::string> git_revision()
{
    int pipe_ends[2];
    if (::pipe2(pipe_ends, O_CLOEXEC) != 0)
        return std::nullopt;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe_ends[1], STDOUT_FILENO);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    char const* const argv[] = { "git", "rev-parse", "HEAD", nullptr };
    pid_t child = 0;
    int const spawned = posix_spawnp(&child, "git", &actions, nullptr, const_cast<char* const*>(argv), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe_ends[1]);
    std::string output;
    if (spawned == 0) {
        char buffer[512];
        ssize_t got = 0;
        while ((got = ::read(pipe_ends[0], buffer, sizeof buffer)) > 0 || (got < 0 && errno == EINTR)) {
            if (got > 0 && output.size() < REVISION_LIMIT)
                output.append(buffer, size_t(got));
        }
    }
    ::close(pipe_ends[0]);
    if (spawned != 0)
        return std::nullopt;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return std::nullopt;
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return std::nullopt;
    return trimmed(output);
}

} // namespace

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

uint32_t source_crc32()
{
    return rom::crc32({ FINGERPRINTED_SOURCES, FINGERPRINTED_SOURCES_SIZE });
}

Result<Metadata> collect_metadata(std::vector<std::string> const& command, std::string gpu, std::string renderer,
    std::optional<std::span<uint8_t const>> rom, uint64_t samples)
{
    auto const since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto const seconds = std::chrono::duration_cast<std::chrono::seconds>(since_epoch).count();
    if (seconds < 0)
        return fail("the system clock stands before 1970");
    SDL_version sdl {};
    SDL_GetVersion(&sdl);
    return Metadata {
        .arch = ARCH,
        .artwork = "procedural indexed tiles and a generated 10x RGBA replacement pack; no original assets",
        .command = command,
        .cpu = read_cpu_model(),
        .gpu = std::move(gpu),
        .gpu_completion = "glFinish after submission; separate gpu_wait_ms",
        .os = OS,
        .prototype_scope
        = "native indexed atlas only; CPU remains authoritative for gameplay, HD tint/alpha and raster waves",
        .renderer = std::move(renderer),
        .revision = git_revision(),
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

Result<void> write_text(std::filesystem::path const& path, std::string_view text)
{
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return fail(fmt::format("{}: {}", path.string(), std::error_code(errno, std::generic_category()).message()));
    file.write(text.data(), std::streamsize(text.size()));
    file.close();
    if (!file)
        return fail(fmt::format("{}: could not write", path.string()));
    return {};
}

Result<void> write_metadata(std::filesystem::path const& path, Metadata const& metadata)
{
    return write_text(path, json::write(metadata) + "\n");
}

} // namespace quillon::desktop_benchmark
