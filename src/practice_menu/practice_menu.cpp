/*
 * Runs the practice menu as two lists: a choice between explore and time trial, then the stages of
 * that kind, each gated by the profile. menu_event only moves the cursor or raises the back and
 * click flags; update consumes those flags with the held and pressed buttons and returns a
 * Transition to the title or into a practice attempt. draw rebuilds m_texts with every line it
 * shows. The title music read at construction is queued once for take_sound_commands to drain.
 */
#include "practice_menu/practice_menu.h"

#include "input/input.h"
#include "render/frame.h"
#include "rom/reader.h"
#include "text/front_text.h"
#include "text/menu_colours.h"

#include <fmt/format.h>

#include <algorithm>

namespace quillon::practice_menu {
using namespace quillon::menu;
namespace {

using input::Button;
using input::button_bit;
using modes::PracticeKind;

using namespace input::mask;

constexpr render::Color BACKGROUND = text::MENU_PANEL;
constexpr render::Color GOLD = text::MENU_GOLD;
constexpr render::Color TEXT = text::MENU_TEXT;
constexpr render::Color HIGHLIGHT { 48, 56, 80 };
constexpr render::Color LOCKED { 128, 140, 160 };

constexpr std::uint32_t KIND_ROWS = 2;
constexpr std::size_t MESSAGE_CHARS = 34;

std::int32_t direction(std::uint16_t buttons) { return ((buttons & DOWN) ? 1 : 0) - ((buttons & UP) ? 1 : 0); }

bool inside(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

} // namespace

std::string trial_time(profile::Data const& profile, stage::StageId stage)
{
    auto const found = profile.time_trials.find(profile::stage_key(stage.round, stage.substage));
    if (found == profile.time_trials.end() || !found->second.is_valid())
        return "--:--.--";
    std::uint64_t const ticks = found->second.ticks;
    // Ticks run at 60 a second: 3725 ticks give 01:02.08, 62 seconds and a remainder of 5 ticks,
    // which is 8 hundredths.
    return fmt::format("{:02}:{:02}.{:02}", ticks / 3600, ticks / 60 % 60, ticks % 60 * 100 / 60);
}

PracticeMenu::PracticeMenu(modes::SceneContext context, profile::Data profile, PracticeKind kind,
                           std::optional<stage::StageId> stage, std::string message,
                           std::shared_ptr<modes::SceneBuilders const> scenes)
    : m_context(std::move(context))
    , m_profile(std::move(profile))
    , m_scenes(std::move(scenes))
    , m_kind(kind)
    , m_message(std::move(message))
{
    // Without a ROM the reads below see an empty byte view.
    rom::RomBytes const rom = m_context.rom ? rom::RomBytes(*m_context.rom) : rom::RomBytes {};
    // The title music becomes both a queued sound command and the context's music; when it can't
    // be read, the context's music is cleared.
    if (auto music = rom::read_byte(rom, TITLE_MUSIC)) {
        m_sounds.push_back(*music);
        m_context.music = *music;
    } else {
        m_context.music.reset();
    }
    // When the stage list can't be read, m_stages stays empty and stage lists show no rows.
    if (auto stages = stage::all_stages(rom))
        m_stages = std::move(*stages);

    std::uint32_t index = 0;
    if (stage) {
        // Only part 0 of the requested round and substage matches; with no match the cursor starts
        // at row 0.
        auto const found = std::find_if(m_stages.begin(), m_stages.end(), [&](stage::StageId const& s) {
            return s.round == stage->round && s.substage == stage->substage && s.part == 0;
        });
        if (found != m_stages.end())
            index = static_cast<std::uint32_t>(found - m_stages.begin());
    }
    std::uint32_t const n = row_count();
    // The index is clamped even on the kind list: with 2 kind rows, stage index 5 gives cursor 1.
    m_list.cursor = n == 0 ? 0 : std::min(index, n - 1);
    // The cursor lands within the first seven visible rows without scrolling past the end: 20 rows
    // and cursor 15 give min(13, 9) = 9.
    m_list.scroll = std::min(n > 7 ? n - 7 : 0, m_list.cursor > 6 ? m_list.cursor - 6 : 0);
}

std::uint32_t PracticeMenu::row_count() const
{
    return m_kind == PracticeKind::Unchosen ? KIND_ROWS : static_cast<std::uint32_t>(m_stages.size());
}

bool PracticeMenu::allowed(stage::StageId stage) const
{
    return profile::practice_allowed(m_profile, stage.round, stage.substage);
}

void PracticeMenu::move(std::int32_t delta)
{
    std::uint32_t const count = row_count();
    if (count == 0)
        return;
    m_list.step(delta, count);
    // Any cursor move clears the message so the default hint returns.
    m_message.clear();
}

std::optional<modes::Transition> PracticeMenu::update(std::uint16_t held, std::uint16_t pressed)
{
    // m_back is consumed on every update, so a back request never carries into a later tick.
    bool const back = std::exchange(m_back, false);
    // A, MODE or a pending back leaves for the title from the kind list, and from a stage list
    // returns to the kind list.
    if ((pressed & (A | MODE)) != 0 || back) {
        m_clicked = false;
        if (m_kind == PracticeKind::Unchosen) {
            // With no builders or no title builder, back from the kind list does nothing.
            if (!m_scenes || !m_scenes->title_with_menu)
                return std::nullopt;
            return modes::Transition { modes::transition::Replace { m_scenes->title_with_menu(m_context) } };
        }
        // The cursor returns to the row of the kind just left, taking the kind's enum value as the
        // row.
        m_list = MenuList { .cursor = static_cast<std::uint32_t>(m_kind), .visible = 7, .top = 56, .row_height = 18 };
        m_kind = PracticeKind::Unchosen;
        m_message.clear();
        // Clearing the repeat state makes a still-held direction wait out the full delay again.
        m_repeat_direction = 0;
        m_repeat = 0;
        return std::nullopt;
    }

    std::int32_t const dir = direction(held);
    std::int32_t const step = direction(pressed);
    std::uint16_t const before = m_repeat;
    // Saturates at 0xFFFF so a long hold never wraps back below REPEAT_AFTER.
    auto const count_up
        = [this] { m_repeat = m_repeat == 0xFFFF ? m_repeat : static_cast<std::uint16_t>(m_repeat + 1); };
    // A change of held direction, release included, restarts the count at 1; only a fresh press
    // moves this tick.
    if (dir != m_repeat_direction) {
        m_repeat = 1;
        m_repeat_direction = dir;
        if (step != 0)
            move(step);
    } else if (dir != 0 && before >= REPEAT_AFTER) {
        count_up();
        if (step != 0)
            move(step);
        else if ((before - REPEAT_AFTER) % REPEAT_EVERY == 0)
            move(dir);
    } else {
        count_up();
        if (step != 0)
            move(step);
    }

    // A click recorded by menu_event confirms like a button, once.
    bool const clicked = std::exchange(m_clicked, false);
    if ((pressed & (C | B | START)) == 0 && !clicked)
        return std::nullopt;
    if (m_kind == PracticeKind::Unchosen) {
        // Row 0 picks Explore and any other row TimeTrial; the stage list opens at its top.
        m_kind = m_list.cursor == 0 ? PracticeKind::Explore : PracticeKind::TimeTrial;
        m_list.cursor = 0;
        m_list.scroll = 0;
        m_message.clear();
        return std::nullopt;
    }
    if (m_list.cursor >= m_stages.size())
        return std::nullopt;
    stage::StageId const chosen = m_stages[m_list.cursor];
    // Locked stages stay listed; choosing one only sets the message.
    if (!allowed(chosen)) {
        m_message = "COMPLETE THIS STAGE IN NORMAL GAME";
        return std::nullopt;
    }
    // The attempt always starts at part 0 of the chosen round and substage, carrying the menu's
    // context.
    return modes::Transition { modes::transition::StartPractice {
        .context = m_context, .kind = m_kind, .stage = stage::StageId { chosen.round, chosen.substage, 0 } } };
}

void PracticeMenu::menu_event(input::MenuEvent const& event)
{
    if (std::holds_alternative<input::MenuBack>(event)) {
        m_back = true;
    } else if (auto const* scroll = std::get_if<input::MenuScroll>(&event)) {
        // Wheel scrolling moves the window, not the cursor.
        m_list.scroll_by(scroll->delta, row_count());
    } else {
        auto const* click = std::get_if<input::MenuClick>(&event);
        // Any other event is read as a hover, whose position is taken like a click's.
        std::int32_t const x = click ? click->x : std::get<input::MenuHover>(event).x;
        std::int32_t const y = click ? click->y : std::get<input::MenuHover>(event).y;
        // Only a click inside x 184..303, y 8..31, around the back hint drawn at (184, 16), acts
        // as back.
        if (click && inside(x, 184, 303) && inside(y, 8, 31)) {
            m_back = true;
            return;
        }
        // Hovering a row moves the cursor; clicking it also confirms on the next update.
        if (auto row = list_row_at(m_list, x, y, row_count())) {
            m_list.cursor = *row;
            if (click)
                m_clicked = true;
        }
    }
}

void PracticeMenu::take_sound_commands(std::vector<std::uint8_t>& out)
{
    // Appending then clearing hands each queued command out once.
    out.insert(out.end(), m_sounds.begin(), m_sounds.end());
    m_sounds.clear();
}

void PracticeMenu::draw_line(render::Frame& frame, std::int32_t x, std::int32_t y, std::string_view text,
                             render::Color color) const
{
    // Each line is recorded with its position and colour before drawing, so texts() lists what the
    // latest draw showed; m_texts is mutable for this const method.
    m_texts.push_back({ x, y, std::string(text), color });
    text::draw_practice_line(m_context.text_art, frame, x, y, text, color);
}

void PracticeMenu::draw(render::Frame& frame)
{
    m_texts.clear();
    frame.center_content();
    frame.clear(BACKGROUND);
    std::string_view const heading = m_kind == PracticeKind::Unchosen ? "PRACTICE"
        : m_kind == PracticeKind::Explore                             ? "EXPLORE"
                                                                      : "TIME TRIAL";
    draw_line(frame, 24, 16, heading, GOLD);
    draw_line(frame, 184, 16, "A/ESC/VIEW BACK", TEXT);

    std::string_view default_message;
    if (m_kind == PracticeKind::Unchosen) {
        draw_line(frame, 24, 36, "SELECT A PRACTICE MODE", TEXT);
        // Rows are 18 pixels high from y 56, so cursor 1 highlights y 74..91, with the label 5
        // pixels below the row top.
        frame.rect(22, 56 + 18 * static_cast<std::int32_t>(m_list.cursor), 276, 18, HIGHLIGHT);
        draw_line(frame, 28, 61, "EXPLORE", TEXT);
        draw_line(frame, 28, 79, "TIME TRIAL", TEXT);
        default_message = m_list.cursor == 0 ? "EXPLORE STAGES WITHOUT ENEMIES" : "RACE THE GHOST OF YOUR BEST TIME";
    } else {
        bool const explore = m_kind == PracticeKind::Explore;
        draw_line(frame, 24, 36, explore ? "SELECT A STAGE TO PRACTICE" : "STAGE              BEST TIME", TEXT);
        auto const count = static_cast<std::uint32_t>(m_stages.size());
        // Shows up to visible rows starting at scroll, stopping at the list's end.
        for (std::uint32_t k = 0; k < m_list.visible && m_list.scroll + k < count; ++k) {
            std::uint32_t const index = m_list.scroll + k;
            stage::StageId const stage = m_stages[index];
            std::int32_t const y = 56 + 18 * static_cast<std::int32_t>(k);
            if (index == m_list.cursor)
                frame.rect(22, y, 276, 18, HIGHLIGHT);
            bool const open = allowed(stage);
            render::Color const colour = open ? TEXT : LOCKED;
            draw_line(frame, 28, y + 5, fmt::format("STAGE {}-{}", stage.round, stage.substage), colour);
            std::string const right = !open ? "LOCKED" : explore ? "EXPLORE" : trial_time(m_profile, stage);
            // Right-aligned to x 288 at 8 pixels per character: LOCKED starts at 240.
            draw_line(frame, 288 - 8 * static_cast<std::int32_t>(right.size()), y + 5, right, colour);
        }
        // The arrows mark rows hidden above or below the window.
        if (m_list.scroll > 0)
            draw_line(frame, 280, 46, "^", TEXT);
        if (m_list.scroll + m_list.visible < count)
            draw_line(frame, 280, 184, "V", TEXT);
        default_message = explore ? "NO ENEMIES. START: EXPLORE" : "RACE YOUR BEST GHOST. START: RACE";
    }
    // A set message replaces the default hint until a move or kind change clears it; the locked
    // notice is exactly 34 characters, the MESSAGE_CHARS cut.
    std::string_view const message = m_message.empty() ? default_message : std::string_view(m_message);
    draw_line(frame, 24, 196, text::take_chars(message, MESSAGE_CHARS), GOLD);
    draw_line(frame, 24, 212, "UP/DOWN SELECT  ENTER/START CHOOSE", TEXT);
}

void add_practice_menu(std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // A weak_ptr keeps the builders from owning themselves through their own member; each menu
    // locks it at creation and gets null if the builders are gone, which update tolerates.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    builders->practice_menu = [self](modes::SceneContext context, profile::Data snapshot, modes::PracticeKind kind,
                                     std::optional<stage::StageId> stage, std::string message) -> modes::ModePtr {
        return std::make_unique<PracticeMenu>(std::move(context), std::move(snapshot), kind, stage, std::move(message),
                                              self.lock());
    };
}

} // namespace quillon::practice_menu
