// Starting programs: the command line a Windows program splits back into its words, what a started program gets
// (arguments, environment, folder) and where its streams go, and the system's texts for what went wrong.

#include "core/utf8.h"
#include "platform/errors.h"
#include "platform/process.h"
#include "platform/text.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

namespace platform_program_cases {

using namespace quillon;
namespace fs = std::filesystem;

// The tests below expect this helper to print each argument on its own line to standard output,
// and to report its QUILLON_ECHO value, folder and requested error text on standard error. They
// also expect it to obey QUILLON_ECHO_EXIT and QUILLON_ECHO_WAIT.
fs::path const ECHO = platform::path_from_utf8(QUILLON_TEST_ECHO);

// Words a command line must quote or escape, and some it must leave alone.
std::vector<std::string> const AWKWARD = {
    "plain",
    "two words",
    "",
    "say \"hi\"",
    "\"",
    "\\",
    "C:\\path\\",
    "C:\\a folder\\",
    "C:\\a\\b",
    "a\\\"b",
    "a\\\\\"b",
    "two\\\\",
    "\\\\server\\share\\",
    "tab\there",
    "vertical\vtab",
    "\"\"",
    "Zoë ゲーム",
    "--gtest_filter=A.B",
    "%PATH%",
    "a&b|c<d>e^f",
};

// Builds the helper's expected output, each word followed by a newline, so an empty word gives a
// bare line: {"a", ""} becomes "a\n\n".
std::string lines(std::vector<std::string> const& words)
{
    std::string out;
    for (auto const& word : words)
        out += word + "\n";
    return out;
}

// Each case pairs words with the exact line expected. A word is quoted when it is empty or holds a
// space, tab, newline, vertical tab or quote. Backslashes change only where they run into a quote
// or the closing quote.
TEST(Programs, WindowsCommandLinesQuoteOnlyWhatTheRuntimeWouldSplit)
{
    struct Case {
        char const* name;
        std::vector<std::string> words;
        std::string line;
    };
    // Worked: in a\"b, the one backslash before the quote doubles to two and a third escapes the
    // quote, giving "a\\\"b". The quote alone is enough to make the word quoted.
    Case const cases[] = {
        { "plain words stay as they are", { "git", "rev-parse", "HEAD" }, "git rev-parse HEAD" },
        { "a word with a space is quoted", { "a b" }, R"("a b")" },
        { "an empty word is a pair of quotes", { "x", "", "y" }, R"(x "" y)" },
        { "a quote is escaped inside quotes", { R"(say "hi")" }, R"("say \"hi\"")" },
        { "a lone quote", { "\"" }, R"("\"")" },
        { "backslashes before a quote double, and one more escapes it",
          { R"(a\"b)", R"(a\\"b)" },
          R"("a\\\"b" "a\\\\\"b")" },
        { "backslashes elsewhere stay single", { R"(C:\a\b)", R"(\\server\share)" }, R"(C:\a\b \\server\share)" },
        { "a trailing backslash of an unquoted word stays single", { R"(C:\a\)" }, R"(C:\a\)" },
        { "trailing backslashes double before the closing quote",
          { R"(C:\a b\)", "a b\\\\" },
          R"("C:\a b\\" "a b\\\\")" },
        { "tabs, line breaks and vertical tabs are quoted", { "a\tb", "c\nd", "e\vf" }, "\"a\tb\" \"c\nd\" \"e\vf\"" },
        { "letters beyond ASCII pass as they are", { "Zoë", "ゲーム" }, "Zoë ゲーム" },
        { "no words, no line", {}, "" },
    };
    // No host check guards this loop, so the quoting function is tested on POSIX builds as well.
    for (Case const& c : cases)
        EXPECT_EQ(platform::windows_command_line(c.words), c.line) << c.name;
}

TEST(Programs, AProgramGetsEveryArgumentWhole)
{
    // Every awkward word goes through a real start and must come back on its own line. Any word
    // split, joined or altered by quoting shows as a mismatch.
    auto const run = platform::run_program(ECHO, AWKWARD);
    ASSERT_TRUE(run) << run.error();
    EXPECT_EQ(run->out, lines(AWKWARD));
    EXPECT_EQ(run->code, 0);
}

TEST(Programs, TheEnvironmentFolderExitCodeAndStreamsReachTheProgram)
{
    fs::path const scratch = test::temp_path("quillon-programs");
    fs::path const folder = scratch / platform::path_from_utf8("Données");
    fs::create_directories(folder);
    // Sets the variable in this process for the test's scope, so the first run checks that a
    // started program inherits it.
    test::ScopedEnvironment const inherited { { "QUILLON_ECHO", "from the parent" } };

    auto const plain = platform::run_program(ECHO, { "x" });
    ASSERT_TRUE(plain) << plain.error();
    EXPECT_NE(plain->err.find("QUILLON_ECHO=from the parent\n"), std::string::npos) << plain->err;

    // The folder's non-ASCII name tests path conversion. The changes override the inherited value,
    // and QUILLON_ECHO_EXIT makes the helper exit with 3.
    auto const changed = platform::run_program(
        ECHO, { "x" }, { .folder = folder, .changes = { { "QUILLON_ECHO", "Zoë" }, { "QUILLON_ECHO_EXIT", "3" } } });
    ASSERT_TRUE(changed) << changed.error();
    EXPECT_NE(changed->err.find("QUILLON_ECHO=Zoë\n"), std::string::npos) << changed->err;
    EXPECT_EQ(changed->code, 3);
    // Takes the text after "folder=" (7 characters) up to the first newline of err, so the folder
    // must be reported on standard error's first line.
    auto const start = changed->err.find("folder=") + 7;
    fs::path const reported = platform::path_from_utf8(changed->err.substr(start, changed->err.find('\n') - start));
    std::error_code error;
    // Compared with equivalent, not ==, because the reported path may be spelled differently while
    // naming the same folder. The error_code overload keeps a missing path from throwing.
    EXPECT_TRUE(fs::equivalent(reported, folder, error)) << platform::utf8(reported);

    // A nullopt change removes the variable from the child's environment, which the helper reports
    // as "(unset)".
    auto const removed = platform::run_program(ECHO, {}, { .changes = { { "QUILLON_ECHO", std::nullopt } } });
    ASSERT_TRUE(removed) << removed.error();
    EXPECT_NE(removed->err.find("QUILLON_ECHO=(unset)\n"), std::string::npos) << removed->err;

    // ToOutput merges standard error into out after the echoed arguments, leaving err empty.
    auto const joined = platform::run_program(ECHO, { "x" }, { .errors = platform::Stream::ToOutput });
    ASSERT_TRUE(joined) << joined.error();
    EXPECT_TRUE(joined->out.starts_with("x\n")) << joined->out;
    EXPECT_NE(joined->out.find("QUILLON_ECHO="), std::string::npos) << joined->out;
    EXPECT_EQ(joined->err, "");

    // A limit of 1 keeps only the first byte of output, so "x\n" becomes "x". Null discards
    // standard error altogether.
    auto const quiet = platform::run_program(ECHO, { "x" }, { .errors = platform::Stream::Null, .limit = 1 });
    ASSERT_TRUE(quiet) << quiet.error();
    EXPECT_EQ(quiet->out, "x");
    EXPECT_EQ(quiet->err, "");
    fs::remove_all(scratch);
}

// command_output gives text only for a run that started and exited with 0 within its time limit.
// Every other outcome is an error text that names the program.
TEST(Programs, CommandOutputIsThereOnlyWhenTheProgramRanAndSucceededInTime)
{
    using namespace std::chrono_literals;
    std::string const echo = platform::utf8(ECHO);
    struct Case {
        char const* name;
        std::vector<std::string> words;
        std::size_t limit;
        std::chrono::milliseconds time_limit;
        char const* variable; // set to "1" for the run
        Result<std::string> expected;
    };
    // Worked: "its first bytes" has a limit of 3, which cuts "abcdef\n" to "abc". "no end" sets
    // QUILLON_ECHO_WAIT with a 300 ms limit, so the message reads "did not finish within 300 ms".
    Case const cases[] = {
        { "all of it", { echo, "rev parse", "" }, 100, 60s, nullptr, "rev parse\n\n" },
        { "its first bytes", { echo, "abcdef" }, 3, 60s, nullptr, "abc" },
        { "a failure", { echo, "x" }, 100, 60s, "QUILLON_ECHO_EXIT", fail(echo + " exited with code 1") },
        // Killed at the time limit, as a program waiting on a lock or a network would be.
        { "no end", { echo, "x" }, 100, 300ms, "QUILLON_ECHO_WAIT", fail(echo + " did not finish within 300 ms") },
        { "no such program",
          { "quillon-no-such-program" },
          100,
          60s,
          nullptr,
          fail("cannot start quillon-no-such-program: No such file or directory") },
        { "no program", {}, 100, 60s, nullptr, fail("no program to run") },
    };
    for (Case const& c : cases) {
        // Optional, so a variable is set only for cases naming one, and is restored when the
        // iteration ends, before the next case runs.
        std::optional<test::ScopedEnvironment> set;
        if (c.variable)
            set.emplace(std::initializer_list<platform::EnvironmentChanges::value_type> { { c.variable, "1" } });
        auto const output = platform::command_output(c.words, c.limit, c.time_limit);
        // Compares success against failure first, so a mismatch stops with whichever text came
        // back before a value or error is read from the wrong side.
        ASSERT_EQ(output.has_value(), c.expected.has_value()) << c.name << ": " << (output ? *output : output.error());
        if (output)
            EXPECT_EQ(*output, *c.expected) << c.name;
        else
            EXPECT_EQ(output.error(), c.expected.error()) << c.name;
    }
}

TEST(Programs, AProgramPastItsTimeLimitIsKilledAndWhatItWroteKept)
{
    test::ScopedEnvironment const waits { { "QUILLON_ECHO_WAIT", "1" } };
    // Long enough for Wine to start it and see its first words.
    auto const run = platform::run_program(ECHO, { "x" }, { .time_limit = std::chrono::seconds(2) });
    ASSERT_TRUE(run) << run.error();
    EXPECT_TRUE(run->timed_out);
    EXPECT_EQ(run->code, std::nullopt);
    EXPECT_EQ(run->out, "x\n");
    EXPECT_NE(run->err.find("QUILLON_ECHO="), std::string::npos) << run->err;
}

TEST(Programs, AProgramThatCannotStartIsNamedWithTheReason)
{
    // A temporary path with nothing made at it, so the start fails with the system's no-such-file
    // text.
    fs::path const missing = test::temp_path("quillon-no-such-program");
    auto const run = platform::run_program(missing, { "x" });
    ASSERT_FALSE(run);
    EXPECT_EQ(run.error(), "cannot start " + platform::utf8(missing) + ": No such file or directory");
}

TEST(Programs, ABareNameIsLookedForOnThePathOnly)
{
    // A file of that name in the current folder is not the program meant (Windows would look there first).
    fs::path const folder = test::temp_path("quillon-bare-name");
    fs::remove_all(folder);
    fs::create_directories(folder);
    // The copy keeps ECHO's extension, so on Windows it would be runnable by its bare name.
    fs::path const name = fs::path("quillon-bare-echo").replace_extension(ECHO.extension());
    fs::copy_file(ECHO, folder / name);
    fs::path const before = fs::current_path();
    // The current folder is restored before the assertion, so a failure does not leave the process
    // inside the temporary folder.
    fs::current_path(folder);
    auto const from_here = platform::run_program("quillon-bare-echo", { "x" });
    fs::current_path(before);
    ASSERT_FALSE(from_here);
    EXPECT_EQ(from_here.error(), "cannot start quillon-bare-echo: No such file or directory");

    char const* const separator = platform::system() == platform::System::Windows ? ";" : ":";
    {
        // The folder goes first on PATH so that it is searched before anything else. The previous
        // PATH is restored when this block ends, before the folder is removed.
        test::ScopedEnvironment const path {
            { "PATH", platform::utf8(folder) + separator + platform::environment_variable("PATH").value_or("") }
        };
        auto const on_path = platform::run_program("quillon-bare-echo", { "x" });
        ASSERT_TRUE(on_path) << on_path.error();
        EXPECT_EQ(on_path->code, 0);
    }
    fs::remove_all(folder);
}

TEST(Programs, AKilledProgramHasNoExitCode)
{
    test::ScopedEnvironment const waits { { "QUILLON_ECHO_WAIT", "1" } };
    auto process = platform::Process::start(ECHO, { "x" }, { .errors = platform::Stream::Null });
    ASSERT_TRUE(process) << process.error();
    EXPECT_GT(process->id(), 0);
    process->kill();
    // Its output ends with it, wherever the kill found it.
    process->read_to_end(100);
    // A killed process reports no exit code: nullopt, not a number.
    EXPECT_EQ(process->wait(), std::nullopt);
    // Dropped while it runs, it is ended and waited for, not left behind.
    auto running
        = platform::Process::start(ECHO, {}, { .output = platform::Stream::Null, .errors = platform::Stream::Null });
    ASSERT_TRUE(running) << running.error();
}

TEST(Programs, ErrorTextsAreUtf8WithoutTheSystemsFullStop)
{
    // A raw number is read in the host's own codes. On Windows 2 and 5 are paired with ENOENT and
    // EACCES by the ternaries below.
    auto const system = [](int code) { return std::error_code(code, std::system_category()); };
    bool const windows = platform::system() == platform::System::Windows;
    // The same words on both systems for what a player meets most.
    EXPECT_EQ(platform::error_text(std::make_error_code(std::errc::no_such_file_or_directory)),
              "No such file or directory");
    EXPECT_EQ(platform::error_text(system(windows ? 2 : ENOENT)), "No such file or directory");
    EXPECT_EQ(platform::error_text(system(windows ? 5 : EACCES)), "Permission denied");
    std::error_code error;
    // On a missing file, file_size with an error_code returns uintmax_t(-1) and sets the error,
    // whose text must match the generic one.
    EXPECT_EQ(fs::file_size(test::temp_path("quillon-missing"), error), std::uintmax_t(-1));
    EXPECT_EQ(platform::error_text(error), "No such file or directory");
    // The system's own words for the rest (codes outside the set above on Windows), and for a code it does not know.
    for (int code : { 1, 4, 6, 21, 50, 1450, 0x2000'0001 }) {
        std::string const text = platform::error_text(system(code));
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_TRUE(valid_utf8(text)) << code << ": " << text;
        EXPECT_FALSE(text.ends_with('.') || text.ends_with('\n') || text.ends_with(' ')) << code << ": " << text;
    }
}

TEST(Programs, ErrorTextsAreUtf8InAFrenchSession)
{
    // Wine takes the language of the system's texts from LC_ALL, and words these codes with letters beyond ASCII
    // in French ("Pas prêt", "Ressources système insuffisantes"); Windows itself keeps the user's language.
    for (char const* code : { "21", "1450", "4" }) {
        // The French locale is set only in the child's environment. QUILLON_ECHO_ERROR asks the
        // helper to report the error text for that code.
        auto const run = platform::run_program(
            ECHO, {},
            { .changes = { { "LC_ALL", "fr_FR.UTF-8" }, { "LANG", "fr_FR.UTF-8" }, { "QUILLON_ECHO_ERROR", code } } });
        ASSERT_TRUE(run) << run.error();
        auto const start = run->err.find("error=");
        ASSERT_NE(start, std::string::npos) << run->err;
        // Takes the text after "error=" (6 characters) up to the next newline. A CRLF ending would
        // leave a '\r', which the check below rejects.
        std::string const text = run->err.substr(start + 6, run->err.find('\n', start) - start - 6);
        EXPECT_FALSE(text.empty()) << code;
        EXPECT_TRUE(valid_utf8(text)) << code << ": " << testing::PrintToString(text);
        EXPECT_FALSE(text.ends_with('.') || text.ends_with('\r')) << code << ": " << text;
    }
}

} // namespace platform_program_cases
