#pragma once

// metadata.json: what machine, build and revision produced a benchmark's numbers.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/result.h"
#include "json/record.h"

namespace quillon::desktop_benchmark {

// Keys in byte order, as the file lists them.
struct Metadata {
    std::string arch;
    std::string artwork;
    std::vector<std::string> command;
    std::optional<std::string> cpu;
    std::string gpu;
    std::string gpu_completion;
    std::string os;
    std::string prototype_scope;
    std::string renderer;
    std::optional<std::string> revision;
    std::optional<std::string> rom_crc32;
    uint64_t samples = 0;
    std::string sdl;
    std::string source_crc32;
    uint64_t started_unix_seconds = 0;
    std::string version;
    bool vsync_requested = false;
    uint32_t warmup = 0;
};

constexpr json::Shape json_shape(Metadata const&) { return { "struct Metadata" }; }
template <typename Io>
void walk(Io& io, Metadata& m)
{
    io.field("arch", m.arch);
    io.field("artwork", m.artwork);
    io.field("command", m.command);
    io.field("cpu", m.cpu);
    io.field("gpu", m.gpu);
    io.field("gpu_completion", m.gpu_completion);
    io.field("os", m.os);
    io.field("prototype_scope", m.prototype_scope);
    io.field("renderer", m.renderer);
    io.field("revision", m.revision);
    io.field("rom_crc32", m.rom_crc32);
    io.field("samples", m.samples);
    io.field("sdl", m.sdl);
    io.field("source_crc32", m.source_crc32);
    io.field("started_unix_seconds", m.started_unix_seconds);
    io.field("version", m.version);
    io.field("vsync_requested", m.vsync_requested);
    io.field("warmup", m.warmup);
}

// The first "model name" line of a /proc/cpuinfo text, whole.
std::optional<std::string> cpu_model(std::string_view cpuinfo);

// The CRC-32 of the presentation and frame-rendering sources built into this program.
uint32_t source_crc32();

// How long git may take to name the revision: it can hang on a locked or remote repository.
inline constexpr std::chrono::milliseconds GIT_TIME_LIMIT { 3000 };

// What "git rev-parse HEAD" names in the current folder, when it is a revision (forty hexadecimal digits); else
// why there is none, in a line.
Result<std::string> git_revision(std::chrono::milliseconds time_limit);

// Everything but the GPU and renderer, which the caller reads from its window. Without a revision, says why on the
// error stream.
Result<Metadata> collect_metadata(std::vector<std::string> const& command, std::string gpu, std::string renderer,
                                  std::optional<std::span<uint8_t const>> rom, uint64_t samples,
                                  std::chrono::milliseconds git_time_limit = GIT_TIME_LIMIT);

// Writes `text` as the whole file; failures name the path.
Result<void> write_text(std::filesystem::path const& path, std::string_view text);
Result<void> write_metadata(std::filesystem::path const& path, Metadata const& metadata);

} // namespace quillon::desktop_benchmark
