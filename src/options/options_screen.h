#pragma once

// The options screen: the options of the next new game, the sound test, the
// controls of each scheme (GAME tab) and the desktop's presentation (DISPLAY
// tab), over the title's backdrop. Game options are written into the scene
// context at once and the host hands them on; display changes wait here until
// the desktop takes them. It hides two unlocks: infinite shurikens and
// invincibility. It leaves only for the title, stopping all sound.

#include "modes/factory.h"
#include "modes/mode.h"
#include "options/sound_test.h"
#include "render/fade.h"
#include "settings/settings.h"
#include "title_art/title_art.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::options {

using Scenes = std::shared_ptr<modes::SceneBuilders const>;

enum class Tab : std::uint8_t { Game = 0, Display = 1 };

enum class GameRow : std::uint8_t { Level, Shurikens, Controls, Music, Effect, Voice, Back };
enum class DisplayRow : std::uint8_t {
    Fullscreen,
    Window,
    View,
    Aspect,
    PixelScale,
    Waves,
    CrtFilter,
    Curvature,
    Scanlines,
    Back,
    Reset,
};

inline constexpr std::uint8_t NO_REQUEST = 255;

class OptionsScreen final : public modes::Mode {
public:
    static constexpr std::uint8_t LAST_GAME_ROW = 6;
    static constexpr std::uint8_t LAST_DISPLAY_ROW = 10;
    // Updates a direction is held before it repeats, and the repeat's period.
    static constexpr std::uint16_t REPEAT_DELAY = 32;
    static constexpr std::uint16_t REPEAT_PERIOD = 4;
    // Updates on an empty shuriken value, with the S.E. index at AMMO_UNLOCK_EFFECT, that unlock infinite shurikens.
    static constexpr std::uint16_t AMMO_UNLOCK_UPDATES = 236;
    static constexpr std::uint16_t AMMO_UNLOCK_EFFECT = 41;

    OptionsScreen(modes::SceneContext context, Scenes scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "Options"; }
    void menu_event(input::MenuEvent const& event) override;
    void display_context(settings::DisplaySettings const& display,
                         std::optional<std::string> const& crt_error) override;
    std::optional<settings::DisplaySettings> take_display_settings() override;
    std::optional<game_types::GameOptions> options() const override { return m_context.options; }
    void set_options(game_types::GameOptions const& options) override;
    void take_sound_commands(std::vector<std::uint8_t>& out) override;

    // What the screen shows, for tests.
    Tab tab() const { return m_tab; }
    std::uint8_t game_row() const { return m_game_row; }
    std::uint8_t display_row() const { return m_display_row; }
    bool tab_focus() const { return m_tab_focus; }
    std::string const& status() const { return m_status; }
    std::uint16_t sound_index(SoundList list) const { return m_index[static_cast<std::size_t>(list)]; }
    settings::DisplaySettings const& display() const { return m_display; }
    bool display_known() const { return m_known; }
    render::Fade fade() const { return m_fade; }
    std::uint8_t pending() const { return m_pending; }
    std::uint16_t ammo_unlock_counter() const { return m_ammo_counter; }
    bool has_art() const { return m_art.has_value(); }
    modes::SceneContext const& context() const { return m_context; }

private:
    rom::RomBytes rom() const;
    std::uint8_t byte_or_zero(std::uint64_t position) const;
    void leave();
    void handle_input(std::uint16_t pressed);
    void switch_tab(Tab tab);
    void select_game_row(std::uint8_t row);
    void move_game(std::uint16_t pressed);
    void change_level(std::int32_t h);
    void change_shurikens(std::int32_t h);
    void step_ammo_unlock(std::int32_t h);
    void sound_row(SoundList list, std::uint16_t pressed, std::int32_t d);
    void play(SoundList list);
    void see_music_play(std::optional<std::uint8_t> id);
    void move_display(std::uint16_t pressed);
    void change_display_row(std::int32_t delta);
    void set_slider(DisplayRow row, std::int32_t x, bool alternate);
    void reset_display();
    void point_game(std::int32_t x, std::int32_t y, std::optional<bool> click);
    void point_display(std::int32_t x, std::int32_t y, std::optional<bool> click);
    bool display_row_enabled(DisplayRow row) const;

    // Drawing (options_draw.cpp).
    void draw_tabs(render::Frame& frame) const;
    void draw_game_tab(render::Frame& frame) const;
    void draw_controls(render::Frame& frame) const;
    void draw_display_tab(render::Frame& frame) const;
    std::string game_value(GameRow row) const;
    std::string_view game_help() const;
    std::string_view display_help() const;
    std::string display_value(DisplayRow row) const;
    void text(render::Frame& frame, std::int32_t x, std::int32_t y, std::string_view line, render::Color colour) const;

    modes::SceneContext m_context;
    Scenes m_scenes;
    SoundTest m_sound_test;
    // Invincibility: the music ids played so far must follow the cartridge's sequence.
    bool m_sequence_active = true;
    std::uint8_t m_sequence_progress = 0;
    std::vector<std::uint8_t> m_sounds;
    std::uint32_t m_ticks = 0;
    render::Fade m_fade = render::Fade::in(0);
    std::uint8_t m_pending = NO_REQUEST;
    std::string m_status;
    std::optional<std::string> m_crt_error;
    std::optional<title_art::TitleArt> m_art;
    settings::DisplaySettings m_display;
    bool m_known = false;
    bool m_changed = false;
    std::uint8_t m_game_row = 0;
    std::uint8_t m_display_row = 0;
    Tab m_tab = Tab::Game;
    bool m_tab_focus = false;
    std::array<std::uint16_t, 3> m_index { 1, 1, 1 };
    std::uint16_t m_repeat = 0;
    std::uint16_t m_last_dirs = 0;
    std::uint16_t m_ammo_counter = 0;
};

// Fills the options row of the builders.
void add_options_screen(std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::options
