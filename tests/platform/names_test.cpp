// Names Windows keeps for devices, and the forms it rewrites: refused by name, on every system the check runs on.

#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "core/utf8.h"
#include "settings/settings.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <vector>

namespace platform_names_cases {

using namespace quillon;

TEST(WindowsNames, DevicesAndRewrittenFormsAreNamedAsSuch)
{
    struct Case {
        char const* path;
        char const* problem; // a piece of the message, or null for a plain name
    };
    Case const cases[] = {
        { "CON", "device CON" },
        { "nul", "device NUL" },
        { "aux.bin", "device AUX" },
        { "games/Com1.txt", "device COM1" },
        { "C:\\carts\\lpt9", "device LPT9" },
        { "prn .ini", "device PRN" },
        { "CONOUT$", "device CONOUT$" },
        { "C:\\games\\con\\cart.bin", "device CON" },
        { "cart.bin.", "ending in a dot or a space" },
        { "packs/forest /pack.json", "ending in a dot or a space" },
        { "\\\\.\\pipe\\quillon", "device path" },
        { "//./COM1", "device path" },
        { "\\\\?\\GLOBALROOT\\Device\\Null", "device path" },
        { "\\\\?\\pipe\\quillon", "device path" },
        { "\\\\?\\C:", "device path" }, // the volume itself
        { "\\\\?\\UNC\\.\\pipe\\quillon", "device path" },
        { "//?/C:/carts/cart.bin", "device path" }, // only backslashes make the long form
        { "\\\\?\\C:\\carts\\con.bin", "device CON" },
        { "\\\\?\\UNC\\server\\share\\aux", "device AUX" },
        { "\\\\?\\C:\\Données\\ゲーム\\cart.bin", nullptr },
        { "\\\\?\\d:\\carts\\cart.bin", nullptr },
        { "\\\\?\\UNC\\server\\share\\cart.bin", nullptr },
        { "COM\u00b9", "device COM\u00b9" },
        { "games/lpt\u00b3.txt", "device LPT\u00b3" },
        { "C:\\packs\\Com\u00b2.zip", "device COM\u00b2" },
        { "a?b.zip", "a name with '?'" },
        { "packs/a*b.zip", "a name with '*'" },
        { "a|b.zip", "a name with '|'" },
        { "say \"hi\".zip", "a name with '\"'" },
        { "a<b.zip", "a name with '<'" },
        { "a>b.zip", "a name with '>'" },
        { "cart.bin:hidden", "a name with ':'" },
        { "tab\there.zip", "the control character 0x09" },
        { "console.bin", nullptr },
        { "COM0", nullptr },
        { "COM\u2074", nullptr }, // a superscript 4 is a plain letter there
        { "CONNECT", nullptr },
        { "nullable/aux_files/cart.bin", nullptr },
        { "../carts/./cart.bin", nullptr },
        { "C:\\Données\\ゲーム\\cart.bin", nullptr },
        { "\\\\server\\share\\cart.bin", nullptr },
    };
    for (Case const& c : cases) {
        auto problem = platform::windows_path_problem(c.path);
        if (!c.problem) {
            EXPECT_FALSE(problem) << c.path << ": " << problem.value_or("");
            continue;
        }
        ASSERT_TRUE(problem) << c.path;
        EXPECT_NE(problem->find(c.problem), std::string::npos) << c.path << ": " << *problem;
    }
}

TEST(WindowsNames, EveryPathHasOneLongForm)
{
    struct Case {
        wchar_t const* path;
        wchar_t const* current; // the current folder (for "X:name", drive X's)
        wchar_t const* whole;   // or null where there is none
    };
    Case const cases[] = {
        { L"C:\\carts\\cart.bin", L"D:\\elsewhere", L"\\\\?\\C:\\carts\\cart.bin" },
        { L"c:/carts//cart.bin", L"", L"\\\\?\\c:\\carts\\cart.bin" },
        { L"C:\\", L"", L"\\\\?\\C:\\" },
        { L"cart.bin", L"C:\\games", L"\\\\?\\C:\\games\\cart.bin" },
        { L"packs/hd/pack.json", L"C:\\games\\", L"\\\\?\\C:\\games\\packs\\hd\\pack.json" },
        { L".", L"C:\\games", L"\\\\?\\C:\\games" },
        { L"carts\\", L"C:\\games", L"\\\\?\\C:\\games\\carts" },
        { L"..\\carts\\.\\cart.bin", L"C:\\games\\quillon", L"\\\\?\\C:\\games\\carts\\cart.bin" },
        { L"C:\\games\\..\\..\\..\\cart.bin", L"", L"\\\\?\\C:\\cart.bin" },
        { L"..\\..", L"C:\\games", L"\\\\?\\C:\\" },
        { L"\\carts\\cart.bin", L"D:\\games", L"\\\\?\\D:\\carts\\cart.bin" },
        // The current folder may itself be a long form.
        { L"cart.bin", L"\\\\?\\C:\\games", L"\\\\?\\C:\\games\\cart.bin" },
        { L"cart.bin", L"\\\\?\\UNC\\server\\share\\games", L"\\\\?\\UNC\\server\\share\\games\\cart.bin" },
        // Shares, where ".." stops at the share.
        { L"\\\\server\\share\\cart.bin", L"C:\\", L"\\\\?\\UNC\\server\\share\\cart.bin" },
        { L"//server/share/../../cart.bin", L"", L"\\\\?\\UNC\\server\\share\\cart.bin" },
        { L"\\carts\\cart.bin", L"\\\\server\\share\\games", L"\\\\?\\UNC\\server\\share\\carts\\cart.bin" },
        { L"\\\\server", L"", nullptr },
        { L"\\\\server\\\\cart.bin", L"", nullptr },
        // Long forms are kept as written, as the system takes them.
        { L"\\\\?\\C:\\games\\..\\cart.bin", L"", L"\\\\?\\C:\\games\\..\\cart.bin" },
        { L"\\\\?\\UNC\\server\\share\\cart.bin", L"", L"\\\\?\\UNC\\server\\share\\cart.bin" },
        // Drive-relative: from that drive's current folder, which must be on it.
        { L"C:cart.bin", L"C:\\games", L"\\\\?\\C:\\games\\cart.bin" },
        { L"c:..\\cart.bin", L"C:\\games\\quillon", L"\\\\?\\C:\\games\\cart.bin" },
        { L"C:", L"c:\\games", L"\\\\?\\c:\\games" },
        { L"D:cart.bin", L"C:\\games", nullptr },
        { L"C:cart.bin", L"\\\\server\\share", nullptr },
        // Trailing dots and spaces stay: the long form names the file as written.
        { L"C:\\carts\\cart.bin.", L"", L"\\\\?\\C:\\carts\\cart.bin." },
        { L"forest \\pack.json", L"C:\\packs", L"\\\\?\\C:\\packs\\forest \\pack.json" },
        // Device paths have no long form.
        { L"\\\\.\\pipe\\quillon", L"C:\\", nullptr },
        { L"//./COM1", L"C:\\", nullptr },
        { L"\\\\?\\GLOBALROOT\\Device\\Null", L"C:\\", nullptr },
        { L"\\\\?\\pipe\\quillon", L"C:\\", nullptr },
        { L"//?/C:/carts/cart.bin", L"C:\\", nullptr },
        { L"\\\\?\\UNC\\server", L"C:\\", nullptr },
        // Nothing to take a relative path from.
        { L"", L"C:\\games", nullptr },
        { L"cart.bin", L"", nullptr },
        { L"cart.bin", L"games", nullptr },
        { L"\\cart.bin", L"\\games", nullptr },
    };
    auto shown = [](wchar_t const* text) {
        std::string out;
        for (wchar_t const* c = text; *c; ++c)
            out += *c < 0x80 ? char(*c) : '?';
        return out;
    };
    for (Case const& c : cases) {
        auto const whole = platform::windows_long_path(c.path, c.current);
        if (!c.whole) {
            EXPECT_FALSE(whole) << shown(c.path) << " from " << shown(c.current) << ": " << shown(whole->c_str());
            continue;
        }
        ASSERT_TRUE(whole) << shown(c.path) << " from " << shown(c.current);
        EXPECT_EQ(*whole, c.whole) << shown(c.path) << " from " << shown(c.current) << ": " << shown(whole->c_str());
    }
}

TEST(WindowsNames, ApplyOnlyWhereTheSystemReservesThem)
{
    auto const problem = platform::reserved_path_problem(platform::path_from_utf8("NUL"));
    EXPECT_EQ(problem.has_value(), platform::system() == platform::System::Windows);
}

TEST(WindowsNames, ASaveThatCannotBeMadeNamesThePlayersFileAndWhy)
{
    namespace fs = std::filesystem;
    fs::path const folder = test::temp_path("quillon-reserved-saves");
    fs::remove_all(folder);
    fs::create_directories(folder);
    bool const windows = platform::system() == platform::System::Windows;
    // A drive letter that names no drive here; none on a system without drives.
    std::optional<fs::path> gone_drive;
    for (char letter = 'Q'; windows && letter <= 'Y' && !gone_drive; ++letter) {
        std::error_code error;
        if (!fs::exists(fs::path(std::string(1, letter) + ":\\"), error))
            gone_drive = fs::path(std::string(1, letter) + ":\\nowhere\\quillon\\settings.ini");
    }
    struct Case {
        char const* name;
        fs::path path;
        char const* problem; // on Windows, a piece of the message; null where the save is made there too
    };
    std::vector<Case> cases {
        { "a device as a folder", folder / "CON" / "settings.ini", "device CON (\"CON\")" },
        { "a device as the file", folder / "COM1", "device COM1 (\"COM1\")" },
        { "a device with an extension", folder / "aux.ini", "device AUX (\"aux.ini\")" },
    };
    if (gone_drive)
        cases.push_back({ "a drive that is not there", *gone_drive, "is not there (no such drive or share)" });
    for (Case const& c : cases) {
        auto saved = settings::Settings {}.save(c.path);
        if (!windows) {
            EXPECT_TRUE(saved) << c.name << ": " << saved.error();
            continue;
        }
        ASSERT_FALSE(saved) << c.name;
        EXPECT_NE(saved.error().find(c.problem), std::string::npos) << c.name << ": " << saved.error();
        // The temporary file beside it is the program's business, not the player's.
        EXPECT_EQ(saved.error().find(".tmp"), std::string::npos) << c.name << ": " << saved.error();
    }
    fs::remove_all(folder);
}

// One rule for listing a folder and for opening a file: a file that cloud sync or deduplication keeps as a reparse
// point is listed and opened as the file it stands for; only links and junctions are links.
TEST(WindowsNames, OnlyLinksAndJunctionsAmongReparsePointsAreLinks)
{
    using Kind = platform::DirectoryEntry::Kind;
    using namespace platform::windows_values;
    constexpr uint32_t ARCHIVE = 0x20;
    constexpr uint32_t CLOUD = 0x9000001A;    // a cloud placeholder (IO_REPARSE_TAG_CLOUD_1)
    constexpr uint32_t DEDUP = 0x80000013;    // IO_REPARSE_TAG_DEDUP
    constexpr uint32_t APP_LINK = 0x8000001B; // IO_REPARSE_TAG_APPEXECLINK: no link the system follows
    struct Case {
        char const* name;
        uint32_t attributes;
        uint32_t tag;
        Kind kind;
    };
    Case const cases[] = {
        { "a file", ARCHIVE, 0, Kind::Regular },
        { "a folder", DIRECTORY, 0, Kind::Folder },
        { "a device", DEVICE, 0, Kind::Other },
        { "a symbolic link to a file", REPARSE_POINT | ARCHIVE, SYMLINK, Kind::Link },
        { "a symbolic link to a folder", REPARSE_POINT | DIRECTORY, SYMLINK, Kind::Link },
        { "a junction", REPARSE_POINT | DIRECTORY, MOUNT_POINT, Kind::Link },
        { "a cloud placeholder of a file", REPARSE_POINT | ARCHIVE, CLOUD, Kind::Regular },
        { "a cloud placeholder of a folder", REPARSE_POINT | DIRECTORY, CLOUD, Kind::Folder },
        { "a deduplicated file", REPARSE_POINT | ARCHIVE, DEDUP, Kind::Regular },
        { "an application alias", REPARSE_POINT | ARCHIVE, APP_LINK, Kind::Regular },
        { "a link's tag on a file that is no reparse point", ARCHIVE, SYMLINK, Kind::Regular },
    };
    for (Case const& c : cases)
        EXPECT_EQ(platform::windows_file_kind(c.attributes, c.tag), c.kind) << c.name;
}

TEST(PathText, NonAsciiNamesRoundTripThroughTheSystem)
{
    std::string const name = "Données/ゲーム/cart €.bin";
    EXPECT_EQ(platform::utf8(platform::path_from_utf8(name)), name);
    EXPECT_EQ(platform::utf8(platform::path_from_utf8(name).filename()), "cart €.bin");
    EXPECT_EQ(platform::utf8(platform::path_from_utf8(name).parent_path().filename()), "ゲーム");
}

TEST(PathText, NamesThatAreNotUnicodeGiveTextThatIsNotUtf8AndBack)
{
    // Bytes on Linux, a lone surrogate in UTF-16 on Windows: checks for valid UTF-8 refuse the text on both,
    // the path comes back whole from it, and it shows with one replacement character.
    std::filesystem::path const path = test::path_of("roms/" + test::not_unicode() + ".bin");
    std::string const text = platform::utf8(path);
    EXPECT_FALSE(valid_utf8(text));
    EXPECT_EQ(platform::path_from_utf8(text), path);
    EXPECT_EQ(with_replacements(platform::utf8(path.filename())), "\xEF\xBF\xBD.bin");
}

TEST(PathText, LowerCaseFollowsUnicode)
{
    EXPECT_EQ(platform::lower_case(U'A'), U'a');
    EXPECT_EQ(platform::lower_case(U'É'), U'é');
    EXPECT_EQ(platform::lower_case(U'Ж'), U'ж');
    EXPECT_EQ(platform::lower_case(U'ゲ'), U'ゲ');
}

} // namespace platform_names_cases
