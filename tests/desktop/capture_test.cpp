/*
 * Checks saving screenshots as PNG files and the background Capture that runs the saving.
 * write_screenshot creates the folder, names each file quillon-<a>-<b>-<n>.png with the first n
 * not yet taken, and leaves no file behind when it fails. Capture::start hands a frame to a writer
 * and refuses a second start while one is busy. poll reports each outcome once. finish waits up to
 * a deadline and prints a failure, or a write still running, to stderr. Files are read back
 * through libpng's simplified API.
 */
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <gtest/gtest.h>
#include <png.h>

#include "desktop/capture.h"
#include "support/system.h"

namespace capture_cases {

using namespace quillon::desktop;
namespace fs = std::filesystem;

namespace {

// The folder is named after the process id and the current test, and is removed both before and
// after, so parallel processes and reruns never share or inherit files.
struct TempDir {
    fs::path path;
    TempDir()
    {
        path = fs::temp_directory_path()
            / ("quillon-capture-" + std::to_string(quillon::test::process_id()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

struct Decoded {
    uint32_t width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Reads the whole file into memory and asks libpng for 8-bit RGB, so the bytes compare directly
// with what was written. Any libpng failure gives nullopt.
std::optional<Decoded> decode(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(in)), {});
    png_image image {};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size()))
        return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    Decoded out { image.width, image.height, std::vector<uint8_t>(PNG_IMAGE_SIZE(image)) };
    if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr))
        return std::nullopt;
    return out;
}

// Each byte is its index times 7, cut to 8 bits; for example byte 40 is 280 - 256 = 24.
// Neighbouring channels therefore differ, and a shifted or swapped channel would break the
// comparison.
std::vector<uint8_t> gradient(uint32_t w, uint32_t h)
{
    std::vector<uint8_t> rgb(size_t(w) * h * 3);
    for (size_t i = 0; i < rgb.size(); ++i)
        rgb[i] = static_cast<uint8_t>(i * 7);
    return rgb;
}

} // namespace

TEST(Screenshot, WritesAPngInANewFolderAndTakesTheNextFreeName)
{
    TempDir dir;
    fs::path folder = dir.path / "a" / "screenshots";
    auto rgb = gradient(5, 3);
    // The two trailing numbers appear in order in the name, giving quillon-123-45-0.png for the
    // first free index.
    auto first = write_screenshot(folder, 5, 3, rgb, 123, 45);
    ASSERT_TRUE(first.has_value()) << first.error();
    EXPECT_EQ(first->filename(), "quillon-123-45-0.png");
    auto decoded = decode(*first);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width, 5u);
    EXPECT_EQ(decoded->height, 3u);
    EXPECT_EQ(decoded->rgb, rgb);

    // With 0 written and 1 taken by a placeholder, the next write gets 2, so names already on disk
    // are skipped.
    std::ofstream(folder / "quillon-123-45-1.png") << "taken";
    auto third = write_screenshot(folder, 5, 3, rgb, 123, 45);
    ASSERT_TRUE(third.has_value());
    EXPECT_EQ(third->filename(), "quillon-123-45-2.png");
}

TEST(Screenshot, FailuresLeaveNothingBehind)
{
    TempDir dir;
    fs::path folder = dir.path / "shots";
    // A zero-width picture makes the encoder fail after the file was created.
    auto failed = write_screenshot(folder, 0, 224, {}, 9, 9);
    ASSERT_FALSE(failed.has_value());
    // is_empty needs the folder to exist, so this shows the folder stays while the half-written
    // file is removed.
    EXPECT_TRUE(fs::is_empty(folder));

    // With indices 0 to 999 taken, the writer finds no free name and fails with the message below.
    for (int n = 0; n < 1000; ++n)
        std::ofstream(folder / ("quillon-9-9-" + std::to_string(n) + ".png")) << "x";
    auto exhausted = write_screenshot(folder, 1, 1, { 1, 2, 3 }, 9, 9);
    ASSERT_FALSE(exhausted.has_value());
    EXPECT_EQ(exhausted.error(), "Screenshot filename space exhausted");

    fs::create_directories(dir.path);
    std::ofstream(dir.path / "file") << "x";
    // A path below a regular file cannot be created as a folder, so the write fails.
    EXPECT_FALSE(write_screenshot(dir.path / "file" / "sub", 1, 1, { 1, 2, 3 }, 1, 1).has_value());
}

TEST(Capture, OneAtATimeAndReportedOnce)
{
    TempDir dir;
    Capture capture;
    EXPECT_FALSE(capture.poll().has_value());
    ASSERT_TRUE(capture.start(dir.path, 2, 2, gradient(2, 2)).has_value());
    auto refused = capture.start(dir.path, 2, 2, gradient(2, 2));
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(refused.error(), "A screenshot is still being saved");

    // The writer reports when it is done; the minute is only a guard against a hang on a loaded machine.
    std::optional<std::string> message;
    auto const deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
    while (!message && std::chrono::steady_clock::now() < deadline) {
        message = capture.poll();
        if (!message)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(message);
    // rfind with start 0 matches only at position 0, so this checks the message begins with the
    // prefix.
    EXPECT_EQ(message->rfind("Screenshot saved: ", 0), 0u) << *message;
    fs::path written = message->substr(std::string("Screenshot saved: ").size());
    EXPECT_TRUE(fs::exists(written));
    // Capture puts the process id into the name it asks for, so the saved filename contains it.
    EXPECT_NE(written.filename().string().find(std::to_string(quillon::test::process_id())), std::string::npos);
    EXPECT_FALSE(capture.poll().has_value());

    // A failure comes back as the folder's message, and finish waits for it.
    std::ofstream(dir.path / "blocker") << "x";
    // start only hands the job over. The bad folder, a regular file, only fails inside the writer,
    // and finish then prints that failure.
    ASSERT_TRUE(capture.start(dir.path / "blocker", 2, 2, gradient(2, 2)).has_value());
    testing::internal::CaptureStderr();
    capture.finish(std::chrono::steady_clock::now() + std::chrono::minutes(1));
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(printed.rfind("Could not save screenshot in " + (dir.path / "blocker").string() + ": ", 0), 0u)
        << printed;
    EXPECT_FALSE(capture.busy());
}

// At the close a screenshot still being written by its deadline (a share that stopped answering) is named and left
// to its thread.
TEST(Capture, TheCloseNamesAScreenshotStillBeingWrittenAndLeavesIt)
{
    // The gate holds the injected writer until after finish has run with a deadline of now. finish
    // therefore meets a write still in progress, and set_value then lets the thread end.
    std::promise<void> gate;
    std::shared_future<void> opened = gate.get_future().share();
    Capture capture(
        [opened](fs::path const& folder, uint32_t, uint32_t, std::vector<uint8_t> const&) -> quillon::Result<fs::path> {
            opened.wait();
            return folder / "shot.png";
        });
    ASSERT_TRUE(capture.start("shots", 2, 2, gradient(2, 2)).has_value());
    testing::internal::CaptureStderr();
    capture.finish(std::chrono::steady_clock::now());
    std::string const printed = testing::internal::GetCapturedStderr();
    gate.set_value();
    EXPECT_EQ(printed, "still writing a screenshot in shots at exit; it may not be saved\n");
    EXPECT_FALSE(capture.busy());
}

} // namespace capture_cases
