/*
 * Tests the entry point in process through run_main and the Desktop hooks. They cover the headless
 * demo's summary, frame dumps and captures, file errors, window runs and their settings lock,
 * cartridge picking, the benchmark's arguments, and how the headless loop counts its ticks.
 * Desktop's run, pick_rom and benchmark are replaced by lambdas that record what main hands them
 * and return chosen results, so no window, picker or renderer is needed. ConfigFor points
 * QUILLON_CONFIG at a scratch folder for tests whose runs touch settings, and read_ppm with pixel
 * reads back captured pictures.
 */
#include "entry/headless.h"
#include "platform/files.h"
#include "platform/process.h"
#include "entry/scene.h"
#include "render/frame.h"
#include "run_main.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <stdexcept>

#include <fstream>
#include <regex>
#include <sstream>

namespace quillon::entry {
namespace {

using testing::run_main;
using testing::ScratchDirectory;

// QUILLON_CONFIG for one test, put back as it was after.
class ConfigFor {
public:
    // The current value is read before it is overwritten, so the destructor can put it back.
    explicit ConfigFor(std::filesystem::path const& path)
        : m_saved(platform::environment_variable("QUILLON_CONFIG"))
    {
        quillon::test::set_environment("QUILLON_CONFIG", quillon::test::utf8(path));
    }
    ~ConfigFor()
    {
        // A variable that was unset before is unset again rather than left set to an empty string.
        if (m_saved)
            quillon::test::set_environment("QUILLON_CONFIG", *m_saved);
        else
            quillon::test::unset_environment("QUILLON_CONFIG");
    }

private:
    // nullopt when QUILLON_CONFIG was not set when the object was made.
    std::optional<std::string> m_saved;
};

// A binary PPM read back: its size from the header and its pixels.
struct Image {
    uint32_t width = 0;
    uint32_t height = 0;
    // The length of the whole matched header. For a 320 by 224 picture, "P6\n320 224\n255\n" is 3
    // + 8 + 4 = 15 bytes, and a 398-wide one is also 15.
    size_t header_size = 0;
    std::vector<uint8_t> rgb;
};

Image read_ppm(std::filesystem::path const& path)
{
    std::ifstream file(path, std::ios::binary);
    std::string const bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    Image image;
    std::smatch header;
    // Only a header with single spaces, newlines and a maximum of 255 matches. Any other file
    // gives width 0, height 0 and no pixels, so the size checks fail.
    if (!std::regex_search(bytes, header, std::regex("^P6\n(\\d+) (\\d+)\n255\n")))
        return image;
    image.width = static_cast<uint32_t>(std::stoul(header[1]));
    image.height = static_cast<uint32_t>(std::stoul(header[2]));
    image.header_size = static_cast<size_t>(header.length(0));
    // Everything after the header is taken as pixels, three bytes each, with no check against
    // width and height. The tests compare the size themselves.
    image.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(image.header_size), bytes.end());
    return image;
}

std::array<uint8_t, 3> pixel(Image const& image, uint32_t x, uint32_t y)
{
    // Row-major, three bytes a pixel: (100, 2) at width 320 starts at byte (2 × 320 + 100) × 3 =
    // 2220. The caller must keep x and y inside the image.
    size_t const i = (static_cast<size_t>(y) * image.width + x) * 3;
    return { image.rgb[i], image.rgb[i + 1], image.rgb[i + 2] };
}

// The summary of the demo's 600 scripted ticks; it must not drift between runs or builds.
constexpr char DEMO_600[] = "Engine demo: ticks=600 frame=207d94256e8dc811 position=(71680, 49152)\n";

TEST(EngineDemoRun, HeadlessSummaryIsTheSameOnEveryRun)
{
    auto const first = run_main({ "--headless", "--demo" });
    // The same arguments in another order must give the same summary.
    auto const second = run_main({ "--demo", "--headless" });
    EXPECT_EQ(first.out, DEMO_600);
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.code, 0);
    EXPECT_EQ(second.out, first.out);

    // One tick: the demo's scripted input moves x from 10240 to 10752, one 512 step, while y stays
    // 49152.
    auto const one = run_main({ "--headless", "--demo", "--frames", "1" });
    EXPECT_TRUE(one.out.starts_with("Engine demo: ticks=1 frame=")) << one.out;
    EXPECT_TRUE(one.out.ends_with(" position=(10752, 49152)\n")) << one.out;
    EXPECT_EQ(one.code, 0);

    // "+5" is accepted as a frame count. The other flags, --disable-effect twice included, must
    // still parse and leave a five-tick run.
    auto const five
        = run_main({ "--headless", "--demo", "--frames", "+5", "--disable-effect", "palette", "--disable-effect",
                     "vegetation", "--stem", "mix", "--scripted", "--mute", "--devtools" });
    EXPECT_TRUE(five.out.starts_with("Engine demo: ticks=5 frame=")) << five.out << five.err;
    EXPECT_EQ(five.code, 0);
}

TEST(EngineDemoRun, SummaryFormat)
{
    auto const outcome = run_main({ "--headless", "--demo", "--frames", "77" });
    EXPECT_TRUE(std::regex_match(
        outcome.out, std::regex("Engine demo: ticks=77 frame=[0-9a-f]{16} position=\\(-?\\d+, -?\\d+\\)\n")))
        << outcome.out;
}

TEST(EngineDemoRun, DumpsEveryFrameAndCapturesTheLast)
{
    // The frame is 320 wide, or 398 with --widescreen. Both are 224 high.
    for (bool widescreen : { false, true }) {
        ScratchDirectory scratch;
        // The dump folder is two levels deep and does not exist yet, so the run has to create it.
        std::vector<std::string> arguments
            = { "--headless",         "--demo",    "--frames",       "3", "--dump-frames",
                scratch / "d/nested", "--capture", scratch / "c.ppm" };
        if (widescreen)
            arguments.push_back("--widescreen");
        auto const outcome = run_main(arguments);
        ASSERT_EQ(outcome.code, 0) << outcome.err;
        EXPECT_TRUE(outcome.out.starts_with("Engine demo: ticks=3 frame="));

        uint32_t const width = widescreen ? 398 : 320;
        auto const dump_directory = scratch.path() / "d" / "nested";
        std::vector<std::filesystem::path> files;
        for (auto const& entry : std::filesystem::directory_iterator(dump_directory))
            files.push_back(entry.path().filename());
        std::sort(files.begin(), files.end());
        // One dump per tick, numbered from 1 with six digits. Only these three files are in the
        // folder.
        EXPECT_EQ(files,
                  (std::vector<std::filesystem::path> { "frame000001.ppm", "frame000002.ppm", "frame000003.ppm" }));

        for (auto const& path :
             { dump_directory / "frame000001.ppm", dump_directory / "frame000003.ppm", scratch.path() / "c.ppm" }) {
            auto const image = read_ppm(path);
            EXPECT_EQ(image.header_size, 15u) << path;
            EXPECT_EQ(image.width, width) << path;
            EXPECT_EQ(image.height, 224u) << path;
            EXPECT_EQ(image.rgb.size(), size_t { width } * 224 * 3) << path;
        }
        // Nothing follows the pixels: 15 header bytes plus width × 224 × 3, which is 215,055 bytes
        // in all for width 320.
        EXPECT_EQ(std::filesystem::file_size(dump_directory / "frame000001.ppm"), 15u + width * 224 * 3);

        // The capture is the last dump, and shows the demo's picture: sky, the grounded light, the ground.
        auto const last = read_ppm(dump_directory / "frame000003.ppm");
        auto const capture = read_ppm(scratch.path() / "c.ppm");
        EXPECT_EQ(last.rgb, capture.rgb);
        // In widescreen the 320-wide scene sits centred, at origin (398 − 320) / 2 = 39, so these
        // reads hit the same scene points at both widths.
        uint32_t const origin = (width - 320) / 2;
        EXPECT_EQ(pixel(capture, origin + 100, 2), (std::array<uint8_t, 3> { 15, 24, 42 }));
        EXPECT_EQ(pixel(capture, origin + 8, 8), (std::array<uint8_t, 3> { 85, 151, 120 }));
        EXPECT_EQ(pixel(capture, origin + 0, 192), (std::array<uint8_t, 3> { 85, 151, 120 }));
        // The figure moves two pixels a tick, so the first and last dumps differ.
        EXPECT_NE(read_ppm(dump_directory / "frame000001.ppm").rgb, last.rgb);
    }
}

TEST(EngineDemoRun, OutputPathsThatCannotBeCreatedNameThePath)
{
    ScratchDirectory scratch;
    // A plain file stands where --dump-frames needs a parent folder, which gives the system's "Not
    // a directory".
    std::ofstream(scratch / "file") << "not a directory";

    auto const capture = run_main({ "--headless", "--demo", "--frames", "1", "--capture", scratch / "missing/c.ppm" });
    // The message is the path as given, then the system's text for the failure.
    EXPECT_EQ(capture.err, "error: " + (scratch / "missing/c.ppm") + ": No such file or directory\n");
    EXPECT_EQ(capture.out, "");
    EXPECT_EQ(capture.code, 1);

    auto const dumps = run_main({ "--headless", "--demo", "--frames", "1", "--dump-frames", scratch / "file/frames" });
    EXPECT_EQ(dumps.err, "error: " + (scratch / "file/frames") + ": Not a directory\n");
    EXPECT_EQ(dumps.code, 1);
}

TEST(EngineDemoRun, FramesWrittenBeforeAFailureStay)
{
    ScratchDirectory scratch;
    // The dumps succeed and only the capture fails. Frame 2 stays on disk even though the run
    // exits with 1.
    auto const outcome = run_main({ "--headless", "--demo", "--frames", "2", "--dump-frames", scratch / "d",
                                    "--capture", scratch / "missing/c.ppm" });
    EXPECT_EQ(outcome.code, 1);
    EXPECT_TRUE(std::filesystem::exists(scratch.path() / "d" / "frame000002.ppm"));
}

TEST(EngineDemoRun, AFullDeviceFailsTheCaptureWithTheSystemsText)
{
    auto const device = quillon::test::full_device();
    // full_device is empty where no such device exists, and the test is skipped. Here the message
    // carries only the system's text, without the path.
    if (!device)
        GTEST_SKIP() << "no device here that fails every write as a full disk (Linux's /dev/full)";
    auto const outcome
        = run_main({ "--headless", "--demo", "--frames", "1", "--capture", quillon::test::utf8(*device) });
    EXPECT_EQ(outcome.err, "error: No space left on device\n");
    EXPECT_EQ(outcome.code, 1);
}

TEST(EngineDemoRun, TheWindowLoopGetsTheSceneAndFrameAndItsTicksReachTheSummary)
{
    ScratchDirectory scratch;
    // A window run locks its settings folder: this one, not the player's.
    ConfigFor const config(scratch / "settings.ini");
    Desktop desktop;
    uint32_t width = 0;
    // Starting values the hook must overwrite, rom_size 1 and had_sound true, so each later check
    // proves the hook ran and saw the real value.
    size_t rom_size = 1;
    bool had_sound = true;
    // Stands in for the window loop: it runs 42 ticks on the scene's scripted input and draws
    // once. The summary must then report those 42 ticks, and the capture must be that frame.
    desktop.run = [&](loop::WindowConfig const& config, std::span<uint8_t const> rom, loop::Scene& scene,
                      render::Frame& frame, loop::TickSound* sound) -> Result<uint64_t> {
        EXPECT_TRUE(config.mode == loop::RunMode::EngineDemo && config.widescreen);
        width = frame.width();
        rom_size = rom.size();
        had_sound = sound != nullptr;
        for (uint64_t tick = 0; tick < 42; ++tick)
            scene.tick(scene.scripted_input(tick), frame.width());
        scene.draw(frame);
        return 42;
    };
    auto const outcome = run_main({ "--demo", "--widescreen", "--capture", scratch / "c.ppm" }, desktop);
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_TRUE(outcome.out.starts_with("Engine demo: ticks=42 frame=")) << outcome.out;
    EXPECT_EQ(width, 398u);
    // The engine demo has no cartridge, so the loop gets an empty span, and it gets no tick sound.
    EXPECT_EQ(rom_size, 0u);
    EXPECT_FALSE(had_sound);
    EXPECT_EQ(read_ppm(scratch.path() / "c.ppm").width, 398u);

    // A failed Result from the loop becomes "error: " plus its text on the error stream, with exit
    // code 1.
    desktop.run = [](auto const&, auto, auto&, auto&, auto*) -> Result<uint64_t> { return fail("no video device"); };
    auto const failed = run_main({ "--demo" }, desktop);
    EXPECT_EQ(failed.err, "error: no video device\n");
    EXPECT_EQ(failed.code, 1);

    // What a run throws is its error, not the end of the program.
    desktop.run = [](auto const&, auto, auto&, auto&, auto*) -> Result<uint64_t> {
        throw std::runtime_error("a texture went missing");
    };
    auto const thrown = run_main({ "--demo" }, desktop);
    EXPECT_EQ(thrown.err, "error: a texture went missing\n");
    EXPECT_EQ(thrown.code, 1);
}

TEST(WindowRuns, OnlyTheFirstOnASettingsFolderSavesThere)
{
    ScratchDirectory scratch;
    ConfigFor const config(scratch / "settings.ini");
    // The lock file sits beside settings.ini, in the folder QUILLON_CONFIG names.
    std::filesystem::path const lock_path = scratch / "quillon.lock";
    struct Seen {
        settings::Saving saving = settings::Saving::On;
        std::string notice;
        bool held = false; // the lock was held while the window ran
    };
    Seen seen;
    Desktop desktop;
    desktop.run = [&](loop::WindowConfig const& config, auto, auto&, auto&, auto*) -> Result<uint64_t> {
        // If the test could take the lock here, main was not holding it, so held is the negation
        // of take's result.
        seen = { config.saving, config.folder_notice, !platform::FileLock::take(lock_path) };
        return 1;
    };
    std::vector<settings::Saving> picked;
    desktop.pick_rom = [&](auto const&, auto const&, settings::Saving saving) -> Result<std::optional<rom::RomImage>> {
        picked.push_back(saving);
        return std::optional<rom::RomImage> {};
    };

    auto const first = run_main({ "--demo" }, desktop);
    EXPECT_EQ(first.code, 0) << first.err;
    EXPECT_EQ(seen.saving, settings::Saving::On);
    EXPECT_EQ(seen.notice, "");
    EXPECT_TRUE(seen.held) << "the first run holds the folder while its window runs";

    // With the lock held by the test, the next run is the second on this folder. Its saving is
    // Off, and its notice names the held lock.
    auto other = platform::FileLock::take(lock_path);
    ASSERT_TRUE(other) << other.error().message;
    auto const second = run_main({ "--demo" }, desktop);
    EXPECT_EQ(second.code, 0) << second.err;
    EXPECT_EQ(seen.saving, settings::Saving::Off);
    EXPECT_NE(seen.notice.find(quillon::test::utf8(lock_path) + " is held"), std::string::npos) << seen.notice;
    // A second run that must pick its cartridge keeps the choice to itself.
    auto const picking = run_main({ "--play", "--rom", scratch / "missing.bin" }, desktop);
    EXPECT_EQ(picking.code, 0) << picking.err;
    // missing.bin does not exist, so main asks the picker and passes Saving::Off. The two --demo
    // runs never called the picker, so this is its only entry. An empty choice still exits with 0.
    EXPECT_EQ(picked, std::vector { settings::Saving::Off });
}

TEST(HeadlessRuns, LeaveTheSettingsFolderAlone)
{
    // They write only what they are asked to, so a window run beside them loses nothing.
    ScratchDirectory scratch;
    // The folder named by QUILLON_CONFIG does not exist, and a headless run must not create it.
    ConfigFor const config(scratch / "quillon/settings.ini");
    auto const headless = run_main({ "--headless", "--demo", "--frames", "1" });
    EXPECT_EQ(headless.code, 0) << headless.err;
    EXPECT_FALSE(std::filesystem::exists(scratch.path() / "quillon"));
}

TEST(RomForMode, TheEngineDemoHasNone)
{
    // With no image, rom_for_mode gives an error text rather than an empty span.
    auto const none = rom_for_mode(std::nullopt);
    ASSERT_FALSE(none.has_value());
    EXPECT_EQ(none.error(), "This mode has no ROM.");
    std::optional<rom::RomImage> const image = rom::RomImage(16, 7);
    auto const some = rom_for_mode(image);
    ASSERT_TRUE(some.has_value());
    EXPECT_EQ(some->data(), image->data()) << "the image itself, not a copy";
}

TEST(RomPicker, AGoneRememberedFileIsWhatThePickerIsToldAbout)
{
    ScratchDirectory scratch;
    std::filesystem::path const gone = scratch.path() / "roms" / "game.bin";
    // rom-path.txt names a file that was never written. QUILLON_ROM is set empty because earlier
    // run_main calls left it naming the fixture, and main is called directly here, so nothing
    // resets it.
    std::ofstream(scratch.path() / "rom-path.txt") << gone.string();
    quillon::test::ScopedEnvironment const settings {
        { "QUILLON_CONFIG", quillon::test::utf8(scratch / "settings.ini") }, { "QUILLON_ROM", "" }
    };
    std::filesystem::path tried;
    std::string message;
    Desktop desktop;
    desktop.pick_rom = [&](std::filesystem::path const& path, std::string const& why,
                           settings::Saving) -> Result<std::optional<rom::RomImage>> {
        tried = path;
        message = why;
        return std::optional<rom::RomImage> {};
    };
    std::ostringstream out, err;
    std::vector<std::string> const arguments { "--boot" };
    // The picker gets the remembered path and the reason it is needed. Its empty result counts as
    // cancelled: exit 0 and nothing printed.
    EXPECT_EQ(quillon::entry::main(arguments, out, err, desktop), 0) << err.str();
    EXPECT_EQ(tried, gone);
    EXPECT_EQ(message,
              "The remembered ROM file " + gone.string() + " does not exist (named in "
                  + (scratch.path() / "rom-path.txt").string() + ").");
    EXPECT_EQ(out.str() + err.str(), "") << "a cancelled picker ends quietly";
}

TEST(EngineDemoRun, TheBenchmarkGetsItsDirectorySamplesAndRomPath)
{
    struct Call {
        std::filesystem::path directory;
        uint64_t samples = 0;
        std::optional<std::filesystem::path> rom;
    };
    std::vector<Call> calls;
    Desktop desktop;
    desktop.benchmark = [&](std::filesystem::path const& directory, uint64_t samples,
                            std::optional<std::filesystem::path> const& rom) -> Result<void> {
        calls.push_back({ directory, samples, rom });
        return {};
    };
    // --render-benchmark takes over from --demo and --play: only the hook runs, nothing is
    // printed, samples defaults to 30 and there is no ROM path.
    auto const defaults = run_main({ "--render-benchmark", "out", "--demo", "--play" }, desktop);
    EXPECT_EQ(defaults.out, "");
    EXPECT_EQ(defaults.err, "");
    EXPECT_EQ(defaults.code, 0);
    // --frames becomes the sample count and --rom the path, passed as given. game.bin need not
    // exist for the run to succeed.
    auto const given = run_main({ "--frames", "7", "--rom", "game.bin", "--render-benchmark", "out2" }, desktop);
    EXPECT_EQ(given.code, 0);
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].directory, "out");
    EXPECT_EQ(calls[0].samples, 30u);
    EXPECT_EQ(calls[0].rom, std::nullopt);
    EXPECT_EQ(calls[1].directory, "out2");
    EXPECT_EQ(calls[1].samples, 7u);
    EXPECT_EQ(calls[1].rom, "game.bin");
}

TEST(HeadlessLoop, TicksComeFromFramesThenTheTapeThenTheScene)
{
    std::vector<input::Input> const tape(5);
    struct Row {
        char const* name;
        HeadlessRun run;
        uint64_t ticks;
    };
    HeadlessRun with_tape;
    with_tape.tape = std::span<input::Input const>(tape);
    HeadlessRun empty_tape;
    // An empty span is still a tape, unlike the default run that has none. So it gives 0 ticks
    // instead of the default 600.
    empty_tape.tape = std::span<input::Input const>();
    HeadlessRun tape_and_frames = with_tape;
    tape_and_frames.frames = 9;
    HeadlessRun viewer;
    viewer.assets = true;
    HeadlessRun viewer_with_frames = viewer;
    viewer_with_frames.frames = 3;
    Row const rows[] = {
        { "the demo and play run 600", {}, 600 },
        { "a tape runs its length", with_tape, 5 },
        { "an empty tape runs nothing", empty_tape, 0 },
        { "--frames wins over the tape", tape_and_frames, 9 },
        { "the viewer runs one", viewer, 1 },
        { "--frames wins over the viewer", viewer_with_frames, 3 },
    };
    // headless_ticks takes --frames first, then the tape's length, then the scene's own count: 600
    // for the demo and play, 1 for the asset viewer.
    for (auto const& row : rows)
        EXPECT_EQ(headless_ticks(row.run), row.ticks) << row.name;
}

TEST(HeadlessLoop, ATapeShorterThanTheRunLeavesNoButtonsAfterItsEnd)
{
    std::vector<input::Input> const tape
        = { { input::button_bit(input::Button::Right), 0 }, { input::button_bit(input::Button::Right), 0 } };
    HeadlessRun run;
    run.tape = std::span<input::Input const>(tape);
    run.frames = 10;
    Scene scene(EngineDemo {});
    render::Frame frame;
    auto const ticks = run_headless(run, scene, frame, nullptr);
    ASSERT_TRUE(ticks);
    EXPECT_EQ(*ticks, 10u);
    EXPECT_EQ(scene.engine_demo()->x, 10240 + 2 * 512);
}

TEST(HeadlessLoop, AnEmptyTapeRunsNoTickButStillDraws)
{
    HeadlessRun run;
    run.tape = std::span<input::Input const>();
    Scene scene(EngineDemo {});
    render::Frame frame;
    auto const ticks = run_headless(run, scene, frame, nullptr);
    // Zero ticks, yet the frame matches a freshly drawn EngineDemo and differs from a never-drawn
    // Frame, so the loop still drew once.
    ASSERT_TRUE(ticks);
    EXPECT_EQ(*ticks, 0u);
    render::Frame expected;
    EngineDemo {}.draw(expected);
    EXPECT_EQ(frame.checksum(), expected.checksum());
    render::Frame black;
    EXPECT_NE(frame.checksum(), black.checksum());
}

} // namespace
} // namespace quillon::entry
