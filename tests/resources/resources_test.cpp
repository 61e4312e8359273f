// The program file as Windows reads it before the program runs: the manifest its process starts with (checked
// on this test program, which carries the same resources), the icon Explorer shows and the version.

#include "desktop/icon_data.h"
#include "fixture/default_fixture.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include <windows.h>

namespace resources_cases {

using namespace quillon;
namespace fs = std::filesystem;

namespace {

// The program, loaded only to read its resources.
struct ProgramFile {
    // Mapped as a data file and image resource, so its resources can be read without running any
    // of its code. It is null if the file cannot be opened, which each test asserts against.
    HMODULE module = ::LoadLibraryExW(fs::absolute(QUILLON_NATIVE).c_str(), nullptr,
                                      LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    // Spans from resource() point into this mapping, so they are valid only while the ProgramFile
    // lives.
    ~ProgramFile()
    {
        if (module)
            ::FreeLibrary(module);
    }
};

// Resource types by number: the header's names follow the narrow or wide build.
LPCWSTR const ICON_TYPE = MAKEINTRESOURCEW(3);
// These are the standard resource type numbers: 3 for a single icon image, 14 for the icon group
// listing them, and 24 for the manifest.
LPCWSTR const ICON_GROUP_TYPE = MAKEINTRESOURCEW(14);
LPCWSTR const MANIFEST_TYPE = MAKEINTRESOURCEW(24);

// Finds a resource and views its bytes in place. It gives an empty span when the resource is
// absent. A null module means the running test program itself.
std::span<std::uint8_t const> resource(HMODULE module, LPCWSTR type, LPCWSTR name)
{
    HRSRC found = ::FindResourceW(module, name, type);
    if (!found)
        return {};
    HGLOBAL loaded = ::LoadResource(module, found);
    return { static_cast<std::uint8_t const*>(::LockResource(loaded)), ::SizeofResource(module, found) };
}

// Bytes as a string, so gtest prints a readable difference when the manifests disagree.
std::string text(std::span<std::uint8_t const> bytes) { return { bytes.begin(), bytes.end() }; }

// Narrows each wide character to one char, which is enough for the ASCII setting names shown in
// failure messages.
std::string platform_text(std::wstring_view wide) { return { wide.begin(), wide.end() }; }

struct Pixel {
    std::uint8_t r, g, b, a;
    bool operator==(Pixel const&) const = default;
};

// The window's icon as the window shows it: black is its colour key.
Pixel window_icon_pixel(int x, int y)
{
    // ICON_BMP is read as a 64 by 64, 24-bit bitmap. Its rows start after a 54-byte header, bottom
    // row first, with three bytes a pixel in blue, green, red order. The top-left pixel (0, 0)
    // sits at 54 + (63 * 64 + 0) * 3 = 12150.
    constexpr int SIDE = 64, HEADER = 54;
    std::size_t const at = HEADER + std::size_t((SIDE - 1 - y) * SIDE + x) * 3;
    auto const& bmp = desktop::ICON_BMP;
    Pixel p { bmp[at + 2], bmp[at + 1], bmp[at], 255 };
    // Pure black becomes alpha 0, the colour key, so it matches an icon pixel the icon marks as
    // transparent.
    if (p.r == 0 && p.g == 0 && p.b == 0)
        p.a = 0;
    return p;
}

// A 32-bit icon image: its header, BGRA rows bottom first, then the transparency mask.
Pixel icon_pixel(std::span<std::uint8_t const> image, int side, int x, int y)
{
    // The same bottom-up order, but four bytes a pixel after the 40-byte info header. For example,
    // (0, 0) of a 64-pixel image is at 40 + 63 * 64 * 4 = 16168. Only the colour half is read,
    // never the mask after it.
    std::size_t const at = sizeof(BITMAPINFOHEADER) + std::size_t((side - 1 - y) * side + x) * 4;
    return { image[at + 2], image[at + 1], image[at], image[at + 3] };
}

#pragma pack(push, 2)
// One icon group directory entry. Packing to 2 makes it 14 bytes as stored; natural alignment
// would pad it to 16 and misplace every entry after the first.
struct GroupEntry {
    BYTE width, height, colours, reserved;
    WORD planes, bits;
    DWORD bytes;
    WORD id;
};
#pragma pack(pop)

} // namespace

TEST(Resources, ThisProcessRunsAsTheManifestAsks)
{
    // What the system read from the manifest into the process's activation context, where the loader and the
    // window manager look.
    struct Case {
        wchar_t const* schema;
        wchar_t const* name;
        wchar_t const* value;
    };
    Case const cases[] = {
        { L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"dpiAwareness", L"PerMonitorV2, PerMonitor" },
        { L"http://schemas.microsoft.com/SMI/2005/WindowsSettings", L"dpiAware", L"true/pm" },
        { L"http://schemas.microsoft.com/SMI/2016/WindowsSettings", L"longPathAware", L"true" },
        { L"http://schemas.microsoft.com/SMI/2019/WindowsSettings", L"activeCodePage", L"UTF-8" },
    };
    for (auto const& c : cases) {
        wchar_t value[128] = {};
        SIZE_T written = 0;
        // Flags 0 and a null context handle query the process default activation context, which
        // was built from the manifest at start.
        EXPECT_TRUE(::QueryActCtxSettingsW(0, nullptr, c.schema, c.name, value, std::size(value), &written))
            << platform_text(c.name);
        EXPECT_EQ(std::wstring(value), c.value) << platform_text(c.name);
    }

    // Per-monitor aware: Windows leaves the window's pixels alone on a display scaled above 100 %.
    EXPECT_TRUE(::IsProcessDPIAware());
    DPI_AWARENESS_CONTEXT const context = ::GetThreadDpiAwarenessContext();
    EXPECT_EQ(::GetAwarenessFromDpiAwarenessContext(context), DPI_AWARENESS_PER_MONITOR_AWARE);
    // Printed for the log only: which per-monitor version is in effect and the active code page.
    std::fprintf(stderr, "DPI awareness: %s; active code page %u\n",
                 ::AreDpiAwarenessContextsEqual(context, DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2)
                     ? "per monitor (v2)"
                     : "per monitor",
                 ::GetACP());
    // Checked last so the expectations above still run. Systems that ignore activeCodePage skip
    // the test rather than fail it.
    if (::GetACP() != CP_UTF8)
        GTEST_SKIP() << "the active code page is " << ::GetACP()
                     << ", not UTF-8: this system does not honour the manifest's activeCodePage";
}

TEST(Resources, TheProgramCarriesTheSameManifest)
{
    ProgramFile program;
    ASSERT_TRUE(program.module) << "cannot read " << QUILLON_NATIVE;
    // Manifest 1 of this test program. The test program and the program carry the same resources,
    // so it must match both the program's copy and the manifest source file.
    auto const own = resource(nullptr, MANIFEST_TYPE, MAKEINTRESOURCEW(1));
    ASSERT_FALSE(own.empty());
    EXPECT_EQ(text(resource(program.module, MANIFEST_TYPE, MAKEINTRESOURCEW(1))), text(own));
    std::ifstream source(QUILLON_MANIFEST, std::ios::binary);
    // Read in binary so the source's line endings are compared byte for byte with the embedded
    // copy.
    EXPECT_EQ(text(own), std::string(std::istreambuf_iterator<char>(source), {}));
}

TEST(Resources, TheProgramShowsTheWindowsIcon)
{
    ProgramFile program;
    ASSERT_TRUE(program.module);
    auto const group = resource(program.module, ICON_GROUP_TYPE, MAKEINTRESOURCEW(1));
    // The group starts with a 6-byte header whose last two bytes hold the image count,
    // little-endian. For example, a count of 3 requires a size of 6 + 3 * 14 = 48.
    ASSERT_GE(group.size(), 6u);
    std::size_t const count = group[4] | group[5] << 8;
    ASSERT_EQ(group.size(), 6 + count * sizeof(GroupEntry));
    std::vector<int> sides;
    for (std::size_t k = 0; k < count; ++k) {
        GroupEntry entry;
        // Copied rather than cast, because the 14-byte entries after the 6-byte header are not
        // 4-byte aligned.
        std::memcpy(&entry, group.data() + 6 + k * sizeof(GroupEntry), sizeof entry);
        // A stored width of 0 means 256 pixels.
        int const side = entry.width ? entry.width : 256;
        sides.push_back(side);
        // The entry's id names the icon image resource that holds this size.
        auto const image = resource(program.module, ICON_TYPE, MAKEINTRESOURCEW(entry.id));
        ASSERT_EQ(image.size(), entry.bytes) << side;
        BITMAPINFOHEADER header;
        std::memcpy(&header, image.data(), sizeof header);
        EXPECT_EQ(header.biWidth, side);
        // The image header counts the colour image and the mask stacked, hence twice the side.
        EXPECT_EQ(header.biHeight, 2 * side) << "colour and mask";
        EXPECT_EQ(header.biBitCount, 32);
        // Only the 64-pixel image is compared pixel by pixel with the window icon; the smaller
        // ones are checked by their headers alone.
        if (side != 64)
            continue;
        int differ = 0;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
                differ += !(icon_pixel(image, side, x, y) == window_icon_pixel(x, y));
        EXPECT_EQ(differ, 0) << "pixels unlike the window's icon";
    }
    // The sizes are expected in this order, largest first, as the group lists them.
    EXPECT_EQ(sides, (std::vector<int> { 64, 32, 16 }));
}

TEST(Resources, TheProgramsVersion)
{
    std::wstring const path = fs::absolute(QUILLON_NATIVE).wstring();
    DWORD const size = ::GetFileVersionInfoSizeW(path.c_str(), nullptr);
    ASSERT_NE(size, 0u);
    std::vector<std::uint8_t> info(size);
    ASSERT_TRUE(::GetFileVersionInfoW(path.c_str(), 0, size, info.data()));
    VS_FIXEDFILEINFO* fixed = nullptr;
    UINT length = 0;
    // The root query gives the fixed version block. Three of its four version parts are compared
    // with QUILLON_VERSION; the last is not.
    ASSERT_TRUE(::VerQueryValueW(info.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
    EXPECT_EQ(fmt::format("{}.{}.{}", HIWORD(fixed->dwFileVersionMS), LOWORD(fixed->dwFileVersionMS),
                          HIWORD(fixed->dwFileVersionLS)),
              QUILLON_VERSION);
    for (auto const& [name, expected] :
         { std::pair { L"ProductName", L"Quillon" }, std::pair { L"OriginalFilename", L"quillon-native.exe" } }) {
        wchar_t* value = nullptr;
        // String values are looked up under this language and code page key; both names must be
        // found there.
        std::wstring const query = std::wstring(L"\\StringFileInfo\\040904B0\\") + name;
        ASSERT_TRUE(::VerQueryValueW(info.data(), query.c_str(), reinterpret_cast<void**>(&value), &length));
        EXPECT_EQ(std::wstring(value), expected);
    }
}

TEST(Resources, ACartridgeAndSettingsDeeperThanTheOldPathLimit)
{
    // Windows stopped at 260 characters unless a program declares itself long-path aware.
    fs::path folder = fs::absolute(test::temp_path("quillon-long"));
    // Kept so the removal at the end knows where to stop.
    fs::path const top = folder;
    // Each pass adds 41 characters with the separator. For example, a temp folder of 100
    // characters would grow to 141, 182, 223 and 264, then stop at 305, past the old limit even
    // before the file names.
    while (folder.native().size() <= 300)
        folder /= L"a folder name of some forty characters.d";
    fs::path const config = folder / L"settings" / L"settings.ini";
    fs::path const rom = folder / L"cartridge" / L"game.bin";
    fs::create_directories(config.parent_path());
    fs::create_directories(rom.parent_path());
    // Writes the fixture image as the cartridge. Its UTF-8 path goes into rom-path.txt in the
    // settings folder, where the second case must find it.
    rom::RomImage const& image = fixture::default_fixture();
    std::ofstream(rom, std::ios::binary)
        .write(reinterpret_cast<char const*>(image.data()), static_cast<std::streamsize>(image.size()));
    std::ofstream(config.parent_path() / L"rom-path.txt", std::ios::binary) << test::utf8(rom);

    struct Case {
        char const* name;
        std::vector<std::string> arguments;
    };
    for (Case const& c :
         { Case { "--rom", { "--headless", "--play", "--frames", "2", "--rom", test::utf8(rom) } },
           Case { "remembered in the settings folder", { "--headless", "--play", "--frames", "2" } } }) {
        // QUILLON_ROM is removed from the child's environment, so only the argument or the
        // settings folder can name the cartridge. QUILLON_CONFIG points the program at the deep
        // settings file.
        auto const run = test::run_program(
            fs::absolute(QUILLON_NATIVE), c.arguments,
            { .changes = { { "QUILLON_ROM", std::nullopt }, { "QUILLON_CONFIG", test::utf8(config) } } });
        EXPECT_EQ(run.code, 0) << c.name << ": " << run.err;
        // Both cases must load the cartridge from the deep path and report it at the start of
        // stderr.
        EXPECT_TRUE(run.err.starts_with("ROM: USA (1993 retail)")) << c.name << ": " << run.err;
    }
    // Removed one by one: the C runtime's folder listing, which remove_all uses, stops at 260 characters.
    std::error_code ignored;
    for (fs::path const& file :
         { rom, config.parent_path() / L"rom-path.txt", rom.parent_path(), config.parent_path() })
        fs::remove(file, ignored);
    // Then the folders from the deepest up to and including top, each empty by then. Errors are
    // ignored so that a leftover never fails the test.
    for (fs::path up = folder; up != top.parent_path(); up = up.parent_path())
        fs::remove(up, ignored);
}

} // namespace resources_cases
