/*
 * Implements the doubles declared in doubles.h. FakeGame starts with an empty shared ROM image and
 * fully lit glyphs, records each view width it is given and captures saves holding only name and
 * stage. ScriptedMode logs each update and answers with the next scripted callable, records menu
 * events before optionally throwing, counts draws and hands over queued sound commands once.
 * TempFolder gives each test an empty directory, and current_game recovers the FakeGame behind a
 * host.
 */
#include "doubles.h"

#include "render/frame.h"

#include <fmt/format.h>

#include <stdexcept>

#include "support/system.h"

namespace quillon::modes::test {

FakeGame::FakeGame()
    : rom_image(std::make_shared<rom::RomImage const>())
{
    // Glyphs that light every pixel show where the toast text goes.
    for (auto& glyph : font.glyphs) {
        glyph.present = true;
        glyph.rows.fill(0xFF);
    }
}

bool FakeGame::set_view_width(std::uint16_t width)
{
    widths_given.push_back(width);
    // Compared before the store, so the result tells whether the width differed from the previous
    // one.
    bool const changed = width != view_width;
    view_width = width;
    return changed;
}

devtools::SaveState FakeGame::capture_save(std::string_view name) const
{
    devtools::SaveState state;
    state.name = std::string(name);
    state.stage = stage_id;
    state.history = devtools::SaveHistory {};
    return state;
}

ScriptedMode::ScriptedMode(std::string name, std::unique_ptr<FakeGame> game)
    : mode_name(std::move(name))
    , held_game(std::move(game))
{
}

std::optional<Transition> ScriptedMode::update(std::uint16_t held, std::uint16_t pressed)
{
    updates.emplace_back(held, pressed);
    // An empty script answers no transition.
    if (script.empty())
        return std::nullopt;
    // The entry is moved out and popped before it is called, so each answer is used exactly once.
    auto next = std::move(script.front());
    script.pop_front();
    return next();
}

void ScriptedMode::menu_event(input::MenuEvent const& event)
{
    // Recorded before a possible throw, so tests see the event that faulted.
    events.push_back(event);
    if (faulty_events)
        throw std::runtime_error("a fault in a menu event");
}

void ScriptedMode::draw(render::Frame&) { ++draws; }

void ScriptedMode::take_sound_commands(std::vector<std::uint8_t>& out)
{
    out.insert(out.end(), sounds.begin(), sounds.end());
    // Cleared after copying, so each command is handed out once.
    sounds.clear();
}

std::unique_ptr<ScriptedMode> screen(std::string name) { return std::make_unique<ScriptedMode>(std::move(name)); }

std::unique_ptr<ScriptedMode> game_mode(std::string name)
{
    return std::make_unique<ScriptedMode>(std::move(name), std::make_unique<FakeGame>());
}

void TempFolder::SetUp()
{
    // The process id and test name keep parallel processes and separate tests out of each other's
    // folders.
    folder = std::filesystem::temp_directory_path()
        / fmt::format("quillon-modes-{}-{}", quillon::test::process_id(),
                      testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears anything left over from an earlier run under the same name.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
}

void TempFolder::TearDown() { std::filesystem::remove_all(folder); }

// host.game() gives a const pointer; the const_cast lets tests edit the double's fields, and
// dynamic_cast yields null when there is no game or it is not a FakeGame.
FakeGame* current_game(Modes& host) { return dynamic_cast<FakeGame*>(const_cast<RunningGame*>(host.game())); }

} // namespace quillon::modes::test
