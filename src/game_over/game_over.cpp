/*
 * Runs the game-over screen as a state machine around a held game mode. The constructor reads the
 * four texts and picks the start state: the CONTINUE/END choice when continues remain, otherwise
 * the GAME OVER title alone. Each update advances the fade, then moves through choice, countdown,
 * fade-out and title states; leave and end turn the pending outcome into a mode transition.
 * Pointer and back events from menu_event are stored in m_pointer_buttons and merged into the next
 * update as a Start press. draw works from the same state and applies the fade last, so every
 * element fades together.
 */
#include "game_over/game_over.h"

#include "game/mode.h"
#include "game/screens.h"
#include "input/input.h"
#include "render/frame.h"
#include "rom/reader.h"
#include "round_screens/round_screen.h"
#include "text/front_text.h"

#include <algorithm>

namespace quillon::game_over {

using input::Button;
using input::button_bit;

namespace {

// Grey is also used for the countdown digit's unlit pixels, so its box blends into the background.
constexpr render::Color GREY { 36, 36, 36 };
constexpr render::Color BLACK { 0, 0, 0 };
constexpr render::Color WHITE { 255, 255, 255 };
constexpr render::Color TITLE_COLOUR { 255, 182, 36 };
// Any of these skips the GAME OVER title early.
constexpr std::uint16_t SKIP_BUTTONS
    = button_bit(Button::C) | button_bit(Button::B) | button_bit(Button::Start) | button_bit(Button::A);
constexpr std::uint16_t UP_DOWN = button_bit(Button::Up) | button_bit(Button::Down);
// The GAME OVER title alone sits 64 pixels lower than above the choice.
constexpr std::int32_t TITLE_ALONE_DROP = 64;
constexpr std::int32_t DIGIT_X = 280, DIGIT_Y = 200;

// Views the bytes without copying, so the view is only valid while the vector it points into
// lives.
std::string_view as_text(std::vector<std::uint8_t> const& bytes)
{
    return { reinterpret_cast<char const*>(bytes.data()), bytes.size() };
}

} // namespace

std::optional<Texts> read_texts(rom::RomBytes rom)
{
    auto title = text::read_text_block(rom, TITLE_TEXT);
    auto scores = text::read_text_block(rom, SCORES_TEXT);
    auto choice = text::read_text_block(rom, CHOICE_TEXT);
    auto countdown = text::read_text_block(rom, COUNTDOWN_TEXT);
    if (!title || !scores || !choice || !countdown)
        return std::nullopt;
    // draw_choice writes column 12 of row 1 and column 1 of rows 1 and 3. A block narrower than 13
    // or shorter than 4 is rejected so those writes stay inside it.
    if (choice->width < 13 || choice->height < 4)
        return std::nullopt;
    // The choice text is stored one code up from the font's above $61.
    for (auto& c : choice->characters)
        if (c >= 0x62)
            --c;
    return Texts { std::move(*title), std::move(*scores), std::move(*choice), std::move(*countdown) };
}

RollingDigit rolling_digit(std::uint16_t timer)
{
    std::uint32_t const spans = timer / BEEP_INTERVAL;
    // With BEEP_INTERVAL 68: timer 150 gives spans 2 and within 14, so digit 7 with slide 0. Timer
    // 130 gives spans 1 and within 62, so digit 8 with slide 3. The slide peaks at 8 when within
    // is 67.
    std::int32_t const within = std::int32_t(timer - BEEP_INTERVAL * spans);
    return { static_cast<std::uint8_t>(spans > 9 ? 0 : 9 - spans), std::max(within - 59, 0) };
}

GameOver::GameOver(modes::ModePtr held, Scenes scenes)
    : HeldScreen(std::move(held))
    , m_scenes(std::move(scenes))
{
    game::Game const* game = held_game();
    // The screen starts in TitleFadingIn from the member default. Without a game or with no
    // continues left it shows only the GAME OVER title; without texts it still runs but draws only
    // grey.
    if (game)
        m_texts = read_texts(game->rom_bytes());
    if (game && game->session().continues_left > 0)
        m_state = GameOverState::ChoiceFadingIn;
}

modes::ModePtr GameOver::from_game(modes::ModePtr held, Scenes scenes)
{
    return std::make_unique<GameOver>(std::move(held), std::move(scenes));
}

// Null when the held mode is not a game.
game::Game* GameOver::held_game() { return game::game_of(m_held.get()); }

void GameOver::fade_out_to(Pending pending)
{
    m_fade = render::Fade::out(0);
    m_state = GameOverState::FadingOut;
    // leave reads this outcome once the fade-out finishes.
    m_pending = pending;
    // END and the countdown's end finish the game for good: the host then drops the saved run.
    if (pending != Pending::Continue)
        if (game::Game* game = held_game())
            game->forgo_continues();
}

// Start confirms the row under the cursor; CONTINUE is paid for here, before the fade.
void GameOver::choose(std::uint16_t)
{
    // Cursor 1 is the END row (text row 3) and cursor 0 is CONTINUE (text row 1).
    if (m_cursor == 1) {
        fade_out_to(Pending::End);
        return;
    }
    if (game::Game* game = held_game())
        game->use_continue();
    fade_out_to(Pending::Continue);
}

std::optional<modes::Transition> GameOver::update(std::uint16_t held, std::uint16_t pressed)
{
    pressed |= m_pointer_buttons;
    // Pointer presses count for exactly one update, then are cleared.
    m_pointer_buttons = 0;
    bool const any_input = (held | pressed) != 0;
    // The fade advances before the state checks, so finished() below reflects this tick.
    m_fade = m_fade.advance();
    switch (m_state) {
    case GameOverState::ChoiceFadingIn:
        if (m_fade.finished()) {
            // Sound rows are 16 bytes apart in the table starting at SOUND_ROWS.
            queue_rom_byte(SOUND_ROWS + 16u * CHOICE_SOUND_ROW);
            m_state = GameOverState::Choice;
            m_timer = CHOICE_TICKS;
        }
        break;
    case GameOverState::Choice:
        // Up or down toggles between the two rows.
        if (pressed & UP_DOWN)
            m_cursor ^= 1;
        if (pressed & button_bit(Button::Start)) {
            choose(pressed);
        } else if (any_input) {
            m_timer = CHOICE_TICKS;
        } else if (m_timer < 2) {
            queue_rom_byte(BEEP_SOUND);
            m_state = GameOverState::Countdown;
            m_timer = 0;
        } else {
            --m_timer;
        }
        break;
    case GameOverState::Countdown:
        // Input during the countdown returns to the choice and restarts the wait; a Start press
        // here does not confirm, it only returns.
        if (any_input) {
            if (pressed & UP_DOWN)
                m_cursor ^= 1;
            m_state = GameOverState::Choice;
            m_timer = CHOICE_TICKS;
        } else if (m_timer < COUNTDOWN_END) {
            ++m_timer;
            // Beeps fall at 68, 136, ... up to 612, which is nine beeps; with the one on entry
            // that makes ten.
            if (m_timer % BEEP_INTERVAL == 0 && m_timer <= LAST_BEEP)
                queue_rom_byte(BEEP_SOUND);
        } else {
            // Reached once the timer gets to 672. The state changes to FadingOut, so this runs
            // only once.
            fade_out_to(Pending::Timeout);
        }
        break;
    case GameOverState::FadingOut:
        if (m_fade.finished())
            return leave();
        break;
    case GameOverState::TitleFadingIn:
        if (m_fade.finished()) {
            queue_rom_byte(SOUND_ROWS + 16u * GAME_OVER_SOUND_ROW);
            m_state = GameOverState::Title;
            m_timer = TITLE_TICKS;
        }
        break;
    case GameOverState::Title:
        if ((pressed & SKIP_BUTTONS) || m_timer < 2) {
            m_state = GameOverState::TitleFadingOut;
            m_fade = render::Fade::out(0);
        } else {
            --m_timer;
        }
        break;
    case GameOverState::TitleFadingOut:
        if (m_fade.finished())
            return end();
        break;
    }
    return std::nullopt;
}

std::optional<modes::Transition> GameOver::leave()
{
    // A timeout does not leave at once; it goes on to the GAME OVER title, and end runs after the
    // title fades out.
    if (m_pending == Pending::Timeout) {
        m_state = GameOverState::TitleFadingIn;
        m_fade = render::Fade::in(0);
        return std::nullopt;
    }
    if (m_pending == Pending::End)
        return end();
    game::Game const* game = held_game();
    // When the game cannot give a continued game, the screen falls back to the start-up logo.
    auto next = game ? game->continue_game() : fail("no game");
    if (!next)
        return end();
    auto mode = std::make_unique<game::GameMode>(std::move(*next));
    return modes::Transition { modes::transition::Replace {
        round_screens::RoundScreen::around_game(std::move(mode), m_scenes) } };
}

// Back to the attract loop at the start-up logo.
std::optional<modes::Transition> GameOver::end()
{
    modes::RunningGame const* running = game();
    // Returns no transition, so the screen stays, when there is no running game or the scene
    // builders are gone.
    if (!running || !m_scenes)
        return std::nullopt;
    return modes::make_scene(*m_scenes, modes::SceneContext::from_game(*running),
                             static_cast<std::uint8_t>(modes::SceneRequest::StartupLogo));
}

void GameOver::draw(render::Frame& frame)
{
    frame.clear(GREY);
    // The cast selects the const overload of game_of.
    game::Game const* game = game::game_of(static_cast<modes::Mode const*>(m_held.get()));
    if (!game || !m_texts || !game->text_art())
        return;
    text::FontSet const& font = *game->text_art();
    text::TextBlock const& title = m_texts->title;
    std::int32_t const title_y = round_screens::text_origin(title.video_address).second;
    // The screen is 320 pixels wide, and each character is 16 pixels at scale 2; a 9-wide title
    // gives (320 - 144) / 2 = 88.
    std::int32_t const centred = (320 - 16 * std::int32_t(title.width)) / 2;
    // States 0..3 (choice through fade-out) draw the title with the choice; the title states 4..6
    // draw it alone, lower.
    if (m_state <= GameOverState::FadingOut) {
        // The black shadow copy, 4 left and 4 down, is drawn first so the coloured text covers it.
        text::draw_text(frame, font, as_text(title.characters), centred - 4, title_y + 4, title.width,
                        { std::nullopt, 2, BLACK });
        text::draw_text(frame, font, as_text(title.characters), centred, title_y, title.width,
                        { std::nullopt, 2, TITLE_COLOUR });
        draw_choice(frame, *game);
        if (m_state == GameOverState::Countdown) {
            text::TextBlock const& label = m_texts->countdown;
            auto const [x, y] = round_screens::text_origin(label.video_address);
            text::draw_text(frame, font, as_text(label.characters), x, y, label.width, { std::nullopt, 1, WHITE });
            draw_countdown(frame, font);
        }
    } else {
        text::draw_text(frame, font, as_text(title.characters), centred, title_y + TITLE_ALONE_DROP, title.width,
                        { std::nullopt, 2, TITLE_COLOUR });
    }
    frame.fade(m_fade);
}

void GameOver::draw_choice(render::Frame& frame, game::Game const& game) const
{
    text::FontSet const& font = *game.text_art();
    text::TextBlock const& scores = m_texts->scores;
    // The copy lets digits be written without changing the stored text. Eight digits at column 10
    // need 18 characters in the row, so each score is written only when the block is long enough.
    std::vector<std::uint8_t> score_text = scores.characters;
    std::size_t const width = scores.width;
    if (18 <= score_text.size())
        text::write_chars(score_text, 10, text::fixed_digits(game.best_score(), 8));
    if (2 * width + 18 <= score_text.size())
        text::write_chars(score_text, 2 * width + 10, text::fixed_digits(game.score(), 8));
    auto const [sx, sy] = round_screens::text_origin(scores.video_address);
    text::draw_text(frame, font, as_text(score_text), sx - 4, sy + 4, scores.width, { std::nullopt, 1, BLACK });
    text::draw_text(frame, font, as_text(score_text), sx, sy, scores.width, { std::nullopt, 1, WHITE });

    text::TextBlock const& choice = m_texts->choice;
    std::vector<std::uint8_t> rows = choice.characters;
    std::size_t const cw = choice.width;
    // The continue count shows as a single digit at row 1, column 12, capped at 9.
    rows[cw + 12] = static_cast<std::uint8_t>('0' + std::min<std::uint8_t>(game.session().continues_left, 9));
    // Both cursor cells are blanked before '>' is placed on row 1 or 3 from the cursor.
    rows[cw + 1] = ' ';
    rows[3 * cw + 1] = ' ';
    rows[(1 + 2 * std::size_t(m_cursor)) * cw + 1] = '>';
    auto const [cx, cy] = round_screens::text_origin(choice.video_address);
    for (auto const& [dx, dy, colour] : { std::tuple { -4, 4, BLACK }, std::tuple { 0, 0, WHITE } }) {
        for (std::size_t k = 0; k < rows.size(); ++k) {
            // Each cell is 8 pixels: k % cw gives the column and k / cw the row. The shadow pass
            // runs before the white pass.
            std::int64_t const x = cx + dx + 8 * std::int64_t(k % cw);
            std::int64_t const y = cy + dy + 8 * std::int64_t(k / cw);
            // Stops a pass once y no longer fits in 32 bits.
            if (y > 0x7FFFFFFF)
                break;
            text::draw_glyph(font, frame, text::window_glyph(font, rows[k]), std::int32_t(x), std::int32_t(y),
                             { std::nullopt, 1, colour });
        }
    }
}

// The digit slides up out of a fixed 8 x 8 box during the last 8 ticks of each span.
void GameOver::draw_countdown(render::Frame& frame, text::FontSet const& font) const
{
    RollingDigit const shown = rolling_digit(m_timer);
    // The digit sliding in from below is one lower; at 0 it stays 0.
    std::uint8_t const next = shown.digit == 0 ? 0 : shown.digit - 1;
    auto rows_of = [&](std::uint8_t digit) {
        std::uint32_t const index = font.font_map['0' + digit] & text::GLYPH_INDEX_MASK;
        // An index out of range or a missing glyph draws blank rows.
        return index < text::GLYPH_COUNT && font.glyphs[index].present ? font.glyphs[index].rows
                                                                       : std::array<std::uint8_t, 8> {};
    };
    auto const upper = rows_of(shown.digit);
    auto const lower = rows_of(next);
    for (std::int32_t dy = 0; dy < 8; ++dy) {
        std::int32_t const row = dy + shown.slide;
        // With slide 3, box rows 0..4 show upper rows 3..7 and box rows 5..7 show lower rows 0..2.
        std::uint8_t const bits = row < 8 ? upper[row] : (shown.slide > 0 ? lower[row - 8] : 0);
        for (std::int32_t dx = 0; dx < 8; ++dx) {
            // Bit 7 is the leftmost pixel of a row.
            bool const lit = (bits >> (7 - dx)) & 1;
            frame.pixel(DIGIT_X + dx, DIGIT_Y + dy, lit ? WHITE : GREY);
        }
    }
}

void GameOver::menu_event(input::MenuEvent const& event)
{
    if (m_state != GameOverState::Choice && m_state != GameOverState::Countdown)
        return;
    // Back selects END and queues a Start press; it confirms from Choice, but from Countdown it
    // only returns to the choice with END selected.
    if (std::holds_alternative<input::MenuBack>(event)) {
        m_cursor = 1;
        m_pointer_buttons |= button_bit(Button::Start);
        return;
    }
    if (!m_texts)
        return;
    std::int32_t x = 0, y = 0;
    bool click = false;
    if (auto const* hover = std::get_if<input::MenuHover>(&event)) {
        x = hover->x;
        y = hover->y;
    } else if (auto const* c = std::get_if<input::MenuClick>(&event)) {
        x = c->x;
        y = c->y;
        click = true;
    } else {
        return;
    }
    text::TextBlock const& choice = m_texts->choice;
    auto const [x0, y0] = round_screens::text_origin(choice.video_address);
    // The x range covers the block's width at 8 pixels per column; a 13-wide block spans
    // x0..x0+103.
    if (x < x0 || std::int64_t(x) > std::int64_t(x0) + 8 * std::int64_t(choice.width) - 1)
        return;
    std::optional<std::uint8_t> row;
    // Text rows 1 and 3, 8 pixels tall each, map to cursor 0 and 1; hovering anywhere else changes
    // nothing.
    if (y >= y0 + 8 && y < y0 + 16)
        row = 0;
    else if (y >= y0 + 24 && y < y0 + 32)
        row = 1;
    if (!row)
        return;
    m_cursor = *row;
    // A hover only moves the cursor; a click also queues the confirming Start press.
    if (click)
        m_pointer_buttons |= button_bit(Button::Start);
}

void add_game_over(game::GameScreens& screens, std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // The stored callback holds the builders weakly, so it does not keep them alive; a failed lock
    // passes null scenes, and end then returns no transition.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    screens.game_over = [self](modes::ModePtr held) { return GameOver::from_game(std::move(held), self.lock()); };
}

} // namespace quillon::game_over
