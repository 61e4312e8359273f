/*
 * Tests how a cartridge path is chosen and how the file is checked before use. resolve_rom_path
 * and locate_rom search, in order: an explicit --rom path, a non-empty QUILLON_ROM, known image
 * names beside the executable, a path remembered in rom-path.txt beside the settings file, and
 * last a fallback that fallback_path derives from where the program runs. read refuses anything
 * but a plain file of exactly 1 MiB with the right maker text and a supported US or EU CRC, and
 * writes the region line to its log only on success. remember_rom_path stores a canonical absolute
 * path that a later search picks up.
 */
#include "rom_source/rom_source.h"

#include "fixture/default_fixture.h"
#include "rom_regions/regions.h"
#include "platform/process.h"
#include "support/system.h"

#include <fstream>

#include <gtest/gtest.h>
#include <random>

namespace rom_source_cases {

using namespace quillon;
using namespace quillon::rom_source;
namespace fs = std::filesystem;

namespace {

// A fresh folder under the system temp directory, named with a random number and removed with
// everything in it on destruction.
class TempFolder {
public:
    TempFolder()
    {
        std::random_device random;
        m_path = fs::temp_directory_path() / ("quillon-rom-source-" + std::to_string(random()));
        fs::create_directories(m_path);
    }
    ~TempFolder()
    {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        fs::remove_all(m_path, ignored);
    }
    fs::path const& path() const { return m_path; }
    // Missing parent folders are created first; the default content gives a non-empty file whose
    // bytes do not matter.
    fs::path file(fs::path const& relative, std::string_view content = "x") const
    {
        fs::path full = m_path / relative;
        fs::create_directories(full.parent_path());
        std::ofstream(full, std::ios::binary).write(content.data(), static_cast<std::streamsize>(content.size()));
        return full;
    }

private:
    fs::path m_path;
};

std::string read_text(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string_view as_text(rom::RomImage const& image)
{
    // Views the image bytes as characters without copying, so an image can be written out or
    // placed in a string case.
    return { reinterpret_cast<char const*>(image.data()), image.size() };
}

} // namespace

TEST(ResolveRomPath, SearchOrder)
{
    TempFolder temp;
    fs::path const exe = temp.path() / "bin" / "quillon-native";
    fs::path const config = temp.path() / "config" / "settings.ini";
    fs::path const fallback = temp.path() / "fallback.bin";
    // This file exists throughout, so a case ending at the fallback shows the remembered path was
    // rejected rather than missing.
    fs::path const remembered = temp.file("chosen/my rom.bin");

    struct Case {
        char const* name;
        std::vector<fs::path> files; // relative to the temp folder
        std::optional<fs::path> rom;
        std::optional<std::string> variable;
        std::optional<std::string> remembered_text;
        bool with_executable;
        fs::path expected;
    };
    // Explicit choices are returned without checking that they exist; EU beats JP, and names
    // beside the executable beat a valid remembered path; a remembered path with a trailing line
    // break or bytes that are not UTF-8 is dropped, not trimmed or repaired.
    Case const cases[] = {
        { "--rom is returned even when missing",
          { "bin/ombrel3_us.bin" },
          fs::path("missing.bin"),
          "env.bin",
          std::nullopt,
          true,
          "missing.bin" },
        { "QUILLON_ROM comes next, even when missing",
          { "bin/ombrel3_us.bin" },
          std::nullopt,
          "env.bin",
          std::nullopt,
          true,
          "env.bin" },
        { "an empty QUILLON_ROM is ignored",
          { "bin/ombrel3_us.bin" },
          std::nullopt,
          "",
          std::nullopt,
          true,
          temp.path() / "bin/ombrel3_us.bin" },
        { "EU before JP beside the executable",
          { "bin/ombrel3_jp.bin", "bin/ombrel3_eu.bin" },
          std::nullopt,
          std::nullopt,
          remembered.string(),
          true,
          temp.path() / "bin/ombrel3_eu.bin" },
        { "the remembered path after the names",
          {},
          std::nullopt,
          std::nullopt,
          remembered.string(),
          true,
          remembered },
        { "a remembered path with a line break is passed over",
          {},
          std::nullopt,
          std::nullopt,
          remembered.string() + "\n",
          true,
          fallback },
        { "a remembered path that is not UTF-8 is ignored",
          {},
          std::nullopt,
          std::nullopt,
          "\xff\xfe",
          true,
          fallback },
        { "without the executable's path the names are skipped",
          { "bin/ombrel3_us.bin" },
          std::nullopt,
          std::nullopt,
          std::nullopt,
          false,
          fallback },
        { "nothing exists: the fallback", {}, std::nullopt, std::nullopt, std::nullopt, true, fallback },
    };
    for (auto const& c : cases) {
        // Each case starts clean: default images and rom-path.txt left by earlier cases are
        // removed first.
        for (auto name : DEFAULT_NAMES)
            fs::remove(temp.path() / "bin" / name);
        fs::remove(config.parent_path() / "rom-path.txt");
        for (auto const& file : c.files)
            temp.file(file);
        if (c.remembered_text)
            temp.file("config/rom-path.txt", *c.remembered_text);
        // Neither config nor fallback exists as a file; only rom-path.txt beside config is ever
        // read.
        Environment environment {
            .executable = c.with_executable ? std::optional(exe) : std::nullopt,
            .rom_variable = c.variable,
            .config = config,
            .fallback = fallback,
        };
        EXPECT_EQ(resolve_rom_path(c.rom, environment), c.expected) << c.name;
    }
}

TEST(ResolveRomPath, BesideAnApplicationBundle)
{
    TempFolder temp;
    temp.file("ombrel3_jp.bin");
    // The executable sits in Contents/MacOS of an .app bundle, so the search looks beside the
    // bundle and finds the JP image there; JP is refused only later, by read.
    Environment environment {
        .executable = temp.path() / "Quillon.app" / "Contents" / "MacOS" / "quillon-native",
        .fallback = temp.path() / "fallback.bin",
    };
    EXPECT_EQ(resolve_rom_path(std::nullopt, environment), temp.path() / "ombrel3_jp.bin");
    // With any folder name other than MacOS the bundle is not recognised and the search ends at
    // the fallback.
    environment.executable = temp.path() / "Quillon.app" / "Contents" / "NotMacOS" / "quillon-native";
    EXPECT_EQ(resolve_rom_path(std::nullopt, environment), temp.path() / "fallback.bin");
}

TEST(ResolveRomPath, TheFallbackIsBesideTheProgramUnlessItRunsFromItsBuildFolder)
{
    TempFolder temp;
    fs::path const build = temp.file("build/quillon-native").parent_path();
    fs::path const copy = temp.file("copy/quillon-native").parent_path();
    fs::path const tree_rom = temp.path() / "source" / "roms" / "ombrel3_us.bin";
    // Pairs the build folder with the image in the source tree.
    BuildTree const tree { build, tree_rom };
    struct Case {
        char const* name;
        std::optional<fs::path> executable;
        std::optional<BuildTree> tree;
        fs::path expected;
    };
    // Only a program run from the tree's build folder, compared as a location so a ".." spelling
    // still matches, gets the tree's image; a copy, or a build with no tree, names the US image
    // beside itself; without an executable path the tree's image or else a bare relative name is
    // used.
    Case const cases[] = {
        { "run from its build folder: the tree's", build / "quillon-native", tree, tree_rom },
        { "the build folder named another way", build / ".." / "build" / "quillon-native", tree, tree_rom },
        { "copied elsewhere: beside the copy", copy / "quillon-native", tree, copy / "ombrel3_us.bin" },
        { "a build meant to be copied, in its build folder", build / "quillon-native", std::nullopt,
          build / "ombrel3_us.bin" },
        { "no executable's path: the tree's", std::nullopt, tree, tree_rom },
        { "no executable's path and no tree: the current folder's", std::nullopt, std::nullopt, "ombrel3_us.bin" },
    };
    for (auto const& c : cases)
        EXPECT_EQ(fallback_path(c.executable, c.tree), c.expected) << c.name;

    // Nothing else exists: the message names where the player should put the cartridge.
    Environment const copied { .executable = copy / "quillon-native",
                               .fallback = fallback_path(copy / "quillon-native", tree) };
    // With nothing present the search ends at the copy's fallback, and read reports exactly that
    // path as missing.
    auto const read_nothing = read(locate_rom(std::nullopt, copied), nullptr);
    ASSERT_FALSE(read_nothing.has_value());
    EXPECT_EQ(read_nothing.error(), (copy / "ombrel3_us.bin").string() + ": No such file or directory");
}

TEST(RomSourceRead, EachRefusalNamesTheFileAndWhatIsWrong)
{
    TempFolder temp;
    rom::RomImage const& us = fixture::default_fixture();
    rom::RomImage other_crc = us;
    // Inverting one byte keeps size and maker text, leaving the CRC as the only fault.
    other_crc[0x2000] ^= 0xFF;
    std::string const rom = (temp.path() / "rom.bin").string();
    std::string const choose = " Choose a plain 1 MiB Ombrel III US or EU cartridge image (.bin).";
    std::string const exactly = ", but a cartridge image is exactly 1 MiB (1048576 bytes)." + choose;
    struct Case {
        char const* name;
        std::optional<std::string> content; // none: no file
        std::string error;                  // the start of the message
    };
    // Known sizes are described in words (empty, 512 KiB, 1 MiB plus a 512-byte copier header, 2
    // MiB), while 1000 bytes gets the number alone; only the start of each message is compared, so
    // the CRC case need not know the value.
    Case const cases[] = {
        { "a missing file", std::nullopt, rom + ": No such file or directory" },
        { "an empty file", "", rom + " is empty" + exactly },
        { "half the size", std::string(rom::ROM_SIZE / 2, '\0'), rom + " holds 524288 bytes (512 KiB)" + exactly },
        { "a copier header", std::string(rom::ROM_SIZE + 512, '\0'),
          rom + " holds 1049088 bytes (1 MiB and a 512-byte copier header)" + exactly },
        { "2 MiB", std::string(2 * rom::ROM_SIZE, '\0'), rom + " holds 2097152 bytes (2 MiB)" + exactly },
        { "an odd size", std::string(1000, 'x'), rom + " holds 1000 bytes" + exactly },
        { "no maker text", std::string(rom::ROM_SIZE, '\0'),
          rom + " is not an Ombrel III cartridge image (no \"ORVO\" at $100)." + choose },
        { "an unknown CRC", std::string(as_text(other_crc)), rom + ": Unsupported ROM (CRC32" },
        { "the JP release", std::string(as_text(*fixture::build_default_fixture(rom_regions::JP_CRC))),
          rom + ": " + std::string(rom_regions::JP_UNSUPPORTED) },
    };
    for (auto const& c : cases) {
        fs::remove(temp.path() / "rom.bin");
        if (c.content)
            temp.file("rom.bin", *c.content);
        // A temporary file serves as the log, so any write would leave its position above zero.
        std::FILE* log = std::tmpfile();
        auto result = read(temp.path() / "rom.bin", log);
        ASSERT_FALSE(result.has_value()) << c.name;
        EXPECT_EQ(result.error().substr(0, c.error.size()), c.error) << c.name;
        EXPECT_EQ(std::ftell(log), 0) << c.name << ": failures print nothing";
        std::fclose(log);
    }

    // Only a plain file can be an image, and a pipe is never opened.
    fs::path fifo = temp.path() / "pipe.bin";
    // Returns an empty string on success or the reason no FIFO could be made; that case is then
    // skipped in the loop, and the test is marked skipped only after the other kinds ran.
    std::string const no_fifo = test::make_fifo(fifo);
    struct Kind {
        fs::path path;
        char const* what;
        std::string cannot = {};
    };
    // Windows has no device file in a folder: its null device is a name it reserves.
    char const* const null_device = platform::system() == platform::System::Windows
        ? "names the device NUL (\"NUL\"), which Windows opens in every folder instead of a file"
        : "is not a regular file";
    for (Kind const& k : { Kind { test::null_device(), null_device }, Kind { fifo, "is not a regular file", no_fifo },
                           Kind { temp.path(), "is a folder, not a cartridge image" } }) {
        if (!k.cannot.empty())
            continue;
        auto result = read(k.path, nullptr);
        ASSERT_FALSE(result.has_value()) << k.path;
        // Each kind has its own wording, followed by the same hint an unsupported image gets.
        EXPECT_EQ(result.error(), k.path.string() + " " + k.what + "." + choose) << k.path;
    }
    if (!no_fifo.empty())
        GTEST_SKIP() << "a FIFO: " << no_fifo;
}

TEST(LocateRom, AGoneRememberedFileIsWhatIsNamed)
{
    TempFolder temp;
    fs::path const config = temp.path() / "config" / "settings.ini";
    fs::path const gone = temp.path() / "roms" / "game.bin";
    fs::path const remembered_in = config.parent_path() / "rom-path.txt";
    // rom-path.txt names a file that is never created.
    temp.file("config/rom-path.txt", gone.string());
    Environment environment { .config = config, .fallback = temp.path() / "fallback.bin" };

    // located.path falls through to the fallback while tried() still reports the remembered file.
    Located const located = locate_rom(std::nullopt, environment);
    EXPECT_EQ(located.path, environment.fallback);
    EXPECT_EQ(located.tried(), gone) << "the picker starts beside it";
    // A missing remembered file becomes a message naming both the file and the rom-path.txt that
    // named it.
    auto const read_gone = read(located, nullptr);
    ASSERT_FALSE(read_gone.has_value());
    EXPECT_EQ(read_gone.error(),
              "The remembered ROM file " + gone.string() + " does not exist (named in " + remembered_in.string()
                  + ").");

    // A fallback that exists is read as before; so is a remembered file that is back.
    temp.file("fallback.bin");
    // Once the fallback exists it is what was tried, and the missing remembered file is no longer
    // flagged.
    EXPECT_FALSE(locate_rom(std::nullopt, environment).missing_remembered);
    EXPECT_EQ(locate_rom(std::nullopt, environment).tried(), environment.fallback);
    fs::remove(environment.fallback);
    temp.file("roms/game.bin");
    // With the fallback gone and the remembered file restored, it is the choice again and not
    // flagged.
    EXPECT_EQ(locate_rom(std::nullopt, environment).tried(), gone);
    EXPECT_FALSE(locate_rom(std::nullopt, environment).missing_remembered);
}

TEST(RomSourceRead, SupportedImagesComeBackWithTheirLine)
{
    TempFolder temp;
    struct Case {
        std::uint32_t crc;
        char const* line;
    };
    Case const cases[] = {
        { rom_regions::US_CRC, "ROM: USA (1993 retail) — native 60 Hz timing\n" },
        { rom_regions::EU_CRC, "ROM: Europe (1993 retail) — native 60 Hz timing\n" },
    };
    for (auto const& c : cases) {
        rom::RomImage image = *fixture::build_default_fixture(c.crc);
        fs::path path = temp.file("rom.bin", as_text(image));
        std::FILE* log = std::tmpfile();
        auto result = read(path, log);
        ASSERT_TRUE(result.has_value()) << result.error();
        // On success the bytes come back exactly as stored.
        EXPECT_EQ(*result, image);
        std::string printed(256, '\0');
        // Writing left the position at the end, so the log is rewound; 256 bytes is ample for one
        // line, and the buffer is cut to what fread returned.
        std::rewind(log);
        printed.resize(std::fread(printed.data(), 1, printed.size(), log));
        std::fclose(log);
        EXPECT_EQ(printed, c.line);
    }
}

TEST(RememberRomPath, StoresTheCanonicalAbsolutePath)
{
    TempFolder temp;
    fs::path rom = temp.file("roms/game.bin");
    fs::path config = temp.path() / "new" / "folder" / "settings.ini";
    fs::path previous = fs::current_path();
    // Inside roms/, "../roms/./game.bin" resolves only against the current folder, which is
    // restored before any assertion can end the test.
    fs::current_path(temp.path() / "roms");
    auto stored = remember_rom_path("../roms/./game.bin", config);
    fs::current_path(previous);
    ASSERT_TRUE(stored.has_value()) << stored.error();
    // The stored text is the canonical absolute path, and the missing new/folder parents were
    // created to hold it.
    EXPECT_EQ(read_text(config.parent_path() / "rom-path.txt"), fs::canonical(rom).string());

    Environment environment { .config = config, .fallback = "none" };
    // With no executable path and nothing else set, the remembered file is what the search
    // returns.
    EXPECT_EQ(resolve_rom_path(std::nullopt, environment), fs::canonical(rom));

    // A missing settings path is not an error.
    EXPECT_TRUE(remember_rom_path(rom, std::nullopt).has_value());
    // A file that does not exist is refused with the system's message alone.
    EXPECT_EQ(remember_rom_path(temp.path() / "missing.bin", config).error(), "No such file or directory");

    fs::path not_utf8 = temp.file(test::path_of("roms/" + test::not_unicode() + ".bin"));
    // The name cannot be created on every system, so the rest of the test is skipped where it does
    // not exist.
    if (!fs::exists(not_utf8))
        GTEST_SKIP() << "this system cannot make a file whose name is not Unicode (Wine has no Linux name for a lone "
                        "surrogate)";
    // A path that cannot be written as UTF-8 is refused, not stored in another encoding; on
    // failure the message shows whatever was saved.
    auto const refused = remember_rom_path(not_utf8, config);
    ASSERT_FALSE(refused.has_value()) << "saved as " << read_text(config.parent_path() / "rom-path.txt");
    EXPECT_EQ(refused.error(), "The ROM path cannot be saved as UTF-8.");
}

} // namespace rom_source_cases
