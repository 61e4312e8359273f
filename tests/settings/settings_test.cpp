/*
 * Checks how settings text is parsed, warned about, written back and stored on disk.
 * parse_settings turns text into a Settings plus line-numbered warnings, keeping lines it does not
 * know in unknown. serialize_settings writes the whole record back with those lines in place, and
 * Settings::load and save add file handling: moving unreadable files aside, refusing non-regular
 * files and records over 4 MiB, and cleaning temporary files. Child processes saving through
 * ChildEntry bodies show that killed or concurrent saves never leave a torn or stray file.
 * config_path is checked against a map of environment variables.
 */
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

#include "settings/settings.h"
#include "support/system.h"

namespace settings_cases {

using namespace quillon;
using namespace quillon::settings;
namespace fs = std::filesystem;

namespace {

// Names the folder after the process id and the running test, so parallel runs and separate tests
// never share one; it is wiped on creation and on destruction.
struct TempDir {
    fs::path path;
    TempDir()
    {
        path = fs::temp_directory_path()
            / ("quillon-settings-" + std::to_string(quillon::test::process_id()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~TempDir() { fs::remove_all(path); }
};

// Binary mode writes the bytes unchanged, so carriage returns, byte-order marks and invalid UTF-8
// reach the loader as given.
void write_file(fs::path const& path, std::string const& text)
{
    std::ofstream out(path, std::ios::binary);
    out << text;
}

} // namespace

TEST(Settings, EmptyOrCommentOnlyTextGivesDefaults)
{
    for (char const* text : { "", "# just a comment\n; another\n\n   \n" }) {
        auto loaded = parse_settings(text);
        Settings known = loaded.settings;
        // Unknown is cleared before comparing, since comment and blank lines may be kept there to
        // be written back.
        known.unknown.clear();
        EXPECT_EQ(known, Settings {}) << text;
        EXPECT_TRUE(loaded.warnings.empty()) << text;
    }
}

TEST(Settings, ValuesAndWarnings)
{
    // Each case pairs input text with a predicate on the parsed settings and the exact warnings
    // expected, in order.
    struct Case {
        char const* name;
        std::string text;
        std::function<bool(Settings const&)> check;
        std::vector<std::string> warnings;
    };
    Case cases[] = {
        { "bracketed header with blanks and capitals, plus sign",
          "[ Display ]\nScale = +4\n",
          [](Settings const& s) { return s.scale == 4; },
          {} },
        { "scale 0 keeps the default",
          "[display]\nscale = 0\n",
          [](Settings const& s) { return s.scale == 3; },
          { "settings line 2: invalid display.scale value 0; using default" } },
        { "scale 9 keeps the default",
          "[display]\nscale = 9\n",
          [](Settings const& s) { return s.scale == 3; },
          { "settings line 2: invalid display.scale value 9; using default" } },
        { "an invalid later line keeps the earlier valid value",
          "[display]\nscale = 5\nscale = 0x10\n",
          [](Settings const& s) { return s.scale == 5; },
          { "settings line 3: invalid display.scale value 0x10; using default" } },
        { "volume 100 accepted, 101 warns",
          "[audio]\nvolume = 100\nvolume = 101\n",
          [](Settings const& s) { return s.volume == 100; },
          { "settings line 3: invalid audio.volume value 101; using default" } },
        { "volume beyond eight bits",
          "[audio]\nvolume = 300\n",
          [](Settings const& s) { return s.volume == 100; },
          { "settings line 2: invalid audio.volume value 300; using default" } },
        { "aspect 3 warns",
          "[display]\naspect = 3\n",
          [](Settings const& s) { return s.aspect == 0; },
          { "settings line 2: invalid display.aspect value 3; using default" } },
        { "boolean words",
          "[display]\nfullscreen = YES\ncrt = On\nwidescreen = 0\n",
          [](Settings const& s) { return s.fullscreen && s.crt && !s.widescreen; },
          {} },
        { "fullscreen y warns",
          "[display]\nfullscreen = y\n",
          [](Settings const& s) { return !s.fullscreen; },
          { "settings line 2: invalid display.fullscreen value y; using default" } },
        { "a comment after a number is part of the value",
          "[display]\nscale = 3 # big\n",
          [](Settings const& s) { return s.scale == 3; },
          { "settings line 2: invalid display.scale value 3 # big; using default" } },
        { "text values keep comments and further equals signs",
          "[art]\npack = my=pack # yes\n",
          [](Settings const& s) { return s.art_pack == "my=pack # yes"; },
          {} },
        { "signs and blanks are not numbers",
          "[display]\nscanlines = -1\ncrt_curvature = +\n",
          [](Settings const& s) { return s.scanlines == 0 && s.crt_curvature == 25; },
          { "settings line 2: invalid display.scanlines value -1; using default",
            "settings line 3: invalid display.crt_curvature value +; using default" } },
        { "a line without an equals sign",
          "[display]\nscale\n[broken\n",
          [](Settings const& s) {
              // Lines without "=" are kept as unknown entries, and "[broken" opens no section, so
              // it is stored under the still-current display section.
              return s.scale == 3 && s.unknown.size() == 2 && s.unknown[0].line == "scale"
                  && s.unknown[1].line == "[broken" && s.unknown[1].section == "display";
          },
          { "settings line 2: expected key = value", "settings line 3: expected key = value" } },
        { "game options and their ranges",
          "[game]\nlevel = 3\nshurikens = 9\ncontrol = 5\ninfinite = true\n",
          [](Settings const& s) {
              // Control 5 is accepted, while shurikens 9 is rejected and stays at its default 0.
              return s.game.level == 3 && s.game.shurikens == 0 && s.game.control == 5 && s.game.infinite;
          },
          { "settings line 3: invalid game.shurikens value 9; using default" } },
        { "carriage returns are trimmed",
          "[audio]\r\nmuted = true\r\n",
          [](Settings const& s) { return s.muted; },
          {} },
        { "a leading byte-order mark is skipped",
          "\xEF\xBB\xBF[display]\nscale = 4\n",
          [](Settings const& s) { return s.scale == 4 && s.unknown.empty(); },
          {} },
        { "a long invalid value is cut in the warning",
          "[display]\nscale = " + std::string(900000, '7') + "\n",
          [](Settings const& s) { return s.scale == 3; },
          { "settings line 2: invalid display.scale value " + std::string(64, '7')
            + "... (900000 bytes); using default" } },
        { "the cut keeps whole characters",
          "[audio]\nmuted = " + std::string(63, 'x') + "\xC3\xA9" + std::string(10, 'x') + "\n",
          [](Settings const& s) { return !s.muted; },
          { "settings line 2: invalid audio.muted value " + std::string(63, 'x') + "... (75 bytes); using default" } },
    };
    // Warnings are compared whole, so a changed word or extra warning fails the case by name.
    for (Case const& c : cases) {
        auto loaded = parse_settings(c.text);
        EXPECT_TRUE(c.check(loaded.settings)) << c.name;
        EXPECT_EQ(loaded.warnings, c.warnings) << c.name;
    }
}

TEST(Settings, BindingLists)
{
    // "none" unbinds in any case; empty items between commas are dropped, so "D, , Space" yields
    // two names and ", ," none.
    auto loaded = parse_settings(
        "[keyboard]\na = none\nb = , ,\nc = D, , Space\n[gamepad]\nstart = NONE\nup = dpup,leftstick\n");
    Settings const& s = loaded.settings;
    EXPECT_TRUE(s.keyboard.names(input::Button::A).empty());
    EXPECT_TRUE(s.keyboard.names(input::Button::B).empty());
    EXPECT_EQ(s.keyboard.names(input::Button::C), (std::vector<std::string> { "D", "Space" }));
    EXPECT_TRUE(s.gamepad.names(input::Button::Start).empty());
    EXPECT_EQ(s.gamepad.names(input::Button::Up), (std::vector<std::string> { "dpup", "leftstick" }));
    EXPECT_TRUE(loaded.warnings.empty());
}

TEST(Settings, UnknownEntriesAreWrittenBackInPlace)
{
    // Unknown keys come from before any section, inside a known section, and from a custom section
    // that appears twice.
    auto loaded = parse_settings("Early = 1\n[display]\nExtra = Kept Case\n[custom]\nOne = 1\n[audio]\nvolume = 50\n"
                                 "[custom]\ntwo = 2\n[other]\nx = y\n");
    std::string text = serialize_settings(loaded.settings);
    std::string header = "# Quillon native settings. Unknown entries are preserved.\n"
                         "# Bindings are comma-separated SDL key names ([keyboard]) or SDL\n"
                         "# controller button names ([gamepad]); \"none\" leaves a button unbound.\n"
                         "# Pad A = ninjutsu, B = attack, C = jump.\n"
                         "early = 1\n\n[display]\n";
    // Keys are lowercased while values keep their case, and an entry seen before any section
    // follows the program's header directly.
    EXPECT_EQ(text.substr(0, header.size()), header);
    // An unknown key in a known section is written after that section's known keys, crt_curvature
    // being the last for display.
    EXPECT_NE(text.find("crt_curvature = 25\nextra = Kept Case\n\n[art]\n"), std::string::npos);
    EXPECT_NE(text.find("back\n\n[custom]\none = 1\ntwo = 2\n\n[other]\nx = y\n"), std::string::npos);
    // The two custom sections are merged into one at the place of the first.
    EXPECT_EQ(text.find("[custom]"), text.rfind("[custom]"));
    // A second round trip changes nothing.
    EXPECT_EQ(serialize_settings(parse_settings(text).settings), text);
    EXPECT_EQ(parse_settings(text).settings, loaded.settings);
}

TEST(Settings, DefaultFileRoundTrips)
{
    std::string text = serialize_settings(Settings {});
    // Empty text values are still written as "key = " lines, so the file lists every known key.
    EXPECT_NE(text.find("\npack = \n"), std::string::npos);
    EXPECT_NE(text.find("\ncontroller = \n"), std::string::npos);
    EXPECT_NE(
        text.find(
            "\n[keyboard]\nup = Up\ndown = Down\nleft = Left\nright = Right\na = A, Z\nb = S, X\nc = D, C, Space\n"),
        std::string::npos);
    auto loaded = parse_settings(text);
    EXPECT_EQ(loaded.settings, Settings {});
    EXPECT_TRUE(loaded.warnings.empty());
}

TEST(Settings, GainAndFrameWidth)
{
    Settings s;
    // Gain is volume over 100: 100 gives 1.0 and 40 gives 0.4, and muting forces 0.
    EXPECT_FLOAT_EQ(s.gain(), 1.0f);
    s.volume = 40;
    EXPECT_FLOAT_EQ(s.gain(), 0.4f);
    s.muted = true;
    EXPECT_EQ(s.gain(), 0.0f);
    s.muted = false;
    // 250 would give 2.5, but the gain is capped at 1.0.
    s.volume = 250; // only reachable in memory; still capped
    EXPECT_FLOAT_EQ(s.gain(), 1.0f);
    // The default is widescreen, giving a 398 pixel frame; without it the frame is 320 wide.
    EXPECT_EQ(s.frame_width(), 398u);
    s.widescreen = false;
    EXPECT_EQ(s.frame_width(), 320u);
}

TEST(Settings, DisplaySettingsRoundTrip)
{
    Settings s;
    EXPECT_EQ(s.display(), DisplaySettings {});
    // Applying a DisplaySettings copies only the display fields into the Settings, and reading
    // them back gives the same values.
    DisplaySettings d { true, 5, false, 2, false, false, true, 80, 40 };
    d.apply(s);
    EXPECT_EQ(s.display(), d);
    EXPECT_EQ(s.volume, 100); // only the display part changes
}

TEST(Settings, SaveAndLoad)
{
    TempDir dir;
    fs::path path = dir.path / "nested" / "deeper" / "settings.ini";
    // A missing file is not an error: load succeeds with defaults.
    auto missing = Settings::load(path);
    ASSERT_TRUE(missing.has_value());
    EXPECT_EQ(missing->settings, Settings {});

    Settings s;
    s.scale = 5;
    s.art_pack = "packs/one";
    s.keyboard.assign(input::Button::Start, "Space");
    s.unknown.push_back({ "custom", "k", "v" });
    // Saving creates the missing nested folders.
    ASSERT_TRUE(s.save(path).has_value());
    auto loaded = Settings::load(path);
    ASSERT_TRUE(loaded.has_value());
    EXPECT_EQ(loaded->settings, s);
    EXPECT_TRUE(loaded->warnings.empty());
    // Nothing is left beside the file.
    EXPECT_EQ(std::distance(fs::directory_iterator(path.parent_path()), fs::directory_iterator {}), 1);
}

std::string read_file(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(Settings, HandEditsSurviveASave)
{
    TempDir dir;
    fs::path path = dir.path / "settings.ini";
    // A comment before any section, a comment inside display and a bare "scale" line, plus a
    // custom section holding only a comment.
    write_file(path,
               "# mine, before any section\n[display]\n; wide for the projector\nscale = 4\nscale\n"
               "[custom]\n# only a note\n");
    auto loaded = Settings::load(path);
    ASSERT_TRUE(loaded.has_value());
    ASSERT_TRUE(loaded->settings.save(path).has_value());
    std::string const saved = read_file(path);
    auto after = [&](std::string_view anchor, std::string_view line) {
        auto at = saved.find(anchor);
        return at != std::string::npos && saved.find(line, at) != std::string::npos;
    };
    // The leading comment is written after the program's header, followed by a blank line and the
    // display section.
    EXPECT_TRUE(after("# Pad A = ninjutsu, B = attack, C = jump.\n", "\n# mine, before any section\n\n[display]"))
        << saved;
    // The display comment and the bare line follow the known display keys, in their order.
    EXPECT_TRUE(after("crt_curvature = 25\n", "; wide for the projector\nscale\n\n[art]")) << saved;
    EXPECT_TRUE(after("[custom]\n", "# only a note\n")) << saved;
    // A second round leaves the file as it was: the program's own header is not kept as a comment.
    ASSERT_TRUE(Settings::load(path)->settings.save(path).has_value());
    EXPECT_EQ(read_file(path), saved);
}

TEST(Settings, ALinkedFileStaysLinked)
{
    TempDir dir;
    fs::create_directories(dir.path / "real");
    fs::path target = dir.path / "real" / "settings.ini";
    write_file(target, "[display]\nscale = 2\n");
    fs::path link = dir.path / "settings.ini";
    // The link's target is relative to the link's folder; platforms that cannot make links skip
    // this case with the reason.
    if (std::string const cannot = quillon::test::make_link(fs::path("real") / "settings.ini", link); !cannot.empty())
        GTEST_SKIP() << cannot;
    Settings s = Settings::load(link)->settings;
    s.scale = 6;
    // Saving through the link must write the target and keep the link itself a link.
    ASSERT_TRUE(s.save(link).has_value());
    EXPECT_TRUE(quillon::test::is_link(link));
    EXPECT_EQ(Settings::load(target)->settings.scale, 6u);
    // Before the file it names: under Wine a link whose file went first shows as nothing, and nothing removes it.
    quillon::test::remove_link(link);
}

size_t files_in(fs::path const& folder)
{
    // Counts every entry in the folder, files and folders alike.
    return static_cast<size_t>(std::distance(fs::directory_iterator(folder), fs::directory_iterator {}));
}

TEST(Settings, UnreadableFilesAreKeptAsideBeforeASave)
{
    struct Case {
        char const* name;
        std::string text;
        std::string error;
    };
    // 4 << 20 is 4194304 bytes of '#', so with the leading lines the file is just over 4 MiB.
    Case cases[] = {
        { "invalid UTF-8 in a comment", "[display]\nscale = 4\n# caf\xE9\n", "stream did not contain valid UTF-8" },
        { "a file over 4 MiB", "[display]\nscale = 4\n" + std::string(4 << 20, '#'),
          "file is larger than 4 MiB; not a settings file" },
    };
    for (Case const& c : cases) {
        TempDir dir;
        fs::path path = dir.path / "settings.ini";
        write_file(path, c.text);
        auto loaded = Settings::load(path);
        ASSERT_FALSE(loaded.has_value()) << c.name;
        fs::path aside = dir.path / "settings.ini.unreadable";
        // An unreadable file is renamed to settings.ini.unreadable, and the error ends by naming
        // where it went.
        EXPECT_EQ(loaded.error(), c.error + "; moved to " + aside.string()) << c.name;
        // The save that follows leaves the user's text where the message said.
        ASSERT_TRUE(Settings {}.save(path).has_value()) << c.name;
        EXPECT_EQ(read_file(aside), c.text) << c.name;
        EXPECT_EQ(Settings::load(path)->settings, Settings {}) << c.name;

        // A second bad file does not replace the first one kept.
        write_file(path, c.text);
        loaded = Settings::load(path);
        ASSERT_FALSE(loaded.has_value()) << c.name;
        // The next bad file takes the "-2" suffix, so the first copy kept is never overwritten.
        EXPECT_EQ(loaded.error(), c.error + "; moved to " + aside.string() + "-2") << c.name;
        EXPECT_EQ(read_file(aside), c.text) << c.name;
        EXPECT_EQ(read_file(aside.string() + "-2"), c.text) << c.name;
    }
}

TEST(Settings, OnlyRegularFilesAreRead)
{
    TempDir dir;
    fs::path fifo = dir.path / "fifo.ini";
    fs::path device = dir.path / "device.ini";
    std::vector<std::string> skipped;
    std::vector<fs::path> paths;
    // A FIFO, a link to the null device and the temporary folder itself; those that cannot be made
    // are recorded for skipping.
    for (auto [path, cannot] : { std::pair { fifo, quillon::test::make_fifo(fifo) },
                                 std::pair { device, quillon::test::make_link(quillon::test::null_device(), device) },
                                 std::pair { dir.path, std::string() } }) {
        if (cannot.empty())
            paths.push_back(path);
        else
            skipped.push_back(quillon::test::utf8(path.filename()) + ": " + cannot);
    }
    for (fs::path const& path : paths) {
        // Opening the FIFO must not wait for a writer.
        auto loaded = Settings::load(path);
        ASSERT_FALSE(loaded.has_value()) << path;
        EXPECT_EQ(loaded.error(), "not a regular file") << path;
    }
    // Nothing was moved.
    EXPECT_EQ(fs::is_fifo(fifo), std::ranges::count(paths, fifo) == 1);
    EXPECT_EQ(quillon::test::is_link(device), std::ranges::count(paths, device) == 1);
    // The folder itself is in paths but not inside the folder, hence one fewer; any other count
    // would mean something was moved aside or written.
    EXPECT_EQ(files_in(dir.path), paths.size() - 1);
    if (!skipped.empty())
        GTEST_SKIP() << quillon::test::joined(skipped);
}

TEST(Settings, WhatASaveWritesReadsBack)
{
    TempDir dir;
    fs::path path = dir.path / "settings.ini";
    // Exactly 1 MiB of bare "=" lines: each one is written back twice as long.
    std::string text;
    // 1 MiB of two-byte lines is 524288 bare "=" lines.
    while (text.size() < (1u << 20))
        text += "=\n";
    write_file(path, text);
    auto loaded = Settings::load(path);
    ASSERT_TRUE(loaded.has_value()) << loaded.error();
    ASSERT_TRUE(loaded->settings.save(path).has_value());
    // Written back at four bytes each, the file exceeds 2 MiB yet stays under the 4 MiB read
    // limit, so it loads again.
    EXPECT_GT(fs::file_size(path), 2u << 20);
    auto again = Settings::load(path);
    ASSERT_TRUE(again.has_value()) << again.error();
    EXPECT_EQ(again->settings, loaded->settings);

    // A button bound to a key named like the unbound word.
    Settings named;
    // Keys named "None" and "none" must be written so they read back as names, not as the unbound
    // word.
    named.keyboard.set(input::Button::A, { "None" });
    named.gamepad.set(input::Button::B, { "none", "a" });
    EXPECT_EQ(parse_settings(serialize_settings(named)).settings, named);

    // A record whose text would be too large to read back is not written.
    Settings huge;
    // 1 << 20 empty entries would serialize past 4 MiB, so the save is refused with a message.
    huge.unknown.assign(1u << 20, UnknownEntry { "", "", "" });
    auto saved = huge.save(path);
    ASSERT_FALSE(saved.has_value());
    EXPECT_EQ(saved.error(), "the settings would be larger than 4 MiB; not saved");
    // The refused save leaves the earlier file as it was.
    EXPECT_EQ(Settings::load(path)->settings, loaded->settings);
}

namespace {

// Puts one entry in each of count distinct sections.
Settings with_sections(int count)
{
    Settings s;
    for (int i = 0; i < count; ++i)
        s.unknown.push_back({ "section" + std::to_string(i), "k", "v" });
    return s;
}

} // namespace

TEST(Settings, ManySectionsRoundTrip)
{
    // How the save's cost grows with the sections is measured by the settings benchmark.
    TempDir dir;
    // 40000 sections must survive a save and load unchanged.
    Settings const large = with_sections(40000);
    ASSERT_TRUE(large.save(dir.path / "large.ini").has_value());
    EXPECT_EQ(Settings::load(dir.path / "large.ini")->settings, large);
}

namespace {

Settings big_settings()
{
    Settings big;
    // 20000 entries of 40 bytes each make every save slow enough to be killed part way.
    for (int n = 0; n < 20000; ++n)
        big.unknown.push_back({ "padding", "k" + std::to_string(n), std::string(40, 'x') });
    return big;
}

// Saves a large file for ever, once it has said it started.
quillon::test::ChildEntry const ENDLESS_SAVER("settings: endless saver",
                                              [](std::string const& path, quillon::test::ChildChannel& channel) {
                                                  // Builds the record before signalling, so the
                                                  // parent's kill lands during saves, not during
                                                  // setup.
                                                  Settings const big = big_settings();
                                                  (void)channel.send();
                                                  while (true)
                                                      (void)big.save(quillon::test::path_of(path));
                                              });

// Record i of four of very different sizes.
Settings sized_record(size_t i)
{
    Settings record;
    record.scale = static_cast<uint32_t>(i + 1);
    // Record i carries scale i + 1 and i * 400 padding entries: 0, 400, 800 and 1200, so the four
    // differ widely in size.
    for (size_t n = 0; n < i * 400; ++n)
        record.unknown.push_back({ "padding", "k" + std::to_string(n), std::string(40, 'x') });
    return record;
}

// Saves record "<i>" to "<path>" 200 times, once it has said it started; ends with 1 when a save fails, after
// saying why.
quillon::test::ChildEntry const
    RECORD_SAVER("settings: record saver", [](std::string const& argument, quillon::test::ChildChannel& channel) {
        // The argument is "<i> <path>", split at its first space.
        Settings const record = sized_record(std::stoul(argument.substr(0, argument.find(' '))));
        fs::path const path = quillon::test::path_of(argument.substr(argument.find(' ') + 1));
        (void)channel.send();
        for (int round = 0; round < 200; ++round) {
            if (auto saved = record.save(path); !saved.has_value()) {
                std::fprintf(stderr, "save %d failed: %s\n", round, saved.error().c_str());
                std::fflush(stderr);
                // _Exit ends at once with status 1 after the reason has been flushed to stderr,
                // which the parent sees as a nonzero code.
                std::_Exit(1);
            }
        }
    });

} // namespace

TEST(Settings, FailedAndKilledSavesLeaveNoTemporaryFile)
{
    TempDir dir;
    fs::path path = dir.path / "settings.ini";

    // A rename over a folder that is not empty fails; its temporary file goes.
    fs::create_directories(path / "inside");
    EXPECT_FALSE(Settings {}.save(path).has_value());
    // Only that folder remains, so the failed save removed its temporary file.
    EXPECT_EQ(files_in(dir.path), 1u);
    fs::remove_all(path);

    // Saves killed part way, then a start.
    for (int round = 0; round < 30; ++round) {
        quillon::test::ChildProcess saver("settings: endless saver", quillon::test::utf8(path));
        ASSERT_TRUE(saver.started());
        ASSERT_TRUE(saver.receive());
        // Sleeps of 1 to 7 milliseconds vary how far each save gets before the kill.
        std::this_thread::sleep_for(std::chrono::milliseconds(1 + round % 7));
        saver.kill();
        saver.wait();
    }
    // One left for certain: a process that has ended, and one of a process that runs.
    long const ended = quillon::test::ended_process_id();
    // Temporary names carry a process id and a counter, "settings.<pid>-<n>.tmp" or, as older
    // names, "settings.ini.<pid>-<n>.tmp"; these belong to a process that has ended.
    write_file(dir.path / ("settings." + std::to_string(ended) + "-3.tmp"), "half");
    write_file(dir.path / ("settings.ini." + std::to_string(ended) + "-4.tmp"), "of an older version");
    // A temporary file of a running process may still be in use, so load must keep it.
    fs::path running = dir.path / ("settings." + std::to_string(quillon::test::running_process_id()) + "-0.tmp");
    write_file(running, "being written");
    // This name carries no process id and counter, so it is not treated as a temporary file.
    fs::path other = dir.path / "settings.ini.notes.tmp";
    write_file(other, "mine");

    // The load clears the ended process's temporary files and whatever the killed saves left.
    ASSERT_TRUE(Settings::load(path).has_value());
    std::vector<std::string> left;
    for (auto const& entry : fs::directory_iterator(dir.path))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    std::vector<std::string> expected { "settings.ini", running.filename().string(), other.filename().string() };
    // If no killed save reached its rename, settings.ini was never made, so it is not expected.
    if (!fs::exists(path))
        expected.erase(expected.begin());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(left, expected);
}

TEST(Settings, SaveFailsWhenTheFolderCannotBeMade)
{
    TempDir dir;
    write_file(dir.path / "file", "x");
    auto saved = Settings {}.save(dir.path / "file" / "settings.ini");
    EXPECT_FALSE(saved.has_value());
}

TEST(Settings, ConcurrentSavesNeverLeaveAHalfWrittenFile)
{
    TempDir dir;
    fs::path path = dir.path / "settings.ini";
    // Records of very different sizes, saved by several processes at once while
    // this one keeps reading: every read sees one whole record.
    std::vector<Settings> records;
    // Each record is distinct, so any read can be matched against exactly one of them.
    for (size_t i = 0; i < 4; ++i)
        records.push_back(sized_record(i));
    ASSERT_TRUE(records[0].save(path).has_value());
    // A deque keeps earlier children in place as more are emplaced.
    std::deque<quillon::test::ChildProcess> children;
    for (size_t i = 0; i < records.size(); ++i)
        children.emplace_back("settings: record saver", std::to_string(i) + " " + quillon::test::utf8(path));
    for (auto& child : children) {
        ASSERT_TRUE(child.started());
        // Reading starts only after every child has said it is saving.
        ASSERT_TRUE(child.receive());
    }
    size_t reads = 0;
    bool torn = false;
    // Up to 300 reads, stopping at the first that matches no record or carries warnings.
    while (reads < 300 && !torn) {
        auto loaded = Settings::load(path);
        ASSERT_TRUE(loaded.has_value());
        bool whole = std::find(records.begin(), records.end(), loaded->settings) != records.end();
        torn = !whole || !loaded->warnings.empty();
        ++reads;
    }
    for (auto& child : children)
        EXPECT_EQ(child.wait().code, 0);
    EXPECT_FALSE(torn);
    auto final_state = Settings::load(path);
    ASSERT_TRUE(final_state.has_value());
    EXPECT_NE(std::find(records.begin(), records.end(), final_state->settings), records.end());
    // After all children, only the settings file is left in the folder.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path), fs::directory_iterator {}), 1);
}

TEST(Settings, ConfigPath)
{
    struct Case {
        char const* name;
        std::map<std::string, std::string> env;
        std::optional<fs::path> expected;
    };
    Case cases[] = {
        { "QUILLON_CONFIG names the file itself",
          { { "QUILLON_CONFIG", "/x/my.ini" }, { "APPDATA", "/a" } },
          fs::path("/x/my.ini") },
        // Everything else goes beside the file: its folder must not be empty.
        { "a bare file name is in the working folder", { { "QUILLON_CONFIG", "my.ini" } }, fs::path("./my.ini") },
        { "a relative path keeps its folder", { { "QUILLON_CONFIG", "cfg/my.ini" } }, fs::path("cfg/my.ini") },
        { "an empty QUILLON_CONFIG falls to APPDATA",
          { { "QUILLON_CONFIG", "" }, { "APPDATA", "/a" }, { "HOME", "/h" } },
          fs::path("/a/quillon/settings.ini") },
        { "XDG_CONFIG_HOME without APPDATA",
          { { "APPDATA", "" }, { "XDG_CONFIG_HOME", "/xdg" }, { "HOME", "/h" } },
          fs::path("/xdg/quillon/settings.ini") },
        { "HOME's .config last", { { "HOME", "/h" } }, fs::path("/h/.config/quillon/settings.ini") },
        { "nothing set", {}, std::nullopt },
    };
    for (Case const& c : cases) {
        // Looks names up in the case's map; a name absent from it is unset, and an empty value is
        // present but empty.
        auto lookup = [&](char const* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        // Order: a nonempty QUILLON_CONFIG, then a nonempty APPDATA, then XDG_CONFIG_HOME, then
        // HOME's .config, each with quillon/settings.ini added; nothing set gives no path.
        EXPECT_EQ(config_path(lookup, platform::System::Posix), c.expected) << c.name;
    }
}

TEST(Settings, ParseBool)
{
    // Words are matched without regard to case: 1, on, yes and true give true.
    for (char const* yes : { "1", "on", "YES", "True" })
        EXPECT_EQ(parse_bool(yes), true) << yes;
    for (char const* no : { "0", "OFF", "no", "false" })
        EXPECT_EQ(parse_bool(no), false) << no;
    // Empty text, "y", "2" and "truee" match no word and give no value.
    for (char const* bad : { "", "y", "2", "truee" })
        EXPECT_EQ(parse_bool(bad), std::nullopt) << bad;
}

} // namespace settings_cases
