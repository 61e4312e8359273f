#pragma once

// The pause screen: the frozen game with the cartridge's pause panel rolled
// down over it, the ninjutsu choice, resume with Start, and quit to the menu
// after a confirmation. Only the stage's palette and tile effects keep running.

#include "game/game.h"
#include "modes/factory.h"
#include "modes/held_screen.h"
#include "modes/mode.h"
#include "text/text_block.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::pause {

using Scenes = std::shared_ptr<modes::SceneBuilders const>;

enum class PauseState : std::uint8_t {
    RollingDown = 0,
    Settling = 1,
    Menu = 2,
    QuitPrompt = 3,
    Quitting = 4,
    RollingUp = 5,
};

inline constexpr std::uint64_t PAUSE_TEXT = 0xB286;
inline constexpr std::uint64_t NINJUTSU_NAMES = 0xB414;
inline constexpr std::size_t NINJUTSU_NAME_LENGTH = 38;
inline constexpr std::size_t NINJUTSU_COUNT = 4;
inline constexpr std::uint64_t OPEN_SOUND = 0x5C36;
inline constexpr std::uint64_t RESUME_SOUND = 0x5F56;
inline constexpr std::uint8_t STOP_ALL_SOUND = 0xFF;
inline constexpr std::uint8_t NINJUTSU_SOUND_EVENT = 7;
inline constexpr std::uint32_t PANEL_ROWS = 9;
// The score needs columns 19..26 of row 3 inside the panel's nine rows.
inline constexpr std::uint32_t PANEL_MIN_WIDTH = 5;

inline constexpr std::string_view QUIT_LINE = "B: QUIT TO MENU";
inline constexpr std::string_view QUIT_PROMPT = "QUIT TO MENU? C: YES  B: NO";

class Pause final : public modes::HeldScreen {
public:
    static constexpr double VOLUME = 0.3;
    static constexpr std::uint8_t ROLL_ROWS = 8;
    static constexpr std::uint8_t QUIT_FADE = 14;

    Pause(modes::ModePtr held, Scenes scenes);
    // The game's Map function when Start pauses it.
    static modes::ModePtr from_game(modes::ModePtr held, Scenes scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "Pause"; }
    void menu_event(input::MenuEvent const& event) override;
    bool wants_checkpoint() override { return m_state == PauseState::Quitting && m_counter == 0; }
    double volume_scale() const override { return VOLUME; }

    PauseState state() const { return m_state; }
    std::uint8_t counter() const { return m_counter; }
    // The panel rows as shown (top score written in), and the names read.
    std::vector<std::uint8_t> const& text() const { return m_text; }
    std::vector<std::string> const& names() const { return m_names; }
    std::uint32_t row() const { return m_row; }

private:
    game::Game* held_game();
    std::optional<modes::Transition> quit();
    void step_choice(std::uint16_t pressed);
    void draw_panel(render::Frame& frame, game::Game const& game) const;

    Scenes m_scenes;
    std::vector<std::uint8_t> m_text;
    std::vector<std::string> m_names;
    std::uint32_t m_width = 0;
    std::uint32_t m_row = 0;
    std::uint16_t m_pointer_buttons = 0;
    PauseState m_state = PauseState::RollingUp;
    std::uint8_t m_counter = 0;
};

// Fills the game's pause entry: Start during play opens this screen.
void add_pause(game::GameScreens& screens, std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::pause
