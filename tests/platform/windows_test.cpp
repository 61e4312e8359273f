// What Windows adds: device names and pipes in a file's place, links and junctions, the command line and
// environment in UTF-16, and the console's close events.

#include "files/read.h"
#include "files/replace.h"
#include "platform/files.h"
#include "platform/output.h"
#include "platform/process.h"
#include "platform/text.h"
#include "rom_source/rom_source.h"
#include "settings/settings.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <windows.h>

namespace platform_windows_cases {

using namespace quillon;
namespace fs = std::filesystem;

struct Folder {
    fs::path path = fs::temp_directory_path()
        / platform::path_from_utf8(fmt::format("quillon-windows-{}-{}-Données", platform::process_id(),
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name()));
    Folder()
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

TEST(WindowsFiles, DevicesAndPipesAreRefusedWithoutWaiting)
{
    // A pipe with a server and no writer: reading it would wait.
    std::wstring const pipe_name = L"\\\\.\\pipe\\quillon-test-" + std::to_wstring(::GetCurrentProcessId());
    HANDLE server = ::CreateNamedPipeW(pipe_name.c_str(), PIPE_ACCESS_OUTBOUND, PIPE_TYPE_BYTE, 1, 0, 0, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    Folder folder;
    for (fs::path const& path : { fs::path(L"NUL"), fs::path(L"CON"), folder.path / L"aux.bin", folder.path / L"COM1",
                                  folder.path / L"cart.bin.", fs::path(pipe_name) }) {
        auto opened = platform::ReadFile::open(path, platform::Links::Followed);
        ASSERT_FALSE(opened) << platform::utf8(path);
        EXPECT_EQ(opened.error().kind, platform::OpenFailure::Kind::NotRegular) << platform::utf8(path);
        auto read = files::read_regular_file(path, 1000, "too large");
        EXPECT_FALSE(read) << platform::utf8(path);
    }
    ::CloseHandle(server);
}

TEST(WindowsFiles, ReservedNamesGetMessagesNamingThePath)
{
    Folder folder;
    for (char const* name : { "NUL", "aux.bin", "cart.bin " }) {
        fs::path const path = folder.path / platform::path_from_utf8(name);
        auto const rom = rom_source::read(path, nullptr);
        ASSERT_FALSE(rom) << name;
        EXPECT_NE(rom.error().find(platform::utf8(path)), std::string::npos) << rom.error();
        EXPECT_NE(rom.error().find("Windows"), std::string::npos) << rom.error();

        auto const loaded = settings::Settings::load(path);
        ASSERT_FALSE(loaded) << name;
        EXPECT_NE(loaded.error().find("Windows"), std::string::npos) << loaded.error();
        EXPECT_FALSE(settings::Settings {}.save(path)) << name;
        // In its long form "aux.bin" would be made a file that Windows' own tools cannot remove.
        errno = 0;
        EXPECT_FALSE(platform::open_output(path)) << name;
        EXPECT_EQ(errno, EINVAL) << name;
    }
}

TEST(WindowsFiles, ALinkOutOfTheFolderIsNotFollowedWhereLinksAreRefused)
{
    Folder folder;
    fs::path const outside = folder.path / L"outside.json";
    fs::path const pack = folder.path / L"pack";
    fs::create_directories(pack);
    ASSERT_TRUE(platform::write_file(outside, {}, platform::Flush::Cached));
    fs::path const link = pack / L"pack.json";
    if (!::CreateSymbolicLinkW(link.c_str(), outside.c_str(), SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE))
        GTEST_SKIP() << "this system makes no symbolic links here (error " << ::GetLastError() << ")";
    // Not opened as a file of the pack, however the system reports the link.
    EXPECT_FALSE(platform::ReadFile::open(link, platform::Links::Refused));
    // Resolved, if it resolves at all, it lies outside the pack.
    if (auto const resolved = platform::resolved_path(link)) {
        auto const root = platform::resolved_path(pack);
        ASSERT_TRUE(root);
        EXPECT_NE(resolved->parent_path(), *root);
    }
}

TEST(WindowsProcess, TheEnvironmentAndSettingsFolderAreReadInUtf16)
{
    Folder folder;
    std::wstring const appdata = (folder.path / L"Roaming ゲーム").native();
    // Put back before the folder goes, so that the tests after this one find the settings where they were.
    test::ScopedEnvironment const moved { { "APPDATA", platform::utf8(fs::path(appdata)) },
                                          { "QUILLON_CONFIG", std::nullopt } };
    auto const found = settings::config_path();
    ASSERT_TRUE(found);
    EXPECT_EQ(*found, fs::path(appdata) / L"quillon" / L"settings.ini");
    EXPECT_EQ(platform::environment_variable("APPDATA"), platform::utf8(fs::path(appdata)));

    // The settings file is written there, under its non-ASCII folder.
    ASSERT_TRUE(settings::Settings {}.save(*found));
    EXPECT_TRUE(fs::is_regular_file(*found));
}

// Started on this process's console, as from the cmd window a player starts the program from, the program ends
// (as `how` says) and this one looks at the console's code pages: 0 when they are back as they were, 1 when not,
// 77 when there is no console to share.
void console_after_program(std::string const& how, test::ChildChannel&)
{
    if (::GetConsoleOutputCP() == 0 && !::AllocConsole())
        ::ExitProcess(77);
    // Pages that are not UTF-8, so that the program's change shows.
    constexpr UINT OUTPUT = 850;
    constexpr UINT INPUT = 437;
    if (!::SetConsoleOutputCP(OUTPUT) || !::SetConsoleCP(INPUT) || ::GetConsoleOutputCP() != OUTPUT)
        ::ExitProcess(77);
    if (how == "exit")
        ::SetEnvironmentVariableW(L"QUILLON_ECHO_CALL_EXIT", L"1");
    ::SetEnvironmentVariableW(L"QUILLON_ECHO_EXIT", how == "error" ? L"1" : L"0");
    std::wstring const program = platform::path_from_utf8(QUILLON_TEST_ECHO).wstring();
    std::wstring command = L"\"" + program + L"\"";
    STARTUPINFOW startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started {};
    // No flags: the program shares this console.
    if (!::CreateProcessW(program.c_str(), command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                          &started))
        ::ExitProcess(2);
    ::WaitForSingleObject(started.hProcess, INFINITE);
    ::CloseHandle(started.hThread);
    ::CloseHandle(started.hProcess);
    ::ExitProcess(::GetConsoleOutputCP() == OUTPUT && ::GetConsoleCP() == INPUT ? 0 : 1);
}

test::ChildEntry const CONSOLE_AFTER_PROGRAM("console: after the program", console_after_program);

// The program sets the console to UTF-8; the console outlives it, so its code pages come back however it ends.
TEST(WindowsProcess, TheConsoleCodePagesComeBackWhenTheProgramEnds)
{
    for (char const* how : { "return", "error", "exit" }) {
        test::ChildProcess child("console: after the program", how);
        ASSERT_TRUE(child.started()) << how;
        auto const end = child.wait();
        if (end.code == 77)
            GTEST_SKIP() << "no console whose code pages stay set here";
        EXPECT_EQ(end.code, 0) << how << ": 1 is a code page left changed";
    }
}

std::atomic<int> terminations { 0 };
void count_termination(int)
{
    terminations.fetch_add(1);
    std::signal(SIGTERM, count_termination);
}

TEST(WindowsProcess, CtrlBreakIsARequestToTerminate)
{
    auto const previous = std::signal(SIGTERM, count_termination);
    platform::route_close_requests();
    if (!::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
        std::signal(SIGTERM, previous);
        GTEST_SKIP() << "no console to send the event to (error " << ::GetLastError() << ")";
    }
    // The event arrives on a thread of the system's; this waits for it, with a guard against a hang.
    auto const guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (terminations.load() == 0 && std::chrono::steady_clock::now() < guard)
        std::this_thread::yield();
    std::signal(SIGTERM, previous);
    EXPECT_EQ(terminations.load(), 1);
}

} // namespace platform_windows_cases
