/*
 * A pause overlay that holds the running game mode and draws a text panel over it. The constructor
 * copies the panel's characters from a ROM text block, writes in the top score, and reads the
 * ninjutsu names. update then drives a state machine: the panel rolls down, settles, and shows a
 * menu where directions choose the ninjutsu, Start rolls the panel back up and returns the held
 * game with Replace, and B opens a quit prompt that fades out and replaces the game with the
 * title. menu_event turns pointer input into button bits in m_pointer_buttons, which the next
 * update merges with the pad and clears.
 */
#include "pause/pause.h"

#include "game/screens.h"
#include "input/input.h"
#include "render/frame.h"
#include "rom/reader.h"
#include "text/front_text.h"

#include <algorithm>

namespace quillon::pause {

using input::Button;
using input::button_bit;

namespace {

bool pressed_button(std::uint16_t pressed, Button button) { return (pressed & button_bit(button)) != 0; }

} // namespace

Pause::Pause(modes::ModePtr held, Scenes scenes)
    : HeldScreen(std::move(held))
    , m_scenes(std::move(scenes))
{
    game::Game* game = held_game();
    if (!game)
        return;
    rom::RomBytes const rom = game->rom_bytes();
    auto block = text::read_text_block(rom, PAUSE_TEXT);
    // A block too small for the nine panel rows and the score resumes at once rather than write past it.
    if (!block || block->height < PANEL_ROWS || block->width < PANEL_MIN_WIDTH)
        return;
    m_width = block->width;
    // The video address plus 0x5000 is truncated to 16 bits and divided by 128 bytes per row. For
    // example, a sum of 0x0C80 gives row 25.
    m_row = static_cast<std::uint16_t>(block->video_address + 0x5000u) / 128u;
    // Only the panel's rows are kept, even when the block is taller.
    m_text.assign(block->characters.begin(), block->characters.begin() + std::ptrdiff_t(PANEL_ROWS * m_width));
    // The top score goes to row 3, column 19, as 8 fixed digits.
    text::write_chars(m_text, 3 * std::size_t(m_width) + 19, text::fixed_digits(game->session().top_score, 8));
    for (std::size_t i = 0; i < NINJUTSU_COUNT; ++i) {
        std::uint64_t const at = NINJUTSU_NAMES + NINJUTSU_NAME_LENGTH * i;
        // Names are read until one would run past the ROM. A choice with no name keeps the panel's
        // own text in draw_panel.
        if (!rom::has_bytes(rom, at, NINJUTSU_NAME_LENGTH))
            break;
        m_names.emplace_back(rom.begin() + std::ptrdiff_t(at), rom.begin() + std::ptrdiff_t(at + NINJUTSU_NAME_LENGTH));
    }
    queue_rom_byte(OPEN_SOUND);
    m_state = PauseState::RollingDown;
}

modes::ModePtr Pause::from_game(modes::ModePtr held, Scenes scenes)
{
    return std::make_unique<Pause>(std::move(held), std::move(scenes));
}

game::Game* Pause::held_game() { return game::game_of(m_held.get()); }

std::optional<modes::Transition> Pause::update(std::uint16_t, std::uint16_t pressed)
{
    // Pointer buttons act on exactly one update. The held mask is unused.
    std::uint16_t const buttons = pressed | m_pointer_buttons;
    m_pointer_buttons = 0;
    game::Game* game = held_game();
    // The stage's palette and tile effects run on while the game stands still.
    if (game)
        game->step_paused_scene();
    switch (m_state) {
    case PauseState::RollingDown:
        // Counts up by one per update. The update after it reaches ROLL_ROWS switches to Settling.
        if (m_counter + 1 > ROLL_ROWS) {
            m_state = PauseState::Settling;
            m_counter = ROLL_ROWS;
        } else {
            ++m_counter;
        }
        break;
    case PauseState::Settling:
        // The decrement still happens on the update that switches, so a counter of 1 reaches Menu
        // at 0.
        if (m_counter < 2)
            m_state = PauseState::Menu;
        m_counter = static_cast<std::uint8_t>(m_counter - 1);
        break;
    case PauseState::Menu:
        // Start wins over B, and B wins over directions.
        if (pressed_button(buttons, Button::Start)) {
            m_state = PauseState::RollingUp;
            m_counter = ROLL_ROWS;
        } else if (pressed_button(buttons, Button::B)) {
            m_state = PauseState::QuitPrompt;
        } else {
            step_choice(buttons);
        }
        break;
    case PauseState::QuitPrompt:
        if (pressed_button(buttons, Button::C)) {
            m_state = PauseState::Quitting;
            m_counter = 0;
        } else if (pressed_button(buttons, Button::B) || pressed_button(buttons, Button::Start)) {
            m_state = PauseState::Menu;
        }
        break;
    case PauseState::Quitting:
        // The counter drives draw's fade-out. Once it reaches QUIT_FADE, quit runs.
        if (m_counter < QUIT_FADE) {
            ++m_counter;
            break;
        }
        return quit();
    case PauseState::RollingUp:
        if (m_counter > 0) {
            --m_counter;
            break;
        }
        // m_held is moved into the transition, handing the game back.
        queue_rom_byte(RESUME_SOUND);
        return modes::Transition { modes::transition::Replace { std::move(m_held) } };
    }
    return std::nullopt;
}

void Pause::step_choice(std::uint16_t buttons)
{
    game::Game* game = held_game();
    if (!game)
        return;
    // Vertical input comes first, and up with down cancels out before left and right are checked.
    int delta = int(pressed_button(buttons, Button::Down)) - int(pressed_button(buttons, Button::Up));
    if (delta == 0)
        delta = int(pressed_button(buttons, Button::Right)) - int(pressed_button(buttons, Button::Left));
    if (delta == 0)
        return;
    std::uint8_t const choice = game->combat().weapons().ninjutsu_byte;
    // Adding NINJUTSU_COUNT keeps the sum from going negative. Choice 0 with delta -1 gives
    // NINJUTSU_COUNT - 1.
    game->choose_ninjutsu(static_cast<std::uint8_t>((choice + NINJUTSU_COUNT + delta) % NINJUTSU_COUNT));
    game->event_sound(NINJUTSU_SOUND_EVENT);
}

// The stop-all byte goes out first; then the title with its menu, over a context made from the game.
std::optional<modes::Transition> Pause::quit()
{
    m_sounds.push_back(STOP_ALL_SOUND);
    // A practice attempt leaves through its own quit path instead of the title.
    if (modes::RunningGame* attempt = game_mut(); attempt && attempt->is_practice_attempt())
        return attempt->quit_practice();
    modes::RunningGame const* running = game();
    if (!running || !m_scenes || !m_scenes->title_with_menu)
        return std::nullopt;
    auto title = m_scenes->title_with_menu(modes::SceneContext::from_game(*running));
    if (!title)
        return std::nullopt;
    return modes::Transition { modes::transition::Replace { std::move(title) } };
}

// The game is drawn first, and the panel only when its text and the font are present. The quit
// fade darkens both.
void Pause::draw(render::Frame& frame)
{
    game::Game const* game = game::game_of(static_cast<modes::Mode const*>(m_held.get()));
    if (!game)
        return;
    game->draw(frame);
    if (m_text.empty() || !game->text_art())
        return;
    draw_panel(frame, *game);
    if (m_state == PauseState::Quitting)
        frame.fade(render::Fade::out(m_counter));
}

void Pause::draw_panel(render::Frame& frame, game::Game const& game) const
{
    text::FontSet const& font = *game.text_art();
    text::GlyphStyle const style { font.colours[0], 1, font.colours[1] };
    // A copy, so the chosen name is written in without changing m_text. The name goes at row 7,
    // column 1.
    std::vector<std::uint8_t> shown = m_text;
    std::uint8_t const choice = game.combat().weapons().ninjutsu_byte;
    if (choice < m_names.size())
        text::write_chars(shown, 7 * std::size_t(m_width) + 1, m_names[choice]);

    bool const rolling = m_state == PauseState::RollingDown || m_state == PauseState::RollingUp;
    // While rolling, only the counter's number of rows is shown. They are taken from the bottom of
    // the panel and drawn from its top, so the panel slides down. With 9 panel rows and counter 3,
    // rows 6..8 fill the top three lines.
    std::uint32_t const rows = rolling && m_counter <= PANEL_ROWS ? m_counter : PANEL_ROWS;
    std::size_t const first = std::size_t(PANEL_ROWS - rows) * m_width;
    std::int64_t const top = 8 * std::int64_t(m_row) + 1;
    for (std::size_t k = 0; first + k < shown.size(); ++k) {
        std::int64_t const x = 8 * std::int64_t(k % m_width);
        std::int64_t const y = top + 8 * std::int64_t(k / m_width);
        text::draw_glyph(font, frame, text::window_glyph(font, shown[first + k]), int32_t(x), int32_t(y), style);
    }

    std::string_view line;
    // Outside Menu and QuitPrompt the line is empty and nothing is drawn.
    if (m_state == PauseState::Menu)
        line = QUIT_LINE;
    else if (m_state == PauseState::QuitPrompt)
        line = QUIT_PROMPT;
    // Centred on a width of 320. For example, 10 characters give x (320 - 80) / 2 = 120, and y is
    // 80 pixels below the panel top.
    std::int32_t const x0 = (320 - 8 * std::int32_t(line.size())) / 2;
    std::int32_t const y0 = int32_t(top) + 80;
    for (std::size_t i = 0; i < line.size(); ++i) {
        auto const c = static_cast<std::uint8_t>(line[i]);
        // Bytes from 0x80 up draw glyph 0.
        std::uint32_t const code = c >= 0x80 ? 0 : font.font_map[c];
        text::draw_glyph(font, frame, code, x0 + 8 * std::int32_t(i), y0, style);
    }
}

void Pause::menu_event(input::MenuEvent const& event)
{
    bool const back = std::holds_alternative<input::MenuBack>(event);
    auto const* click = std::get_if<input::MenuClick>(&event);
    std::int64_t const top = 8 * std::int64_t(m_row);
    // In the prompt, Back cancels. A click left of x 180 confirms with C, and elsewhere it cancels
    // with B.
    if (m_state == PauseState::QuitPrompt) {
        if (back)
            m_pointer_buttons |= button_bit(Button::B);
        else if (click && click->x >= 16 && click->x <= 303)
            m_pointer_buttons |= button_bit(click->x < 180 ? Button::C : Button::B);
        return;
    }
    if (m_state != PauseState::Menu)
        return;
    if (back) {
        m_pointer_buttons |= button_bit(Button::Start);
        return;
    }
    if (!click || click->x < 16 || click->x > 303)
        return;
    std::int64_t const y = click->y;
    // On the ninjutsu line, a left click on the right half steps right, and any other click steps
    // left. The line below opens the quit prompt, and the panel's upper part resumes.
    if (y >= top + 57 && y <= top + 64)
        m_pointer_buttons |= button_bit(click->x >= 160 && !click->alternate ? Button::Right : Button::Left);
    else if (y >= top + 81 && y <= top + 88)
        m_pointer_buttons |= button_bit(Button::B);
    else if (y >= top && y <= top + 56)
        m_pointer_buttons |= button_bit(Button::Start);
}

void add_pause(game::GameScreens& screens, std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // A weak reference, as with the options builder. If the builders are gone, quit returns
    // nothing.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    screens.pause = [self](modes::ModePtr held) { return Pause::from_game(std::move(held), self.lock()); };
}

} // namespace quillon::pause
