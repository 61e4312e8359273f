#pragma once

// The title: the title picture fading in and animating, a prompt until any
// button opens the main menu, and an exit through a fade-out that hands the
// chosen request to the scene factory. Left alone with the menu closed it
// starts the attract demo.

#include "menu/menu_list.h"
#include "modes/factory.h"
#include "modes/mode.h"
#include "render/fade.h"
#include "title_art/title_art.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace quillon::title {

// The builders a screen leaves through; shared with the run that made it.
using Scenes = std::shared_ptr<modes::SceneBuilders const>;

// The factory request bytes the title chooses by menu row.
inline constexpr std::uint8_t NO_REQUEST = 255;

class Title final : public modes::Mode {
public:
    // Buttons and pointer events count from this update on.
    static constexpr std::uint32_t FIRST_ACTIVE_UPDATE = 30;
    static constexpr std::uint32_t IDLE_BEFORE_MENU = 720;
    static constexpr std::uint32_t IDLE_AFTER_MENU = 480;
    static constexpr std::uint64_t TITLE_MUSIC = 0x5A56;

    // The menu is open from the start when the context says so.
    Title(modes::SceneContext context, Scenes scenes);
    // Back from the profile, practice or pause screens, or a game that could not start.
    static std::unique_ptr<Title> with_menu(modes::SceneContext context, Scenes scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "Title"; }
    void menu_event(input::MenuEvent const& event) override;
    void set_status(bool continue_available, std::string_view notice) override;
    std::optional<game_types::GameOptions> options() const override { return m_context.options; }
    void set_options(game_types::GameOptions const& options) override { m_context.options = options; }
    void take_sound_commands(std::vector<std::uint8_t>& out) override;

    // What the scene shows, for tests and the host.
    bool menu_shown() const { return m_menu_shown; }
    bool confirm_open() const { return m_confirm_open; }
    menu::MenuList const& main_list() const { return m_main; }
    menu::MenuList const& confirm_list() const { return m_confirm; }
    std::uint8_t pending() const { return m_pending; }
    render::Fade fade() const { return m_fade; }
    std::string const& notice() const { return m_notice; }
    // The notice's lines shown now: a long one is wrapped and shown a page of lines at a time, in turn.
    std::span<std::string const> notice_page() const;
    std::uint32_t idle() const { return m_idle; }
    bool has_art() const { return m_art.has_value(); }
    bool intro_phase() const { return m_intro; }
    modes::SceneContext const& context() const { return m_context; }

private:
    std::uint32_t row_count() const { return m_continue ? 7u : 6u; }
    void choose(std::uint8_t request);
    void open_menu();
    void remember();
    void confirm_step(std::int32_t delta, std::uint16_t pressed);
    void menu_step(std::int32_t delta, std::uint16_t pressed);
    void point_at(std::int32_t x, std::int32_t y, bool click);

    modes::SceneContext m_context;
    Scenes m_scenes;
    std::vector<std::uint8_t> m_sounds;
    std::uint32_t m_ticks = 0;
    render::Fade m_fade = render::Fade::in(render::FADE_STEPS);
    std::uint8_t m_pending = NO_REQUEST;
    std::string m_notice;
    // The notice as the host last gave it, its lines as drawn, and the tick it came.
    std::string m_notice_source;
    std::vector<std::string> m_notice_lines;
    std::uint32_t m_notice_since = 0;
    std::optional<title_art::TitleArt> m_art;
    // The art's scroll table, CRAM and sprites as the latest update found them: what is drawn.
    std::array<vdp::LineScroll, vdp::Vdp::SCREEN_HEIGHT> m_shown_scroll {};
    std::array<std::uint16_t, vdp::Vdp::CRAM_SIZE> m_shown_cram {};
    std::array<std::array<std::uint16_t, 4>, vdp::Vdp::SPRITE_COUNT> m_shown_sprites {};
    // The art the draw writes the menu into, kept so that drawing allocates nothing.
    std::optional<title_art::TitleArt> m_canvas;
    bool m_intro = true;
    std::uint16_t m_fade_mask = 0;
    bool m_menu_shown = false;
    bool m_confirm_open = false;
    menu::MenuList m_main { .visible = 3, .top = 144, .row_height = 16 };
    menu::MenuList m_confirm { .visible = 2, .top = 160, .row_height = 16 };
    std::uint16_t m_pointer_buttons = 0;
    std::uint32_t m_idle = IDLE_BEFORE_MENU;
    bool m_continue = false;
};

// Fills the title rows (`title`, `title_with_menu`) of the builders.
void add_title(std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::title
