#pragma once

// Game over: with continues left, CONTINUE or END with a waiting time and a
// ten-beep countdown; CONTINUE spends one and restarts the substage through the
// round card, END goes back to the start-up logo, and running out of time or of
// continues shows GAME OVER before the logo.

#include "game/game.h"
#include "modes/factory.h"
#include "modes/held_screen.h"
#include "modes/mode.h"
#include "render/fade.h"
#include "text/text_block.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace quillon::game_over {

using Scenes = std::shared_ptr<modes::SceneBuilders const>;

enum class GameOverState : std::uint8_t {
    ChoiceFadingIn = 0,
    Choice = 1,
    Countdown = 2,
    FadingOut = 3,
    TitleFadingIn = 4,
    Title = 5,
    TitleFadingOut = 6,
};

enum class Pending : std::uint8_t { Continue = 0, End = 1, Timeout = 2 };

inline constexpr std::uint64_t TITLE_TEXT = 0xFA80;
inline constexpr std::uint64_t SCORES_TEXT = 0xFA94;
inline constexpr std::uint64_t CHOICE_TEXT = 0xFAE0;
inline constexpr std::uint64_t COUNTDOWN_TEXT = 0xFB46;
inline constexpr std::uint64_t SOUND_ROWS = 0x5986;
inline constexpr std::uint8_t CHOICE_SOUND_ROW = 14;
inline constexpr std::uint8_t GAME_OVER_SOUND_ROW = 17;
inline constexpr std::uint64_t BEEP_SOUND = 0x5C06;

inline constexpr std::uint16_t CHOICE_TICKS = 600;
inline constexpr std::uint16_t BEEP_INTERVAL = 68;
inline constexpr std::uint16_t COUNTDOWN_END = 672;
inline constexpr std::uint16_t LAST_BEEP = 612;
inline constexpr std::uint16_t TITLE_TICKS = 300;

struct Texts {
    text::TextBlock title, scores, choice, countdown;
};

// All four texts, or none when one cannot be read or the choice text has no
// room for the continue count (row 1, column 12) and the cursor (row 3, column 1).
std::optional<Texts> read_texts(rom::RomBytes rom);

// The countdown digit shown for a timer value, and how far it has slid up.
struct RollingDigit {
    std::uint8_t digit = 9;
    std::int32_t slide = 0; // 0..8: the next lower digit follows below
};
RollingDigit rolling_digit(std::uint16_t timer);

class GameOver final : public modes::HeldScreen {
public:
    GameOver(modes::ModePtr held, Scenes scenes);
    // The game's Map function when the last life is lost.
    static modes::ModePtr from_game(modes::ModePtr held, Scenes scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "GameOver"; }
    void menu_event(input::MenuEvent const& event) override;

    GameOverState state() const { return m_state; }
    std::uint16_t timer() const { return m_timer; }
    std::uint8_t cursor() const { return m_cursor; }
    render::Fade fade() const { return m_fade; }
    bool has_texts() const { return m_texts.has_value(); }

private:
    game::Game* held_game();
    void fade_out_to(Pending pending);
    void choose(std::uint16_t pressed);
    std::optional<modes::Transition> leave();
    std::optional<modes::Transition> end();
    void draw_choice(render::Frame& frame, game::Game const& game) const;
    void draw_countdown(render::Frame& frame, text::FontSet const& font) const;

    Scenes m_scenes;
    std::optional<Texts> m_texts;
    GameOverState m_state = GameOverState::TitleFadingIn;
    Pending m_pending = Pending::Continue;
    std::uint16_t m_timer = 0;
    std::uint16_t m_pointer_buttons = 0;
    render::Fade m_fade = render::Fade::in(0);
    std::uint8_t m_cursor = 0;
};

// Fills the game's game-over entry.
void add_game_over(game::GameScreens& screens, std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::game_over
