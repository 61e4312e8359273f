#pragma once

// The profile screen: achievements or statistics in three tabs each, drawn
// straight into the frame with the context's font. It reads a copy of the
// profile taken when it opened and leaves for the title menu.

#include "modes/factory.h"
#include "modes/mode.h"
#include "profile/data.h"
#include "render/color.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::profile_screen {

// One tab's list: cursor and window over its rows.
struct TabState {
    std::uint64_t cursor = 0;
    std::uint64_t scroll = 0;
    std::uint64_t visible = 7;
    std::int32_t top = 56;
    std::int32_t row_height = 12;
};

// A text as a screen last drew it; the tests read the screens through these.
struct ShownText {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::string text;
    render::Color color;
};

enum class ProfilePage : std::uint8_t { Achievements = 0, Statistics = 1 };

class ProfileScreen final : public modes::Mode {
public:
    static constexpr std::uint16_t REPEAT_AFTER = 20;
    static constexpr std::uint16_t REPEAT_EVERY = 4;

    ProfileScreen(modes::SceneContext context, profile::Data profile, std::string notice, ProfilePage page,
                  std::shared_ptr<modes::SceneBuilders const> scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "Profile"; }
    void menu_event(input::MenuEvent const& event) override;
    void set_status(bool continue_available, std::string_view notice) override;
    std::optional<game_types::GameOptions> options() const override { return m_context.options; }
    void set_options(game_types::GameOptions const& options) override { m_context.options = options; }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }

    void select_tab(std::uint64_t tab);
    // One line at (x, y) of the 320-wide layout; the font's missing
    // apostrophe, comma and hyphen are made up from the dot and a bar.
    void draw_text(render::Frame& frame, std::int32_t x, std::int32_t y, std::string_view text,
                   render::Color color) const;

    std::uint64_t tab() const { return m_tab; }
    TabState const& tab_state() const { return m_tabs[m_tab]; }
    bool details() const { return m_details; }
    bool leaving() const { return m_leave; }
    std::uint64_t row_count() const;
    std::vector<ShownText> const& texts() const { return m_texts; }

private:
    std::optional<std::uint64_t> achievement_at(std::uint64_t row) const;
    void bring_into_view();
    void scroll_to(std::int64_t scroll);
    void rows_at(std::int32_t x, std::int32_t y);
    void scroll_bar_at(std::int32_t y);
    void draw_tabs(render::Frame& frame, bool statistics) const;
    void draw_rows(render::Frame& frame) const;
    void draw_scroll_bar(render::Frame& frame) const;
    void draw_lower_panel(render::Frame& frame) const;
    void draw_stat_row(render::Frame& frame, std::uint64_t row, std::int32_t y) const;
    // The last run beside this tab's totals: only a run that counts towards them.
    profile::Run const* tab_run() const;
    void draw_achievement_row(render::Frame& frame, std::uint64_t index, std::int32_t y) const;

    modes::SceneContext m_context;
    profile::Data m_profile;
    std::string m_notice;
    std::shared_ptr<modes::SceneBuilders const> m_scenes;
    std::array<TabState, 3> m_tabs {};
    std::uint64_t m_tab = 0;
    bool m_pointer = false;
    std::int32_t m_pointer_x = 0;
    std::int32_t m_pointer_y = 0;
    std::int32_t m_direction = 0;
    std::uint16_t m_hold = 0;
    ProfilePage m_page;
    bool m_leave = false;
    bool m_details = false;
    mutable std::vector<ShownText> m_texts;
};

// Which achievements a tab lists: 0 all, 1 locked, 2 unlocked.
bool achievement_filter(profile::Data const& profile, std::uint64_t tab, std::uint64_t index);

// Fills the builders' profile screen row.
void add_profile_screen(std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::profile_screen
