// The window keeps its pace while a file it saves is held by another program: the loop hands the bytes to its
// writer and goes on ticking and presenting; the newest settings reach the file at exit, and a failure is said
// once, naming the file. The writer's file system here is a double whose writes wait for the test to open a gate.
#include "loop_driver.h"

#include <string>
#include <vector>

#include "files/writer.h"
#include "support/gated_files.h"

namespace {

using quillon::test::GatedFiles;

constexpr std::string_view HELD_OPEN
    = "The process cannot access the file because it is being used by another process.";

std::size_t count_of(std::string const& text, std::string const& piece)
{
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

TEST_F(Loop, ASettingsSaveHeldByAnotherProgramNeitherStopsTheWindowNorLosesTheNewestValue)
{
    GatedFiles held;
    held.hold(folder / "settings.ini");
    held.refuse(folder / "settings.ini", std::string(HELD_OPEN));
    files::Writer writer(held.perform());
    loop::Hooks hooks;
    hooks.writer = &writer;
    std::string const failure = "settings: could not save " + quillon::test::utf8(folder / "settings.ini")
        + ": The process cannot access the file because it is being used by another process.\n";
    uint64_t ticks_while_held = 0;
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            // A failed step still lets go of the file, so that a loop stuck in the write can end.
            struct LetGo {
                GatedFiles& held;
                ~LetGo() { held.open(); }
            } const let_go { held };
            tap(SDL_SCANCODE_F9); // 90: its write is held
            ASSERT_TRUE(held.wait_started(1));
            uint64_t const held_at = stream.ticks();
            // Two seconds of ticks, each presented, while the write still waits.
            ASSERT_TRUE(stream.wait_for_tick(held_at + 120));
            ticks_while_held = stream.ticks() - held_at;
            tap(SDL_SCANCODE_F9); // 80, queued behind the held write
            tap(SDL_SCANCODE_F9); // 70 replaces it
            stream.handled();
            EXPECT_EQ(held.started().size(), 1u) << "the first write is still held";
            held.open();
            ASSERT_TRUE(stream.wait_for_text(failure));
            tap(SDL_SCANCODE_F9); // 60 fails the same way: nothing new to say of the file, but 60 is not kept
            quit();
        },
        {}, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_GE(ticks_while_held, 120u);

    std::vector<std::string> volumes;
    for (auto const& bytes : held.started())
        for (char const* volume : { "volume = 90", "volume = 80", "volume = 70", "volume = 60" })
            if (bytes.find(volume) != std::string::npos)
                volumes.push_back(volume);
    EXPECT_EQ(volumes, (std::vector<std::string> { "volume = 90", "volume = 70", "volume = 60" }))
        << "80 was replaced while it waited; the last change was written before the run ended";
    EXPECT_EQ(count_of(outcome.errors, failure), 1u) << "said once, naming the file:\n" << outcome.errors;
    EXPECT_EQ(count_of(outcome.errors, "volume 90%\n"), 1u) << outcome.errors;
    EXPECT_EQ(
        count_of(outcome.errors,
                 "volume 60% (not saved: " + quillon::test::utf8(folder / "settings.ini") + " cannot be written)\n"),
        1u)
        << outcome.errors;
}

// A change is said not saved only when the write that carries it failed, not because the one before it did.
TEST_F(Loop, AChangeIsSaidNotSavedOnlyWhenItsOwnWriteFailed)
{
    GatedFiles files;
    fs::path const settings = folder / "settings.ini";
    files.refuse(settings, std::string(HELD_OPEN));
    files::Writer writer(files.perform());
    loop::Hooks hooks;
    hooks.writer = &writer;
    std::string const not_saved = " (not saved: " + quillon::test::utf8(settings) + " cannot be written)\n";
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            tap(SDL_SCANCODE_F9); // 90: refused
            ASSERT_TRUE(stream.wait_for_text("volume 90%" + not_saved));
            files.allow(settings);
            tap(SDL_SCANCODE_F9); // 80: written
            ASSERT_TRUE(files.wait_started(2));
            ASSERT_TRUE(stream.wait_for_text("volume 80%\n"));
            quit();
        },
        {}, hooks);
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_EQ(count_of(outcome.errors, "volume 90%" + not_saved), 1u) << outcome.errors;
    EXPECT_EQ(count_of(outcome.errors, "volume 80% (not saved"), 0u) << outcome.errors;
}

} // namespace
