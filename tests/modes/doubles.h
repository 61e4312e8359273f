/*
 * Declares doubles for driving the mode host in tests. FakeGame answers each RunningGame query
 * from a public field that tests set directly and records what it is told. ScriptedMode records
 * every call the host makes on it and answers update from a queue of callables, one per tick.
 * screen and game_mode build such a mode without or with a game, TempFolder gives a test its own
 * empty folder, and current_game returns a host's game as the double.
 */
#pragma once

// Scripted modes and a game double for driving the mode host in tests.

#include "modes/host.h"
#include "modes/mode.h"
#include "modes/running_game.h"

#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::modes::test {

// Everything the host and the screens reach of a game, as plain fields.
class FakeGame final : public RunningGame {
public:
    FakeGame();

    profile::Run& run() override { return run_record; }
    profile::Run const& run() const override { return run_record; }
    game_types::GameOptions options() const override { return game_options; }
    void set_options(game_types::GameOptions const& options) override { game_options = options; }
    stage::StageId stage() const override { return stage_id; }
    SharedRom const& rom() const override { return rom_image; }
    text::FontSet const& text_art() const override { return font; }
    std::uint32_t score() const override { return score_value; }
    std::uint32_t top_score() const override { return top_score_value; }
    std::uint16_t demo_counter() const override { return demo; }
    std::array<bool, 4> effects() const override { return effect_switches; }
    std::uint8_t current_music() const override { return music; }
    // Sets both fields, so current_music reflects the track at once while pending_music shows a
    // request was made until a test clears it.
    void play_music(std::uint8_t track) override
    {
        music = track;
        pending_music = track;
    }
    std::uint16_t shuriken_stock() const override { return stock; }
    std::uint16_t starting_shurikens() const override { return starting; }
    bool is_practice_attempt() const override { return practice_attempt; }
    // Only clears practice_valid; is_practice_attempt keeps answering practice_attempt.
    void invalidate_practice() override { practice_valid = false; }
    bool over_for_good() const override { return game_over; }
    // Appends each width to widths_given and returns whether it changed view_width.
    bool set_view_width(std::uint16_t width) override;
    devtools::SaveState capture_save(std::string_view name) const override;

    profile::Run run_record;
    game_types::GameOptions game_options;
    stage::StageId stage_id;
    SharedRom rom_image;
    text::FontSet font;
    std::uint32_t score_value = 0;
    std::uint32_t top_score_value = 10000;
    std::uint16_t demo = 0;
    // All four effects start on.
    std::array<bool, 4> effect_switches { true, true, true, true };
    std::uint8_t music = 0;
    // Empty until play_music is called.
    std::optional<std::uint8_t> pending_music;
    std::uint16_t stock = 0;
    std::uint16_t starting = 0;
    bool practice_attempt = false;
    bool practice_valid = true;
    bool game_over = false;
    // The width set_view_width compares against first.
    std::uint16_t view_width = 320;
    std::vector<std::uint16_t> widths_given;
};

// A mode that says what it was told and answers what its script says.
class ScriptedMode final : public Mode {
public:
    // A null game gives a mode whose game accessors return null.
    explicit ScriptedMode(std::string name, std::unique_ptr<FakeGame> game = nullptr);

    std::optional<Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return mode_name; }
    void menu_event(input::MenuEvent const& event) override;
    // Kept in call order, with the notice copied because a string_view may not outlive the call.
    void set_status(bool continue_available, std::string_view notice) override
    {
        statuses.emplace_back(continue_available, std::string(notice));
    }
    // Not reset when read, so every later call answers the same until a test changes it.
    bool wants_checkpoint() override { return checkpoint_wanted; }
    std::optional<game_types::GameOptions> options() const override { return mode_options; }
    void set_options(game_types::GameOptions const& options) override { mode_options = options; }
    void take_sound_commands(std::vector<std::uint8_t>& out) override;
    // Non-owning pointers into held_game, null for a mode built without a game.
    RunningGame const* game() const override { return held_game.get(); }
    RunningGame* game_mut() override { return held_game.get(); }

    std::string mode_name;
    std::unique_ptr<FakeGame> held_game;
    // One answer a tick, then none.
    std::deque<std::function<std::optional<Transition>()>> script;
    // Each update's held and pressed, in call order.
    std::vector<std::pair<std::uint16_t, std::uint16_t>> updates;
    std::vector<input::MenuEvent> events;
    std::vector<std::pair<bool, std::string>> statuses;
    // Handed out and emptied by take_sound_commands.
    std::vector<std::uint8_t> sounds;
    std::optional<game_types::GameOptions> mode_options;
    bool checkpoint_wanted = false;
    // Menu events throw once recorded.
    bool faulty_events = false;
    int draws = 0;
};

// A mode with no game.
std::unique_ptr<ScriptedMode> screen(std::string name);
// A mode that owns a fresh FakeGame.
std::unique_ptr<ScriptedMode> game_mode(std::string name = "Game");

// An empty folder of the test's own, removed afterwards.
class TempFolder : public testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Set in SetUp and removed with its contents in TearDown.
    std::filesystem::path folder;
};

// The host's game as the double it is, or null.
FakeGame* current_game(Modes& host);

} // namespace quillon::modes::test
