// What POSIX systems add: FIFOs and links in a file's place, the signals a closing terminal sends, and programs
// run with little memory to spare.

#include "files/replace.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/text.h"
#include "settings/folder_lock.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <fmt/format.h>

#include <atomic>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <span>

#include <fcntl.h>
#include <pwd.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform_posix_cases {

using namespace quillon;
namespace fs = std::filesystem;

struct Folder {
    fs::path path = fs::temp_directory_path()
        / fmt::format("quillon-posix-{}-{}", ::getpid(),
                      ::testing::UnitTest::GetInstance()->current_test_info()->name());
    Folder()
    {
        fs::remove_all(path);
        fs::create_directories(path);
    }
    ~Folder() { fs::remove_all(path); }
};

// Runs programs with its address space held to a megabyte more than it uses: too little for a thread's stack or a
// large output. Tells the test after each run that came back whole.
void run_short_of_memory(std::string const&, test::ChildChannel& channel)
{
    std::size_t pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    rlim_t const most = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE)) + (1 << 20);
    rlimit const limit { most, most };
    if (pages == 0 || ::setrlimit(RLIMIT_AS, &limit) != 0)
        return;
    auto const small = platform::run_program(platform::path_from_utf8(QUILLON_TEST_ECHO), { "x" });
    if (!small || small->out != "x\n" || !channel.send())
        return;
    constexpr std::size_t LARGE = 64 << 20;
    auto const large = platform::run_program("head", { "-c", std::to_string(LARGE), "/dev/zero" });
    if (!large || large->code != 0 || large->out.size() >= LARGE || !channel.send())
        return;
}

test::ChildEntry const SHORT_OF_MEMORY("programs: short of memory", run_short_of_memory);

TEST(PosixPrograms, ProgramsRunShortOfMemoryWithoutEndingThisOne)
{
    test::ChildProcess child("programs: short of memory", "");
    ASSERT_TRUE(child.started());
    EXPECT_TRUE(child.receive()) << "no thread to spare";
    EXPECT_TRUE(child.receive()) << "more output than memory holds: what fits is kept, the rest read and dropped";
    EXPECT_EQ(child.wait().code, 0);
}

TEST(PosixFiles, NeitherAFifoNorARefusedLinkIsOpened)
{
    Folder folder;
    fs::path const fifo = folder.path / "pack.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    fs::path const real = folder.path / "real.png";
    ASSERT_TRUE(platform::write_file(real, {}, platform::Flush::Cached));
    fs::path const link = folder.path / "sheet.png";
    fs::create_symlink(real, link);

    // Opening a FIFO for reading would wait for a writer; it is refused at once.
    auto const from_fifo = platform::ReadFile::open(fifo, platform::Links::Followed);
    ASSERT_FALSE(from_fifo);
    EXPECT_EQ(from_fifo.error().kind, platform::OpenFailure::Kind::NotRegular);
    auto const refused = platform::ReadFile::open(link, platform::Links::Refused);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().kind, platform::OpenFailure::Kind::NotRegular);
    EXPECT_TRUE(platform::ReadFile::open(link, platform::Links::Followed));
}

// Whoever can open the lock can hold it and keep every run from saving: it is its owner's alone, and one an older
// run left open to others is closed to them by the next holder.
TEST(PosixFiles, TheFolderLockIsReadableByItsOwnerOnly)
{
    Folder folder;
    auto mode = [](fs::path const& path) {
        struct stat info { };
        EXPECT_EQ(::stat(path.c_str(), &info), 0);
        return info.st_mode & 0777;
    };
    fs::path const made = folder.path / "made.lock";
    ::umask(0022);
    {
        auto lock = platform::FileLock::take(made);
        ASSERT_TRUE(lock) << lock.error().message;
        EXPECT_EQ(mode(made), 0600u);
    }
    fs::path const left = folder.path / "left.lock";
    ASSERT_TRUE(platform::write_file(left, {}, platform::Flush::Cached));
    ASSERT_EQ(::chmod(left.c_str(), 0644), 0);
    auto lock = platform::FileLock::take(left);
    ASSERT_TRUE(lock) << lock.error().message;
    EXPECT_EQ(mode(left), 0600u);
}

// Another user who could open the settings folder could hold its lock and refuse every run: the folders the
// program makes for itself are its owner's only, those already there keep their mode, and a folder the user
// names for output is made as any other.
TEST(PosixFiles, TheProgramsOwnFoldersAreItsOwnersOnly)
{
    Folder folder;
    auto mode = [](fs::path const& path) {
        struct stat info { };
        EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
        return info.st_mode & 0777;
    };
    ::umask(0022);
    fs::path const kept = folder.path / "kept";
    ASSERT_EQ(::mkdir(kept.c_str(), 0755), 0);
    struct Case {
        char const* name;
        std::function<void(fs::path const&)> make; // makes the folders up to `deepest`
        fs::path deepest;
        mode_t made;
    };
    auto const bytes = std::span<uint8_t const>(reinterpret_cast<uint8_t const*>("x"), 1);
    Case const cases[] = {
        { "the settings folder",
          [](fs::path const& deepest) { (void)settings::claim_folder(deepest / "settings.ini"); },
          kept / "config" / "quillon", 0700 },
        { "a save's folder",
          [&](fs::path const& deepest) {
              auto const saved
                  = files::write_replacing(deepest / "slot1.qls", bytes, ".tmp", files::Durability::Cached);
              EXPECT_TRUE(saved) << saved.error();
          },
          kept / "data" / "saves", 0700 },
        { "an output folder the user names",
          [](fs::path const& deepest) {
              EXPECT_TRUE(platform::create_folders(deepest, platform::FolderAccess::Inherited));
          },
          kept / "frames" / "dump", 0755 },
    };
    for (Case const& c : cases) {
        c.make(c.deepest);
        EXPECT_EQ(mode(c.deepest), c.made) << c.name;
        EXPECT_EQ(mode(c.deepest.parent_path()), c.made) << c.name << ": the folder above, made too";
    }
    EXPECT_EQ(mode(kept), 0755u) << "a folder that was there keeps its mode";
}

// Whoever may open the settings folder can lock it, and so refuse every run: the refused run says it is the folder
// that is held, not its lock file, and names the folder's owner when that is another user.
TEST(PosixFiles, ARunRefusedByTheFoldersLockSaysSo)
{
    Folder folder;
    fs::path const config = folder.path / "quillon" / "settings.ini";
    fs::create_directories(config.parent_path());
    int const held = ::open(config.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    ASSERT_EQ(::flock(held, LOCK_EX | LOCK_NB), 0);
    std::string const start = "Another program holds the lock on the folder " + test::utf8(config.parent_path());
    std::string const end = " (another Quillon, or a program of any user who can open the folder): this run saves "
                            "nothing there; its settings, progress and saves last only until it closes";
    auto const claim = settings::claim_folder(config);
    EXPECT_FALSE(claim.lock);
    EXPECT_EQ(claim.saving, settings::Saving::Off);
    EXPECT_EQ(claim.notice, start + end);

    // Another user's folder (made so as root): its owner is named.
    struct passwd const* other = ::getpwnam("nobody");
    if (::geteuid() == 0 && other && ::chown(config.parent_path().c_str(), other->pw_uid, other->pw_gid) == 0) {
        auto const owned = settings::claim_folder(config);
        EXPECT_EQ(owned.notice, start + ", owned by nobody" + end);
    }
    ::close(held);
    auto const free = settings::claim_folder(config);
    EXPECT_TRUE(free.lock) << free.notice;
}

// A look at the lock that tells nothing (here the folder's search right is taken away; a failing disk or a share
// that stops answering give errors too) leaves it held, to be looked at again; a removed file is lost.
TEST(PosixFiles, ALockThatCannotBeLookedAtIsStillHeld)
{
    if (::geteuid() == 0)
        GTEST_SKIP() << "root looks into any folder";
    Folder folder;
    fs::path const locked = folder.path / "locked";
    fs::create_directories(locked);
    auto lock = platform::FileLock::take(locked / "quillon.lock");
    ASSERT_TRUE(lock) << lock.error().message;
    ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
    EXPECT_TRUE(lock->still_held());
    ASSERT_EQ(::chmod(locked.c_str(), 0700), 0);
    EXPECT_TRUE(lock->still_held());
    fs::remove(locked / "quillon.lock");
    EXPECT_FALSE(lock->still_held());
}

std::atomic<int> terminations { 0 };
void count_termination(int) { terminations.fetch_add(1); }

// A hang-up asks what a request to terminate asks; a write to a closed pipe fails instead of ending the program.
// Run in a child, so that the dispositions it changes stay there.
TEST(PosixSignals, AHangUpIsARequestToTerminate)
{
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGTERM, count_termination);
        platform::route_close_requests();
        std::raise(SIGHUP);
        std::raise(SIGHUP);
        int ends[2];
        if (::pipe(ends) != 0)
            ::_exit(10);
        ::close(ends[0]);
        bool const write_failed = ::write(ends[1], "x", 1) < 0;
        ::_exit(terminations.load() == 2 && write_failed ? 0 : 11);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(PosixSignals, AHangUpEndsAProgramThatHandlesNoTermination)
{
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::signal(SIGTERM, SIG_DFL);
        platform::route_close_requests();
        std::raise(SIGHUP);
        ::_exit(0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGHUP);
}

TEST(PosixSignals, AnIgnoredHangUpStaysIgnored)
{
    pid_t const child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // As nohup starts a program.
        std::signal(SIGHUP, SIG_IGN);
        std::signal(SIGTERM, count_termination);
        platform::route_close_requests();
        std::raise(SIGHUP);
        ::_exit(terminations.load() == 0 ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

} // namespace platform_posix_cases
