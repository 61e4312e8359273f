#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/result.h"

namespace quillon::desktop {

// Writes 8-bit RGB rows (top first) as a PNG file, replacing one that exists; failures name the path.
Result<void> write_png(std::filesystem::path const& path, uint32_t width, uint32_t height,
                       std::span<uint8_t const> rgb);

// Encodes 8-bit RGB rows as "quillon-{ns}-{pid}-{n}.png" in `folder`, taking
// the first attempt number whose file does not exist yet; answers the path.
Result<std::filesystem::path> write_screenshot(std::filesystem::path const& folder, uint32_t width, uint32_t height,
                                               std::vector<uint8_t> const& rgb, uint64_t time_ns, uint64_t pid);

// At most one screenshot being written, by a detached thread that reports over a channel.
class Capture {
public:
    // Encodes and writes one screenshot in the folder, answering its path; on the writer thread. Tests put a slow
    // double in its place.
    using Save = std::function<Result<std::filesystem::path>(std::filesystem::path const& folder, uint32_t width,
                                                             uint32_t height, std::vector<uint8_t> const& rgb)>;

    // By default a new file named as write_screenshot names it.
    explicit Capture(Save save = {});

    // Reads the picture back now and hands it to a writer thread.
    Result<void> request(SDL_Renderer* renderer, SDL_Rect rect, std::filesystem::path folder);
    // The message of a finished screenshot, once.
    std::optional<std::string> poll();
    // Waits until `deadline` at most for a screenshot still being written and prints its outcome; one still being
    // written then is named and left to its thread, to finish or to end with the process.
    void finish(std::chrono::steady_clock::time_point deadline);
    bool busy() const { return m_channel.has_value(); }

    // Starts the writer thread on pixels already read (the part of `request` after the read-back).
    Result<void> start(std::filesystem::path folder, uint32_t width, uint32_t height, std::vector<uint8_t> rgb);

private:
    Save m_save;
    std::optional<std::future<Result<std::filesystem::path>>> m_channel;
    // Where the screenshot being written goes.
    std::filesystem::path m_folder;
};

} // namespace quillon::desktop
