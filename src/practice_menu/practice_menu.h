#pragma once

// The practice menu: first the kind (explore or time trial), then a stage.
// Only stages completed in a normal game, or whose round clear is unlocked,
// may be chosen; the host runs the attempt and reopens the menu after it.

#include "menu/menu_list.h"
#include "modes/factory.h"
#include "modes/mode.h"
#include "profile/data.h"
#include "profile_screen/profile_screen.h"
#include "stage/parts.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::practice_menu {

class PracticeMenu final : public modes::Mode {
public:
    static constexpr std::uint64_t TITLE_MUSIC = 0x5A56;
    static constexpr std::uint32_t REPEAT_AFTER = 24;
    static constexpr std::uint32_t REPEAT_EVERY = 5;

    PracticeMenu(modes::SceneContext context, profile::Data profile, modes::PracticeKind kind,
                 std::optional<stage::StageId> stage, std::string message,
                 std::shared_ptr<modes::SceneBuilders const> scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "Practice"; }
    void menu_event(input::MenuEvent const& event) override;
    std::optional<game_types::GameOptions> options() const override { return m_context.options; }
    void set_options(game_types::GameOptions const& options) override { m_context.options = options; }
    void take_sound_commands(std::vector<std::uint8_t>& out) override;

    bool allowed(stage::StageId stage) const;

    modes::PracticeKind kind() const { return m_kind; }
    menu::MenuList const& list() const { return m_list; }
    std::string const& message() const { return m_message; }
    std::vector<stage::StageId> const& stages() const { return m_stages; }
    std::vector<profile_screen::ShownText> const& texts() const { return m_texts; }

private:
    std::uint32_t row_count() const;
    void move(std::int32_t delta);
    void draw_line(render::Frame& frame, std::int32_t x, std::int32_t y, std::string_view text,
                   render::Color color) const;

    modes::SceneContext m_context;
    profile::Data m_profile;
    std::shared_ptr<modes::SceneBuilders const> m_scenes;
    std::vector<stage::StageId> m_stages;
    modes::PracticeKind m_kind;
    menu::MenuList m_list { .visible = 7, .top = 56, .row_height = 18 };
    std::string m_message;
    std::vector<std::uint8_t> m_sounds;
    bool m_back = false;
    bool m_clicked = false;
    std::int32_t m_repeat_direction = 0;
    std::uint16_t m_repeat = 0;
    mutable std::vector<profile_screen::ShownText> m_texts;
};

// A stage's best time trial as MM:SS.hh, or "--:--.--" without a valid record.
std::string trial_time(profile::Data const& profile, stage::StageId stage);

// Fills the builders' practice menu row.
void add_practice_menu(std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::practice_menu
