// The window loop's hold on the settings folder, and its end when something throws: a lock removed while the run
// holds it turns saving off before the next save, and an exception at the loop's edge still runs the exit saves.
#include "loop_driver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "desktop/window_loop.h"
#include "files/writer.h"
#include "platform/files.h"
#include "settings/folder_lock.h"

namespace {

std::size_t occurrences(std::string const& text, std::string const& piece)
{
    std::size_t count = 0;
    for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

Result<void> write_plain(fs::path const& path, std::span<uint8_t const> bytes)
{
    return platform::write_file(path, bytes, platform::Flush::Cached);
}

// A host that saves its profile through the writer it was given when a menu goes back, and keeps the failure as
// its notice, as the program's host does.
struct ProfileHost : RecordingHost {
    fs::path profile;
    files::Writer* writer = nullptr;
    std::string failure;
    void set_writer(files::Writer* given) override
    {
        RecordingHost::set_writer(given);
        writer = given;
    }
    void menu_event(loop::MenuEvent const& event) override
    {
        RecordingHost::menu_event(event);
        if (writer)
            writer->submit({ .path = profile, .bytes = { '{', '}' }, .write = write_plain, .failure = {} });
    }
    bool file_written(files::WriteOutcome const& outcome) override
    {
        if (outcome.path != profile)
            return false;
        failure = outcome.error.empty() ? "" : "PROFILE SAVE ERROR: " + outcome.error;
        return true;
    }
    std::string_view profile_notice() const override { return failure; }
};

// Slots that count when they are told to stay in memory; the count outlives the loop that owns them.
struct SlotTools : loop::Tools {
    std::shared_ptr<std::atomic<int>> kept_in_memory;
    explicit SlotTools(std::shared_ptr<std::atomic<int>> count)
        : kept_in_memory(std::move(count))
    {
    }
    std::string none;
    void enable_disk_saves(loop::PlayHost&, std::array<bool, 4>, std::optional<std::filesystem::path> const&) override
    {
    }
    uint64_t scale_ticks(uint64_t ticks) override { return ticks; }
    void before_tick(loop::PlayHost&) override { }
    void after_tick(loop::PlayHost&) override { }
    void save(loop::PlayHost&, uint64_t) override { }
    void load(loop::PlayHost&) override { }
    bool paused() const override { return false; }
    std::string const& status() const override { return none; }
    void watch_replays(loop::ReplayProgress) override { }
    void keep_slots_in_memory() override { ++*kept_in_memory; }
};

// A removed lock lets a second run lock the folder anew: from then on this one's saves would land on that run's.
// The window thread never looks at the lock itself (a share that stops answering would stop the window): the writer
// finds the loss at the next write, and the loop hears it from there.
TEST_F(Loop, ALockRemovedWhileHeldStopsEverySaveAndIsSaidOnce)
{
    auto lock = platform::FileLock::take(folder / "quillon.lock");
    ASSERT_TRUE(lock) << lock.error().message;
    ProfileHost host;
    host.mode = "Title";
    host.profile = folder / "profile.json";
    loop::Hooks hooks;
    hooks.play = &host;
    auto const kept_in_memory = std::make_shared<std::atomic<int>>(0);
    hooks.make_tools = [&](std::span<uint8_t const>) -> std::unique_ptr<loop::Tools> {
        return std::make_unique<SlotTools>(kept_in_memory);
    };
    loop::WindowConfig options;
    options.mode = loop::RunMode::Play;
    options.folder_lock = std::make_shared<platform::FileLock const>(std::move(*lock));
    std::string const notice = settings::lost_notice(*options.folder_lock);
    int kept_before_the_loss = -1;
    std::error_code refused;
    std::string idle;
    auto outcome = run_demo(
        [&](ErrorStream const& stream) {
            tap(SDL_SCANCODE_F9); // 90, saved
            ASSERT_TRUE(stream.handled());
            kept_before_the_loss = kept_in_memory->load();
            fs::remove(folder / "quillon.lock", refused);
            if (refused)
                return;
            // Idle: nothing is written, and the loop does not look.
            ASSERT_TRUE(stream.wait_for_tick(stream.ticks() + 30));
            ASSERT_TRUE(stream.handled());
            idle = stream.text();
            tap(SDL_SCANCODE_F9); // 80: not saved any more
            ASSERT_TRUE(stream.handled());
            tap(SDL_SCANCODE_F9); // 70, neither
            ASSERT_TRUE(stream.handled());
            tap(SDL_SCANCODE_ESCAPE); // the profile, refused
            ASSERT_TRUE(stream.handled());
            ASSERT_TRUE(stream.handled());
            quit();
        },
        options, hooks);
    if (refused)
        GTEST_SKIP() << "the system keeps a locked file from being removed: " << refused.message();
    ASSERT_TRUE(outcome.ticks.has_value()) << outcome.ticks.error();
    EXPECT_EQ(idle.find(notice), std::string::npos) << "found by the window thread: " << idle;
    EXPECT_EQ(occurrences(outcome.errors, notice + "\n"), 1u) << outcome.errors;
    EXPECT_EQ(kept_before_the_loss, 0);
    EXPECT_EQ(kept_in_memory->load(), 1) << "the slots are told once that they stay in memory";
    EXPECT_EQ(outcome.errors.find("could not save"), std::string::npos) << outcome.errors;
    auto saved = settings::Settings::load(folder / "settings.ini");
    ASSERT_TRUE(saved.has_value()) << saved.error();
    EXPECT_EQ(int(saved->settings.volume), 90) << "the save made while the lock was held, and none after";
    // Once the loop is gone the host saves through a writer that refuses, not on its own.
    EXPECT_EQ(host.writers, (std::vector<bool> { true, true }));
    // Nothing is retried in this run: the profile's toast says what is true.
    std::string const profile = "profile: PROFILE SAVE ERROR: " + settings::lost_reason(*options.folder_lock)
        + "; progress is kept in memory for this run only\n";
    EXPECT_EQ(occurrences(outcome.errors, profile), 1u) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("saving is retried"), std::string::npos) << outcome.errors;
    EXPECT_FALSE(fs::exists(folder / "profile.json"));

    // The host's and the tools' saves pass the writer, the program's own (made before the loop) too: it refuses
    // each once the lock is gone, on its own thread, and says so where a loop can read it.
    std::vector<uint8_t> const bytes { 'x' };
    auto write_profile = [&](files::Writer& writer) {
        writer.submit({ .path = folder / "profile.json", .bytes = bytes, .write = write_plain, .failure = {} });
        EXPECT_TRUE(writer.wait_idle(std::chrono::seconds(60)).empty());
        auto outcomes = writer.take_outcomes();
        return outcomes.size() == 1 ? outcomes[0].error : std::string("outcomes: ") + std::to_string(outcomes.size());
    };
    files::Writer programs;
    auto const lost = std::make_shared<std::atomic<bool>>(false);
    EXPECT_EQ(write_profile(desktop::keeping_folder(programs, options.folder_lock, lost)),
              settings::lost_reason(*options.folder_lock));
    EXPECT_TRUE(lost->load());
    EXPECT_FALSE(fs::exists(folder / "profile.json"));
    files::Writer unlocked;
    EXPECT_EQ(write_profile(desktop::keeping_folder(unlocked, nullptr, nullptr)), "")
        << "a run without a lock writes as before";
}

// What the loop throws or returns as an error ends the run with that error, after the exit saves: the last
// checkpoint, the settings and the writer's last writes.
struct ThrowingHost : RecordingHost {
    bool throws = true;
    mutable int asked = 0;
    std::optional<game_types::GameOptions> options() const override
    {
        if (++asked == 30 && throws)
            throw std::runtime_error("the game's options went missing");
        return current;
    }
};

// A sound engine whose 30th tick fails.
struct FailingSound final : loop::TickSound {
    bool fails = true;
    int rendered = 0;
    void stop_all() override { }
    Result<void> start_music(uint8_t) override { return {}; }
    Result<void> start_sfx(uint8_t) override { return {}; }
    void set_volume(double) override { }
    void queue_command(uint8_t) override { }
    Result<void> render(std::span<int16_t> samples) override
    {
        if (++rendered == 30 && fails)
            return fail("the sound engine stopped");
        std::ranges::fill(samples, int16_t { 0 });
        return {};
    }
    uint8_t take_status() override { return 0; }
    std::optional<uint8_t> current_music() const override { return std::nullopt; }
};

TEST_F(Loop, AnExceptionOrAnErrorInTheLoopEndsTheRunAfterItsExitSaves)
{
    struct Case {
        char const* ending;
        bool throws;
        std::string error;
    };
    for (Case const& ending : { Case { "a throw", true, "the window loop stopped: the game's options went missing" },
                                Case { "an error", false, "the sound engine stopped" } }) {
        SCOPED_TRACE(ending.ending);
        fs::remove(folder / "settings.ini");
        ThrowingHost host;
        host.throws = ending.throws;
        FailingSound sound;
        sound.fails = !ending.throws;
        game_types::GameOptions chosen;
        chosen.level = 2;
        host.current = chosen;
        loop::Hooks hooks;
        hooks.play = &host;
        loop::WindowConfig options;
        options.mode = loop::RunMode::Play;
        options.frames = 600;
        auto outcome = run_demo([](ErrorStream const&) {}, options, hooks, &sound);
        ASSERT_FALSE(outcome.ticks.has_value());
        EXPECT_EQ(outcome.ticks.error(), ending.error);
        EXPECT_EQ(host.checkpoints, 1) << "the exit's";
        EXPECT_EQ(host.writers, (std::vector<bool> { true, false })) << "the writer finished";
        auto saved = settings::Settings::load(folder / "settings.ini");
        ASSERT_TRUE(saved.has_value()) << saved.error();
        EXPECT_EQ(saved->settings.game.level, 2);
    }
}

} // namespace
