// The process as the system describes it: the executable, the settings folder, the names the benchmark records.

#include "platform/process.h"
#include "platform/text.h"
#include "rom_source/rom_source.h"
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>

namespace platform_process_cases {

using namespace quillon;
namespace fs = std::filesystem;

// The path must be absolute and name an existing regular file whose stem is the test binary's, and
// rom_source's process environment must report it too, compared by value, so the two must agree in
// spelling and not only name the same file.
TEST(Process, TheExecutableIsThisProgram)
{
    auto const executable = platform::executable_path();
    ASSERT_TRUE(executable);
    EXPECT_TRUE(executable->is_absolute());
    EXPECT_TRUE(fs::is_regular_file(*executable));
    EXPECT_EQ(platform::utf8(executable->stem()), "base_tests");
    // The cartridge is looked for beside it.
    auto const environment = rom_source::process_environment();
    ASSERT_TRUE(environment.executable);
    EXPECT_EQ(*environment.executable, *executable);
}

TEST(Process, TheBenchmarkNamesTheSystem)
{
    // Any system other than Windows is expected to name itself "linux", and the architecture is
    // fixed to x86_64, so the test holds only on builds of those two kinds.
    bool const windows = platform::system() == platform::System::Windows;
    EXPECT_STREQ(platform::os_name(), windows ? "windows" : "linux");
    EXPECT_STREQ(platform::arch_name(), "x86_64");
}

// config_path takes its environment through a lookup function and the system as an argument, so
// the Windows and POSIX rules are both checked on any host without touching the real environment.
TEST(Process, TheSettingsFolderOfEachSystem)
{
    using platform::System;
    struct Case {
        char const* name;
        System system;
        std::map<std::string, std::string> env;
        std::optional<fs::path> expected;
    };
    // On Windows, QUILLON_CONFIG wins over APPDATA and is the file itself, while APPDATA gets
    // quillon/settings.ini appended. An empty APPDATA counts as none, and HOME is not tried, so
    // the result is nullopt. On POSIX, XDG_CONFIG_HOME comes before HOME/.config.
    Case const cases[] = {
        { "QUILLON_CONFIG first on Windows",
          System::Windows,
          { { "QUILLON_CONFIG", "D:/q/my.ini" }, { "APPDATA", "C:/Users/a/AppData/Roaming" } },
          fs::path("D:/q/my.ini") },
        { "APPDATA's quillon folder",
          System::Windows,
          { { "APPDATA", "C:/Users/a/AppData/Roaming" }, { "HOME", "/h" } },
          fs::path("C:/Users/a/AppData/Roaming") / "quillon" / "settings.ini" },
        { "no XDG fallback on Windows",
          System::Windows,
          { { "XDG_CONFIG_HOME", "/xdg" }, { "HOME", "/h" } },
          std::nullopt },
        { "no HOME fallback on Windows", System::Windows, { { "APPDATA", "" }, { "HOME", "/h" } }, std::nullopt },
        { "XDG where there is no APPDATA",
          System::Posix,
          { { "XDG_CONFIG_HOME", "/xdg" }, { "HOME", "/h" } },
          fs::path("/xdg/quillon/settings.ini") },
        { "HOME's .config last", System::Posix, { { "HOME", "/h" } }, fs::path("/h/.config/quillon/settings.ini") },
        { "a non-ASCII APPDATA",
          System::Windows,
          { { "APPDATA", "C:/Users/Zoë/AppData/Roaming" } },
          platform::path_from_utf8("C:/Users/Zoë/AppData/Roaming/quillon/settings.ini") },
    };
    for (Case const& c : cases) {
        // A name absent from the case's map gives nullopt, which is distinct from a present empty
        // string such as the empty APPDATA above.
        auto lookup = [&](char const* name) -> std::optional<std::string> {
            auto it = c.env.find(name);
            return it == c.env.end() ? std::nullopt : std::optional<std::string>(it->second);
        };
        auto const found = settings::config_path(lookup, c.system);
        EXPECT_EQ(found, c.expected) << c.name;
    }
}

} // namespace platform_process_cases
