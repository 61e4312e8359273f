/*
 * Saves screenshots as PNG files. `request` reads the renderer's pixels as RGB, and `start` hands
 * them to a detached writer thread whose result comes back through a promise kept in `m_channel`.
 * `poll` collects that result without waiting, and `finish` waits for it up to a deadline at exit.
 * Only one save runs at a time: `request` and `start` refuse while `m_channel` holds a future. The
 * default writer names each file by time, process id and attempt number and creates it only when
 * new; `encode_into` removes the file when encoding, flushing or closing fails.
 */
#include "desktop/capture.h"

#include <cerrno>
#include <chrono>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <system_error>
#include <thread>

#include <fmt/format.h>
#include <png.h>

#include "core/caught.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"

namespace quillon::desktop {

namespace {

// A fixed buffer, because the longjmp out of libpng skips destructors; longer messages are cut to
// 255 characters.
struct PngFailure {
    char message[256];
};

// libpng's error handler must not return, so it jumps back to the setjmp in encode_png. The "%s"
// keeps the message from being read as a format.
void png_error_to_text(png_structp png, png_const_charp message)
{
    auto* failure = static_cast<PngFailure*>(png_get_error_ptr(png));
    std::snprintf(failure->message, sizeof failure->message, "%s", message);
    png_longjmp(png, 1);
}

// Warnings are dropped, and encoding goes on.
void png_ignore_warning(png_structp, png_const_charp) { }

// Only plain data lives in this frame: libpng leaves it by longjmp on errors.
bool encode_png(std::FILE* file, uint32_t width, uint32_t height, uint8_t const* rgb, PngFailure& failure)
{
    // `failure` travels as libpng's error pointer, which is how png_error_to_text reaches it.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &failure, png_error_to_text, png_ignore_warning);
    if (!png) {
        std::snprintf(failure.message, sizeof failure.message, "could not start the PNG encoder");
        return false;
    }
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(failure.message, sizeof failure.message, "could not start the PNG encoder");
        return false;
    }
    // Nonzero only when the error handler jumps back here, with `failure.message` already filled
    // in.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_compression_level(png, 6);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    // Rows lie width * 3 bytes apart; the size_t cast keeps y * width * 3 from wrapping in 32
    // bits.
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, rgb + static_cast<size_t>(y) * width * 3);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string errno_text(int error) { return std::error_code(error, std::generic_category()).message(); }

// Encodes into `file`, made at `path`; closes it, and removes the file when anything failed.
Result<void> encode_into(std::FILE* file, std::filesystem::path const& path, uint32_t width, uint32_t height,
                         uint8_t const* rgb)
{
    std::setvbuf(file, nullptr, _IOFBF, 8192);
    PngFailure failure {};
    bool encoded = encode_png(file, width, height, rgb, failure);
    // Each errno is taken straight after its call, before the next call can change it.
    int flushed = std::fflush(file);
    int flush_error = errno;
    int closed = std::fclose(file);
    int close_error = errno;
    if (!encoded || flushed != 0 || closed != 0) {
        (void)platform::remove_path(path);
        if (!encoded)
            return fail(failure.message);
        // A flush error is reported ahead of a close error.
        return fail(errno_text(flushed != 0 ? flush_error : close_error));
    }
    return {};
}

} // namespace

Result<std::filesystem::path> write_screenshot(std::filesystem::path const& folder, uint32_t width, uint32_t height,
                                               std::vector<uint8_t> const& rgb, uint64_t time_ns, uint64_t pid)
{
    TRY(platform::create_folders(folder, platform::FolderAccess::Owner));
    // For 320 by 224 pixels, 215040 bytes are expected.
    if (rgb.size() != static_cast<size_t>(width) * height * 3)
        return fail("screenshot pixels do not match its size");

    std::filesystem::path path;
    std::FILE* file = nullptr;
    // A name that already exists moves on to the next attempt; any other creation failure ends the
    // save at once.
    for (unsigned attempt = 0; attempt < 1000 && !file; ++attempt) {
        path = folder / fmt::format("quillon-{}-{}-{}.png", time_ns, pid, attempt);
        auto created = platform::create_file(path, platform::Creation::New);
        if (created)
            file = *created;
        else if (!created.error().exists)
            return fail(created.error().message);
    }
    // Reached only when all 1000 names were taken.
    if (!file)
        return fail("Screenshot filename space exhausted");

    TRY(encode_into(file, path, width, height, rgb.data()));
    return path;
}

Result<void> write_png(std::filesystem::path const& path, uint32_t width, uint32_t height, std::span<uint8_t const> rgb)
{
    // Unlike the screenshot path, this one replaces an existing file, and every message starts
    // with the path.
    if (rgb.size() != static_cast<size_t>(width) * height * 3)
        return fail(fmt::format("{}: the pixels do not match the image size", platform::utf8(path)));
    auto created = platform::create_file(path, platform::Creation::Replace);
    if (!created)
        return fail(fmt::format("{}: {}", platform::utf8(path), created.error().message));
    auto written = encode_into(*created, path, width, height, rgb.data());
    if (!written)
        return fail(fmt::format("{}: {}", platform::utf8(path), written.error()));
    return {};
}

namespace {

Result<std::filesystem::path> save_screenshot(std::filesystem::path const& folder, uint32_t width, uint32_t height,
                                              std::vector<uint8_t> const& rgb)
{
    auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
    auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(since_epoch).count();
    // A clock before the epoch gives 0.
    return write_screenshot(folder, width, height, rgb, ns < 0 ? 0 : static_cast<uint64_t>(ns),
                            static_cast<uint64_t>(platform::process_id()));
}

// The writer thread's work: what it throws becomes its message too.
Result<std::filesystem::path> save_caught(Capture::Save const& save, std::filesystem::path const& folder,
                                          uint32_t width, uint32_t height, std::vector<uint8_t> const& rgb) noexcept
{
    // The inner catch turns what the save throws into a message; the outer one catches a failure
    // while building that message and falls back to NO_MEMORY.
    try {
        try {
            auto written = save(folder, width, height, rgb);
            if (!written)
                return fail(
                    fmt::format("Could not save screenshot in {}: {}", platform::utf8(folder), written.error()));
            return written;
        } catch (...) {
            return fail(fmt::format("Could not save screenshot in {}: {}", platform::utf8(folder), caught_reason()));
        }
    } catch (...) {
        return fail(NO_MEMORY);
    }
}

} // namespace

// An empty Save falls back to the timestamped writer.
Capture::Capture(Save save)
    : m_save(save ? std::move(save) : save_screenshot)
{
}

Result<void> Capture::request(SDL_Renderer* renderer, SDL_Rect rect, std::filesystem::path folder)
{
    if (m_channel)
        return fail("A screenshot is still being saved");
    // The buffer is tightly packed: pitch w * 3, no row padding.
    std::vector<uint8_t> rgb(static_cast<size_t>(rect.w) * static_cast<size_t>(rect.h) * 3);
    if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGB24, rgb.data(), rect.w * 3) != 0)
        return fail(SDL_GetError());
    return start(std::move(folder), static_cast<uint32_t>(rect.w), static_cast<uint32_t>(rect.h), std::move(rgb));
}

Result<void> Capture::start(std::filesystem::path folder, uint32_t width, uint32_t height, std::vector<uint8_t> rgb)
{
    if (m_channel)
        return fail("A screenshot is still being saved");
    std::promise<Result<std::filesystem::path>> sender;
    auto receiver = sender.get_future();
    try {
        // The thread gets its own copies of the save and the folder and takes the pixels; its only
        // link back is the promise.
        std::thread writer(
            [sender = std::move(sender), save = m_save, folder, width, height, rgb = std::move(rgb)]() mutable {
                platform::name_thread("screenshot");
                sender.set_value(save_caught(save, folder, width, height, rgb));
            });
        writer.detach();
    } catch (std::system_error const& error) {
        return fail(platform::error_text(error.code()));
    }
    m_channel = std::move(receiver);
    m_folder = std::move(folder);
    return {};
}

std::optional<std::string> Capture::poll()
{
    // A zero wait, so the main loop never blocks here.
    if (!m_channel || m_channel->wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        return std::nullopt;
    std::string message;
    try {
        auto outcome = m_channel->get();
        message = outcome ? fmt::format("Screenshot saved: {}", platform::utf8(*outcome)) : outcome.error();
    } catch (std::future_error const&) {
        message = "Screenshot writer stopped unexpectedly";
    }
    // Clearing the channel is what lets the next request start.
    m_channel.reset();
    return message;
}

void Capture::finish(std::chrono::steady_clock::time_point deadline)
{
    if (!m_channel)
        return;
    // A folder on a share that stopped answering must not keep the program from ending.
    if (m_channel->wait_until(deadline) != std::future_status::ready) {
        std::cerr << fmt::format("still writing a screenshot in {} at exit; it may not be saved",
                                 platform::utf8(m_folder))
                  << '\n';
        m_channel.reset();
        return;
    }
    try {
        auto outcome = m_channel->get();
        std::cerr << (outcome ? fmt::format("Screenshot saved: {}", platform::utf8(*outcome)) : outcome.error())
                  << '\n';
    } catch (std::future_error const& error) {
        std::cerr << fmt::format("Screenshot writer: {}", error.what()) << '\n';
    }
    m_channel.reset();
}

} // namespace quillon::desktop
