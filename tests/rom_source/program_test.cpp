// The cartridge through the real program: found, read, identified or refused,
// with the messages a user sees.

#include "fixture/default_fixture.h"
#include "rom/crc32.h"
#include "rom_regions/regions.h"
#include "support/system.h"

#include <fmt/format.h>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>

namespace program_cases {

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// Only what these tests check of a run: its standard error and exit code, -1 until filled in.
struct Outcome {
    std::string err;
    int code = -1;
};

// The process id in each name keeps test processes running at the same time from sharing a file or
// folder.
fs::path temp_file(std::string const& name)
{
    return fs::path(::testing::TempDir())
        / test::path_of(fmt::format("quillon-rom-program-{}-{}", test::process_id(), name));
}

// Runs the program with an isolated settings path, no display, and the standard error captured; `rom` sets
// QUILLON_ROM.
Outcome run(std::vector<std::string> const& arguments, std::optional<std::string> const& rom = std::nullopt)
{
    // Both display variables are removed and QUILLON_CONFIG points into the temporary folder, so
    // neither a desktop session nor a path remembered on this machine can change what the program
    // prints.
    auto const run
        = test::run_program(QUILLON_NATIVE, arguments,
                            { .changes = { { "DISPLAY", std::nullopt },
                                           { "WAYLAND_DISPLAY", std::nullopt },
                                           { "QUILLON_ROM", rom },
                                           { "QUILLON_CONFIG", test::utf8(temp_file("config/settings.ini")) } } });
    return { run.err, run.code };
}

fs::path write_image(std::string const& name, rom::RomImage const& image)
{
    fs::path path = temp_file(name);
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<char const*>(image.data()), static_cast<std::streamsize>(image.size()));
    return path;
}

std::string wrapped(std::string const& message)
{
    // Every refusal the program reports is its message between an "error:" prefix and a line on
    // how to supply a ROM.
    return fmt::format("error: {}\nSupply a supported US or EU ROM with --rom FILE or QUILLON_ROM.\n", message);
}

// The one line a supported US image adds to standard error before play mode's own output.
std::string const ROM_LINE = "ROM: USA (1993 retail) — native 60 Hz timing\n";

} // namespace

TEST(RomProgram, TheFixtureToolsImageIsReadAsTheUsRelease)
{
    // A name beyond ASCII reaches both programs whole (on Windows, through their UTF-16 command lines).
    fs::path rom = temp_file("Données-ゲーム.bin");
    // The fixture tool writes the image and must exit 0 before the program is asked to read it.
    ASSERT_EQ(test::run_program(QUILLON_FIXTURE_ROM, { test::utf8(rom) }).code, 0);
    auto outcome = run({ "--headless", "--play", "--rom", test::utf8(rom) });
    EXPECT_TRUE(outcome.err.starts_with(ROM_LINE)) << outcome.err;
    // What follows belongs to play mode; nothing more about the cartridge.
    EXPECT_EQ(outcome.err.find("ROM", ROM_LINE.size()), std::string::npos) << outcome.err;

    // The same file given through QUILLON_ROM instead of --rom must produce the same first line.
    auto from_variable = run({ "--headless", "--play" }, test::utf8(rom));
    EXPECT_TRUE(from_variable.err.starts_with(ROM_LINE)) << from_variable.err;
    fs::remove(rom);
}

TEST(RomProgram, ImagesThatAreRefused)
{
    rom::RomImage other_crc = fixture::default_fixture();
    // A changed byte keeps size and maker text, so only the CRC check can refuse this image.
    other_crc[0x2000] ^= 0x5A;
    rom::RomImage copier_header = fixture::default_fixture();
    copier_header.resize(rom::ROM_SIZE + 512);
    struct Case {
        char const* name;
        std::optional<rom::RomImage> image; // none: no file at all
        std::string err;
    };
    std::string const refused = temp_file("refused.bin").string();
    // The program's hint names only US and EU, unlike the region module's own NOT_PLAIN text.
    std::string const choose = " Choose a plain 1 MiB Ombrel III US or EU cartridge image (.bin).";
    Case const cases[] = {
        { "a file that is not there", std::nullopt,
          wrapped(temp_file("missing.bin").string() + ": No such file or directory") },
        { "a wrong size", copier_header,
          wrapped(refused
                  + " holds 1049088 bytes (1 MiB and a 512-byte copier header), but a cartridge image is "
                    "exactly 1 MiB (1048576 bytes)."
                  + choose) },
        { "no maker text", rom::RomImage(rom::ROM_SIZE, 0),
          wrapped(refused + " is not an Ombrel III cartridge image (no \"ORVO\" at $100)." + choose) },
        { "an unknown CRC", other_crc,
          wrapped(
              fmt::format("{}: Unsupported ROM (CRC32 {:08x}). Supported retail dumps: US 5381506f, EU 0b6d3eb5, JP "
                          "5b412816. Use a plain binary dump without a copier header or interleaving.",
                          refused, rom::crc32(other_crc))) },
        { "the JP release", *fixture::build_default_fixture(rom_regions::JP_CRC),
          wrapped(refused + ": " + std::string(rom_regions::JP_UNSUPPORTED)) },
    };
    for (auto const& c : cases) {
        // The missing case never writes a file; the others overwrite refused.bin, which is removed
        // again after each run.
        fs::path rom = c.image ? write_image("refused.bin", *c.image) : temp_file("missing.bin");
        auto outcome = run({ "--headless", "--play", "--rom", test::utf8(rom) });
        // Each refusal ends the run with exit code 1, and standard error holds the wrapped message
        // alone.
        EXPECT_EQ(outcome.code, 1) << c.name;
        EXPECT_EQ(outcome.err, c.err) << c.name;
        fs::remove(rom);
    }
}

TEST(RomProgram, WithNoCartridgeAnywhereTheMessageNamesWhereToPutIt)
{
    // Copied elsewhere, the program names the US image beside itself; run where it was built, it may name the
    // source tree's (a build meant to be copied never does).
    fs::path const copy = temp_file("copied program");
    fs::create_directories(copy);
    fs::path const copied = copy / fs::path(QUILLON_NATIVE).filename();
    // A copy of the program in a folder of its own, where no cartridge lies.
    fs::copy_file(QUILLON_NATIVE, copied, fs::copy_options::overwrite_existing);
#ifdef QUILLON_TREE_ROM
    fs::path const in_place = QUILLON_TREE_ROM;
#else
    // As the system names the program it started.
    fs::path const in_place = fs::absolute(QUILLON_NATIVE).parent_path() / "ombrel3_us.bin";
#endif
    struct Case {
        char const* name;
        fs::path program;
        fs::path named;
    };
    for (Case const& c : { Case { "a copy", copied, copy / "ombrel3_us.bin" },
                           Case { "the program where it was built", QUILLON_NATIVE, in_place } }) {
        // If a cartridge really sits where the message would point, the missing-file message
        // cannot appear, so the case fails rather than passing unnoticed.
        if (fs::exists(c.named)) {
            ADD_FAILURE() << c.name << ": a cartridge lies at " << c.named << "; nothing can be missing";
            continue;
        }
        // QUILLON_ROM is unset and the settings live in the copy's empty folder, so no remembered
        // path exists and the program reaches its fallback name.
        auto const run = test::run_program(c.program, { "--headless", "--play" },
                                           { .changes = { { "DISPLAY", std::nullopt },
                                                          { "WAYLAND_DISPLAY", std::nullopt },
                                                          { "QUILLON_ROM", std::nullopt },
                                                          { "QUILLON_CONFIG", test::utf8(copy / "settings.ini") } } });
        EXPECT_EQ(run.code, 1) << c.name;
        EXPECT_EQ(run.err, wrapped(test::utf8(c.named) + ": No such file or directory")) << c.name;
    }
    fs::remove_all(copy);
}

TEST(RomProgram, TheEngineDemoReadsNoImage)
{
    // QUILLON_ROM names a file that does not exist, yet the demo exits 0 with empty standard
    // error, which shows it never opened a cartridge.
    auto outcome = run({ "--headless", "--demo", "--frames", "1" }, test::utf8(temp_file("nowhere.bin")));
    EXPECT_EQ(outcome.code, 0) << outcome.err;
    EXPECT_EQ(outcome.err, "");
}

TEST(RomProgram, TheFixtureToolTakesOptionsForOptionsNotFileNames)
{
    fs::path const folder = temp_file("tool");
    fs::create_directories(folder);
    struct Case {
        char const* option;
        int code;
        char const* stream; // where the usage goes
    };
    // "1" and "2" choose standard output or standard error: the help options print usage to output
    // and succeed, while a bare "--out" is a bad call, with usage on error and code 1.
    for (Case const c : { Case { "--help", 0, "1" }, Case { "-h", 0, "1" }, Case { "--out", 1, "2" } }) {
        // The tool runs in an empty folder, so any file it made under an option's name would show
        // there.
        auto const run = test::run_program(QUILLON_FIXTURE_ROM, { c.option }, { .folder = folder });
        EXPECT_EQ(run.code, c.code) << c.option;
        std::string const& usage = c.stream == std::string_view("1") ? run.out : run.err;
        EXPECT_TRUE(usage.starts_with("Usage: quillon-fixture-rom OUT\n")) << c.option << ": " << usage;
    }
    EXPECT_TRUE(fs::is_empty(folder)) << "no file named after an option";
    fs::remove_all(folder);
}

} // namespace program_cases
