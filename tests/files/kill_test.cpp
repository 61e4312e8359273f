// Kills at random moments while the program writes every file it keeps for
// the player (settings, profile, saved run, slots): afterwards each file is
// whole, its old or its new version, and the next start leaves no temporary
// file behind. The kills follow the writer's own progress, read from a pipe,
// so the test holds on a slow or a loaded machine alike.

#include "devtools_replay/tools.h"
#include "devtools/save_file.h"
#include "fixture/default_fixture.h"
#include "modes/host.h"
#include "modes/saved_run.h"
#include "profile/store.h"
#include "settings/settings.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/system.h"

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

namespace quillon {
namespace {

namespace fs = std::filesystem;

// Each kill starts a writer program, which costs about a second under Wine: there fewer kills keep the test to
// about a minute on two cores. Either way the kills go on until one has come inside a write.
#ifdef _WIN32
constexpr int KILLS = 50;
#else
constexpr int KILLS = 200;
#endif
constexpr int MOST_KILLS = 400;

std::string contents(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Version v of the settings: a thousand entries, and v among them.
settings::Settings settings_version(std::uint64_t v)
{
    settings::Settings s;
    for (int n = 0; n < 1000; ++n)
        s.unknown.push_back({ "padding", "k" + std::to_string(n), std::string(40, 'x'), {} });
    s.unknown.push_back({ "kill", "version", std::to_string(v), {} });
    return s;
}

// Version v of a save: its tick and name say which.
devtools::SaveState save_version(std::uint64_t v)
{
    devtools::SaveState state;
    state.name = "version " + std::to_string(v);
    state.tick = v;
    state.stage = { 1, 1, 0 };
    state.history.emplace();
    state.history->actions.assign(20'000 + v, devtools::action::Input { 1, 0 });
    return state;
}

std::vector<profile::GhostFrame> ghost()
{
    std::vector<profile::GhostFrame> frames(5001);
    for (std::size_t i = 0; i < frames.size(); ++i)
        frames[i] = { 0, std::int32_t(i), 100, std::uint16_t(i % 200), i % 2 == 0, std::nullopt };
    return frames;
}

// The files the writer keeps in one folder.
struct KeptFiles {
    fs::path folder;

    fs::path settings_file() const { return folder / "settings.ini"; }
    fs::path profile_file() const { return folder / "profile.json"; }
    fs::path continue_file() const { return folder / "continue.qls"; }
    fs::path slot_file() const { return devtools_replay::slot_file(folder / "saves", 3); }
};

// Rewrites every file, one version after another, telling the test after each
// round. Started with "<first version> <ROM identity> <folder>".
void write_for_ever(std::string const& argument, test::ChildChannel& channel)
{
    std::istringstream words(argument);
    std::uint64_t from = 0;
    std::uint32_t identity = 0;
    std::string folder;
    words >> from >> identity;
    words.ignore(1);
    std::getline(words, folder);
    KeptFiles const files { test::path_of(folder) };
    auto store = profile::ProfileStore::load(files.profile_file());
    modes::SavedRun saved_run;
    saved_run.path = files.continue_file();
    for (std::uint64_t v = from;; ++v) {
        (void)settings_version(v).save(files.settings_file());
        store.next_run_id();
        store.save();
        modes::store_saved_run(saved_run, save_version(v), identity);
        (void)devtools::write_save(save_version(v), files.slot_file(), identity);
        if (!channel.send())
            return;
    }
}

test::ChildEntry const WRITER("killed writes: writer", write_for_ever);

class KilledWrites : public ::testing::Test, protected KeptFiles {
protected:
    void SetUp() override
    {
        folder = test::temp_path("quillon-kills");
        fs::remove_all(folder);
        fs::create_directories(folder / "saves");
    }
    void TearDown() override { fs::remove_all(folder); }

    std::vector<std::string> temporaries() const
    {
        std::vector<std::string> found;
        for (auto const& entry : fs::recursive_directory_iterator(folder))
            if (entry.path().filename().string().ends_with(".tmp"))
                found.push_back(entry.path().filename().string());
        return found;
    }
};

TEST_F(KilledWrites, LeaveWholeFilesAndNoTemporariesAfterTheNextStart)
{
    auto const rom = std::make_shared<rom::RomImage const>(fixture::default_fixture());
    std::uint32_t const identity = devtools::rom_identity(*rom);
    std::vector<profile::GhostFrame> const frames = ghost();
    {
        auto store = profile::ProfileStore::load(profile_file());
        profile::PracticeResult trial { frames, frames.size() - 1, profile::PracticeResult::TIME_TRIAL, true };
        ASSERT_TRUE(store.record_time_trial("1-1", trial));
    }
    devtools_replay::DevTools tools(*rom, {});

    std::mt19937 random(20261215);
    std::uint64_t settings_seen = 0, profile_seen = 0, continue_seen = 0, slot_seen = 0, next = 1;
    std::size_t cut_short = 0;
    for (int kill = 0; kill < KILLS || (cut_short == 0 && kill < MOST_KILLS); ++kill) {
        test::ChildProcess writer("killed writes: writer", fmt::format("{} {} {}", next, identity, test::utf8(folder)));
        ASSERT_TRUE(writer.started());
        // Some whole rounds, then a moment inside the next one.
        int const rounds = std::uniform_int_distribution<int>(0, 2)(random);
        for (int r = 0; r < rounds; ++r) {
            ASSERT_TRUE(writer.receive());
            ++next;
        }
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 3000)(random)));
        writer.kill();
        ASSERT_TRUE(writer.wait().killed);
        // Rounds it finished unseen count too: the next writer starts past them.
        while (writer.receive())
            ++next;
        SCOPED_TRACE("kill " + std::to_string(kill));
        cut_short += temporaries().size();

        if (fs::exists(settings_file())) {
            auto parsed = settings::parse_settings(contents(settings_file()));
            ASSERT_TRUE(parsed.warnings.empty());
            auto const& version = parsed.settings.unknown.back();
            ASSERT_EQ(version.section, "kill");
            std::uint64_t const v = std::stoull(version.value);
            EXPECT_EQ(parsed.settings, settings_version(v));
            EXPECT_GE(v, settings_seen);
            settings_seen = v;
        }
        auto data = profile::read_profile(contents(profile_file()));
        ASSERT_TRUE(data) << data.error();
        EXPECT_EQ(data->time_trials.at("1-1").frames, frames);
        EXPECT_GE(data->next_run, profile_seen);
        profile_seen = data->next_run;
        for (auto [path, seen] :
             { std::pair { continue_file(), &continue_seen }, std::pair { slot_file(), &slot_seen } }) {
            auto read = devtools::read_save(path, identity);
            ASSERT_TRUE(read) << path << ": " << read.error();
            if (!*read)
                continue;
            EXPECT_EQ(**read, save_version((*read)->tick)) << path;
            EXPECT_GE((*read)->tick, *seen) << path;
            *seen = (*read)->tick;
        }

        // The next start, as the desktop makes it.
        ASSERT_TRUE(settings::Settings::load(settings_file()));
        {
            modes::Modes host(nullptr);
            tools.enable_disk_saves(host, { true, true, true, true }, folder / "saves");
            EXPECT_EQ(tools.status(), "");
            host.enable_progress(continue_file(), *rom);
            EXPECT_EQ(host.profile().notice(), "");
            EXPECT_EQ(host.saved_run().notice, "");
        }
        EXPECT_EQ(temporaries(), std::vector<std::string> {});
    }
    // Some kills came in the middle of a write, or nothing was tested.
    EXPECT_GT(cut_short, 0u);
}

} // namespace
} // namespace quillon
