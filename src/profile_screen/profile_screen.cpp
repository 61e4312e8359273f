/*
 * Shows a snapshot of profile Data on one of two pages, achievements or statistics, each with
 * three tabs that keep their own cursor and scroll in m_tabs. Buttons arrive through update, and
 * pointer events through menu_event; both move the cursor or scroll, and bring_into_view or
 * scroll_to keep the two consistent. Row counts always come from row_count: ten statistics, ROUNDS
 * best times, or the achievements that pass the tab's filter. draw renders everything from that
 * state and records each text drawn in m_texts. Leaving replaces this mode with the title scene
 * taken from the shared scene builders.
 */
#include "profile_screen/profile_screen.h"

#include "input/input.h"
#include "profile/achievements.h"
#include "profile_screen/presentation.h"
#include "render/frame.h"
#include "text/front_text.h"
#include "text/menu_colours.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace quillon::profile_screen {
using namespace quillon::profile;
namespace {

using input::Button;
using input::button_bit;

using namespace input::mask;

constexpr render::Color BACKGROUND = text::MENU_PANEL;
constexpr render::Color GOLD = text::MENU_GOLD;
constexpr render::Color LIGHT = text::MENU_TEXT;
constexpr render::Color GREY = text::MENU_DIM;
constexpr render::Color HIGHLIGHT { 48, 56, 80 };
constexpr render::Color TAB { 18, 24, 40 };
constexpr render::Color PANEL { 12, 18, 32 };
constexpr render::Color WARNING { 255, 176, 128 };
constexpr render::Color COLUMN_LINE { 36, 44, 64 };
constexpr render::Color GREEN { 144, 224, 168 };

// The fixed denominator of the points line; it is not summed from ACHIEVEMENTS.
constexpr std::uint64_t TOTAL_POINTS = 590;
// 36 characters of 8 pixels fill 288 pixels from x 16 to 304.
constexpr std::size_t WRAP = 36;
// Clicks from here to x 311 go to the scroll bar; rows only accept x up to 295, so the two zones
// do not overlap.
constexpr std::int32_t SCROLL_BAR_X = 296;

struct TabLabel {
    std::string_view achievements;
    std::string_view statistics;
    std::int32_t x;
    std::int32_t width;
};
// x and width drive drawing and hover highlighting; menu_event checks the same ranges with literal
// numbers, so both must change together.
constexpr std::array<TabLabel, 3> TABS { {
    { "ALL", "STANDARD", 16, 80 },
    { "LOCKED", "PRACTICE", 104, 80 },
    { "UNLOCKED", "BEST TIMES", 192, 112 },
} };

struct StatColumn {
    std::string_view label;
    std::uint64_t Stats::*counter;
    bool time;
};
// The row index is the index into this table on both the STANDARD and the PRACTICE tab.
constexpr std::array<StatColumn, 10> STAT_COLUMNS { {
    { "PLAY TIME", &Stats::ticks, true },
    { "GAMES CLEARED", &Stats::completions, false },
    { "ROUNDS CLEARED", &Stats::rounds, false },
    { "DEATHS", &Stats::deaths, false },
    { "CONTINUES", &Stats::continues, false },
    { "ENEMY KILLS", &Stats::enemies, false },
    { "STARS THROWN", &Stats::shurikens, false },
    { "MELEE HITS", &Stats::melee_hits, false },
    { "MAGIC USED", &Stats::ninjutsu, false },
    { "ITEMS COLLECTED", &Stats::pickups, false },
} };

std::int32_t right_aligned(std::int32_t right, std::string_view text)
{
    // Every glyph is 8 pixels wide: "TOTAL" ending at 288 starts at 248.
    return right - 8 * static_cast<std::int32_t>(text.size());
}

bool inside(std::int32_t v, std::int32_t low, std::int32_t high) { return v >= low && v <= high; }

// Works on a signed value, so scrolling up past the top gives low: -3 becomes 0 and 20 with high 3
// becomes 3.
std::uint64_t clamp_u(std::int64_t v, std::uint64_t low, std::uint64_t high)
{
    if (v < 0 || static_cast<std::uint64_t>(v) < low)
        return low;
    return std::min(static_cast<std::uint64_t>(v), high);
}

std::string stat_text(std::uint64_t value, bool time)
{
    return time ? format_play_time(value) : abbreviate_count(value);
}
std::string exact_text(std::uint64_t value, bool time)
{
    return time ? exact_play_time(value) : fmt::format("{}", value);
}

struct ScrollBar {
    std::int32_t track;
    std::int32_t thumb;
    std::int32_t thumb_top;
};

// Callers only call this when count > visible, so spare is positive. Twelve pixels at each end
// hold the arrows. For example, 7 rows of 12 pixels give a track of 60; with 49 rows the thumb
// would be 8, which is also the minimum.
ScrollBar scroll_bar(TabState const& state, std::uint64_t count)
{
    auto const h = static_cast<std::int64_t>(state.visible) * state.row_height;
    std::int64_t const track = h - 24;
    std::int64_t thumb = track * static_cast<std::int64_t>(state.visible) / static_cast<std::int64_t>(count);
    if (thumb <= 8)
        thumb = 8;
    std::int64_t const spare = static_cast<std::int64_t>(count - state.visible);
    std::int64_t const top = state.top + 12 + static_cast<std::int64_t>(state.scroll) * (track - thumb) / spare;
    return { static_cast<std::int32_t>(track), static_cast<std::int32_t>(thumb), static_cast<std::int32_t>(top) };
}

} // namespace

// Tab 0 keeps all, tab 1 the locked ones and tab 2 the unlocked ones; any other tab keeps none.
bool achievement_filter(Data const& profile, std::uint64_t tab, std::uint64_t index)
{
    bool const unlocked = profile.unlocked.contains(index);
    return tab == 0 || (tab == 1 && !unlocked) || (tab == 2 && unlocked);
}

ProfileScreen::ProfileScreen(modes::SceneContext context, Data profile, std::string notice, ProfilePage page,
                             std::shared_ptr<modes::SceneBuilders const> scenes)
    : m_context(std::move(context))
    , m_profile(std::move(profile))
    , m_notice(std::move(notice))
    , m_scenes(std::move(scenes))
    , m_page(page)
{
    for (TabState& state : m_tabs) {
        // The statistics page starts one row lower and shows one row fewer, leaving y 56 for the
        // column headings that draw adds.
        state.visible = page == ProfilePage::Achievements ? 7 : 6;
        state.top = page == ProfilePage::Achievements ? 56 : 68;
    }
    // After a practice run the screen opens on PRACTICE, the one tab where tab_run shows that run.
    if (page == ProfilePage::Statistics && m_profile.last_run && m_profile.last_run->practice)
        m_tab = 1;
    // A notice opens the details panel at once, so the save problem is explained before anything
    // else.
    m_details = !m_notice.empty();
}

std::uint64_t ProfileScreen::row_count() const
{
    if (m_page == ProfilePage::Statistics)
        return m_tab == 2 ? ROUNDS : STAT_COLUMNS.size();
    std::uint64_t count = 0;
    for (std::uint64_t i = 0; i < ACHIEVEMENT_COUNT; ++i)
        count += achievement_filter(m_profile, m_tab, i) ? 1 : 0;
    return count;
}

// Maps a visible row to an achievement index by counting the ones that pass the filter; nullopt
// past the last.
std::optional<std::uint64_t> ProfileScreen::achievement_at(std::uint64_t row) const
{
    for (std::uint64_t i = 0; i < ACHIEVEMENT_COUNT; ++i) {
        if (!achievement_filter(m_profile, m_tab, i))
            continue;
        if (row == 0)
            return i;
        --row;
    }
    return std::nullopt;
}

void ProfileScreen::bring_into_view()
{
    TabState& state = m_tabs[m_tab];
    std::uint64_t const count = row_count();
    // With 6 visible rows, scroll 0 and cursor 8: s is 0, 8 - 0 >= 6, so s becomes 3, which is
    // then capped at count - 6.
    std::uint64_t s = std::min(state.cursor, state.scroll);
    if (state.cursor - s >= state.visible)
        s = state.cursor - state.visible + 1;
    std::uint64_t const last = count > state.visible ? count - state.visible : 0;
    state.scroll = std::min(last, s);
}

void ProfileScreen::select_tab(std::uint64_t tab)
{
    if (tab > 2)
        return;
    // Moving between STANDARD and PRACTICE carries the cursor over, so the same statistic stays
    // selected; BEST TIMES keeps its own state.
    if (m_page == ProfilePage::Statistics && m_tab <= 1 && tab <= 1)
        m_tabs[tab] = m_tabs[m_tab];
    m_tab = tab;
    TabState& state = m_tabs[m_tab];
    std::uint64_t const count = row_count();
    // The cursor is kept on an existing row, or on 0 when the tab is empty.
    state.cursor = count == 0 ? 0 : std::min(state.cursor, count - 1);
    bring_into_view();
    // Switching tabs closes the details and restarts key repeat.
    m_details = false;
    m_direction = 0;
    m_hold = 0;
}

std::optional<modes::Transition> ProfileScreen::update(std::uint16_t held, std::uint16_t pressed)
{
    // m_leave is set by a click on the back area or by an unrecognized menu event, and is acted on
    // here on the next update.
    if ((pressed & (START | A | MODE)) != 0 || m_leave) {
        if (!m_scenes || !m_scenes->title_with_menu)
            return std::nullopt;
        return modes::Transition { modes::transition::Replace { m_scenes->title_with_menu(m_context) } };
    }
    // Any button press turns off pointer hover highlighting until the next pointer event.
    if (pressed != 0)
        m_pointer = false;
    bool const notice = !m_notice.empty();
    if ((pressed & (B | C)) != 0 && notice)
        m_details = !m_details;

    bool const left = (pressed & LEFT) != 0;
    bool right = (pressed & RIGHT) != 0;
    // Without a notice, B and C act as RIGHT and move to the next tab.
    if (!notice && !right && (pressed & (B | C)) != 0)
        right = true;
    // LEFT and RIGHT together cancel each other; (m_tab + 2) % 3 steps back with wraparound, so
    // tab 0 goes to 2.
    if (left && !right)
        select_tab((m_tab + 2) % 3);
    else if (right && !left)
        select_tab((m_tab + 1) % 3);

    // m_hold counts consecutive updates with UP or DOWN held in the same direction, stopping at
    // 0xFFFF; a change of direction resets it.
    std::int32_t const direction = ((held & DOWN) ? 1 : 0) - ((held & UP) ? 1 : 0);
    if (direction != 0 && direction == m_direction)
        m_hold = m_hold == 0xFFFF ? m_hold : static_cast<std::uint16_t>(m_hold + 1);
    else
        m_hold = 0;
    m_direction = direction;
    bool const down = (pressed & DOWN) != 0;
    bool const up = (pressed & UP) != 0;
    std::int32_t step = 0;
    // A fresh press moves one row at once. Holding repeats after REPEAT_AFTER updates, then once
    // every REPEAT_EVERY.
    if (down != up)
        step = down ? 1 : -1;
    else if (m_hold >= REPEAT_AFTER && m_hold % REPEAT_EVERY == 0)
        step = direction;

    std::uint64_t const count = row_count();
    if (step != 0 && count != 0) {
        TabState& state = m_tabs[m_tab];
        // Adding count - 1 steps back with wraparound: in 10 rows, cursor 0 goes to 9.
        state.cursor = (state.cursor + (step > 0 ? 1 : count - 1)) % count;
        bring_into_view();
        m_details = false;
    }
    return std::nullopt;
}

void ProfileScreen::scroll_to(std::int64_t scroll)
{
    TabState& state = m_tabs[m_tab];
    std::uint64_t const count = row_count();
    std::uint64_t const last = count > state.visible ? count - state.visible : 0;
    // The cursor is then pulled into the visible window, so scrolling by wheel or scroll bar never
    // leaves the highlight off screen.
    state.scroll = clamp_u(scroll, 0, last);
    std::uint64_t const end = std::min(count, state.scroll + state.visible);
    if (end > 0)
        state.cursor = std::clamp(state.cursor, state.scroll, end - 1);
    m_details = false;
}

void ProfileScreen::rows_at(std::int32_t x, std::int32_t y)
{
    TabState& state = m_tabs[m_tab];
    if (!inside(x, 24, 295) || y < state.top)
        return;
    // With top 56 and 12-pixel rows, y 80 is row 2 of the window.
    auto const row = static_cast<std::uint64_t>((y - state.top) / state.row_height);
    if (row >= state.visible || state.scroll + row >= row_count())
        return;
    state.cursor = state.scroll + row;
    m_details = false;
}

void ProfileScreen::scroll_bar_at(std::int32_t y)
{
    TabState const& state = m_tabs[m_tab];
    std::uint64_t const count = row_count();
    // The top and bottom 12 pixels are the arrows, which move one row. The track above or below
    // the thumb pages by a full window; the thumb itself does nothing.
    std::int32_t const h = static_cast<std::int32_t>(state.visible) * state.row_height;
    if (y < state.top || y >= state.top + h)
        return;
    auto const bar = scroll_bar(state, count);
    auto const visible = static_cast<std::int64_t>(state.visible);
    std::int64_t delta = 0;
    if (y < state.top + 12)
        delta = -1;
    else if (y >= state.top + h - 12)
        delta = 1;
    else if (y < bar.thumb_top)
        delta = -visible;
    else if (y < bar.thumb_top + bar.thumb)
        delta = 0;
    else
        delta = visible;
    scroll_to(static_cast<std::int64_t>(state.scroll) + delta);
}

void ProfileScreen::menu_event(input::MenuEvent const& event)
{
    // Hovering moves the cursor to the row under the pointer, the same as a click on that row.
    if (auto const* hover = std::get_if<input::MenuHover>(&event)) {
        m_pointer = true;
        m_pointer_x = hover->x;
        m_pointer_y = hover->y;
        rows_at(hover->x, hover->y);
    } else if (auto const* click = std::get_if<input::MenuClick>(&event)) {
        m_pointer = true;
        m_pointer_x = click->x;
        m_pointer_y = click->y;
        std::int32_t const x = click->x;
        std::int32_t const y = click->y;
        TabState const& state = m_tabs[m_tab];
        // The back area only sets m_leave; the transition happens in the next update.
        if (inside(x, 184, 303) && inside(y, 4, 23)) {
            m_leave = true;
        } else if (inside(y, 22, 33) && inside(x, 16, 303) && !m_notice.empty()) {
            m_details = !m_details;
        } else if (inside(y, 36, 51)) {
            if (inside(x, 16, 95))
                select_tab(0);
            else if (inside(x, 104, 183))
                select_tab(1);
            else if (inside(x, 192, 303))
                select_tab(2);
        } else if (row_count() > state.visible && inside(x, SCROLL_BAR_X, 311)) {
            scroll_bar_at(y);
        } else {
            rows_at(x, y);
        }
    } else if (auto const* scroll = std::get_if<input::MenuScroll>(&event)) {
        scroll_to(static_cast<std::int64_t>(m_tabs[m_tab].scroll) + scroll->delta);
    } else {
        // Any other menu event leaves the screen.
        m_leave = true;
    }
}

// The flag is ignored. An unchanged notice keeps the details panel as the player left it; a new
// non-empty notice opens it.
void ProfileScreen::set_status(bool, std::string_view notice)
{
    if (notice == m_notice)
        return;
    m_notice = std::string(notice);
    m_details = !m_notice.empty();
}

void ProfileScreen::draw_text(render::Frame& frame, std::int32_t x, std::int32_t y, std::string_view text,
                              render::Color color) const
{
    // m_texts gets every string drawn with its position and colour; draw clears it at the start of
    // each frame.
    m_texts.push_back({ x, y, std::string(text), color });
    text::FontSet const& font = m_context.text_art;
    text::GlyphStyle const style { .color = color };
    // Bytes of 128 and above map to glyph 0.
    auto const glyph = [&](unsigned char c) -> std::uint32_t { return c < 128 ? font.font_map[c] : 0; };
    for (unsigned char c : text) {
        // The apostrophe, comma and hyphen are built from the period glyph or drawn pixels. Every
        // character advances the same 8 pixels.
        if (c == '\'') {
            text::draw_glyph(font, frame, glyph('.') | text::MIRROR_TOP_BOTTOM, x, y, style);
        } else if (c == ',') {
            text::draw_glyph(font, frame, glyph('.'), x, y, style);
            frame.pixel(x + 4, y + 7, color);
        } else if (c == '-') {
            frame.rect(x + 2, y + 4, 4, 1, color);
        } else {
            text::draw_glyph(font, frame, glyph(c), x, y, style);
        }
        x += 8;
    }
}

void ProfileScreen::draw_achievement_row(render::Frame& frame, std::uint64_t index, std::int32_t y) const
{
    Achievement const& achievement = ACHIEVEMENTS[index];
    bool const unlocked = m_profile.unlocked.contains(index);
    if (unlocked) {
        constexpr std::array<std::pair<std::int32_t, std::int32_t>, 7> CHECK {
            { { 0, 3 }, { 1, 4 }, { 2, 5 }, { 3, 4 }, { 4, 3 }, { 5, 2 }, { 6, 1 } }
        };
        // Check-mark pixels below y 223 are skipped.
        for (auto const& [dx, dy] : CHECK)
            if (y + 2 + dy <= 223)
                frame.pixel(25 + dx, y + 2 + dy, GREEN);
    } else {
        // A locked achievement shows an empty 7 × 7 box.
        frame.rect(25, y + 2, 7, 1, GREY);
        frame.rect(25, y + 8, 7, 1, GREY);
        frame.rect(25, y + 2, 1, 7, GREY);
        frame.rect(31, y + 2, 1, 7, GREY);
    }
    draw_text(frame, 40, y + 2, shown_name(achievement), unlocked ? LIGHT : GREY);
    std::string const points = fmt::format("{}", achievement.points);
    draw_text(frame, right_aligned(288, points), y + 2, points, GREY);
}

Run const* ProfileScreen::tab_run() const
{
    // A practice run shown against the standard totals would outgrow them.
    if (!m_profile.last_run || m_profile.last_run->practice != (m_tab == 1))
        return nullptr;
    return &*m_profile.last_run;
}

void ProfileScreen::draw_stat_row(render::Frame& frame, std::uint64_t row, std::int32_t y) const
{
    StatColumn const& column = STAT_COLUMNS[row];
    draw_text(frame, 24, y + 2, column.label, LIGHT);
    Run const* shown = tab_run();
    std::string const run = shown ? stat_text(shown->stats.*column.counter, column.time) : std::string("--");
    draw_text(frame, right_aligned(216, run), y + 2, run, LIGHT);
    // Tab 0 shows the lifetime totals and tab 1 the practice totals; tab 2 never reaches this.
    Stats const& totals = m_tab == 0 ? m_profile.lifetime : m_profile.practice;
    std::string const total = stat_text(totals.*column.counter, column.time);
    draw_text(frame, right_aligned(288, total), y + 2, total, LIGHT);
}

void ProfileScreen::draw_rows(render::Frame& frame) const
{
    TabState const& state = m_tabs[m_tab];
    std::uint64_t const count = row_count();
    // Only rows in the scroll window are drawn, and never past count.
    for (std::uint64_t i = state.scroll; i < state.scroll + state.visible && i < count; ++i) {
        std::int32_t const y = state.top + static_cast<std::int32_t>(i - state.scroll) * state.row_height;
        if (i == state.cursor)
            frame.rect(20, y, 276, 12, HIGHLIGHT);
        if (m_page == ProfilePage::Achievements) {
            if (auto index = achievement_at(i))
                draw_achievement_row(frame, *index, y);
        } else if (m_tab == 2) {
            draw_text(frame, 24, y + 2, fmt::format("ROUND {}", i + 1), LIGHT);
            auto const& best = m_profile.best_rounds[i];
            std::string const time = best ? format_play_time(*best) : std::string("--");
            draw_text(frame, right_aligned(288, time), y + 2, time, LIGHT);
        } else {
            // Vertical lines at x 148 and 220 separate the label, run and total columns.
            frame.rect(148, y, 1, 12, COLUMN_LINE);
            frame.rect(220, y, 1, 12, COLUMN_LINE);
            draw_stat_row(frame, i, y);
        }
    }
}

void ProfileScreen::draw_scroll_bar(render::Frame& frame) const
{
    TabState const& state = m_tabs[m_tab];
    std::uint64_t const count = row_count();
    if (count <= state.visible)
        return;
    auto const bar = scroll_bar(state, count);
    std::int32_t const h = static_cast<std::int32_t>(state.visible) * state.row_height;
    // The 2-pixel track runs between the arrows with the 4-pixel thumb over it. Each arrow is a
    // 3-line triangle, lit only when scrolling that way is possible.
    frame.rect(301, state.top + 12, 2, bar.track, HIGHLIGHT);
    frame.rect(300, bar.thumb_top, 4, bar.thumb, GREY);
    render::Color const up = state.scroll > 0 ? LIGHT : HIGHLIGHT;
    render::Color const down = state.scroll + state.visible < count ? LIGHT : HIGHLIGHT;
    for (std::int32_t r = 0; r < 3; ++r) {
        frame.rect(302 - r, state.top + 3 + r, 2 * r + 1, 1, up);
        frame.rect(302 - (2 - r), state.top + h - 7 + r, 2 * (2 - r) + 1, 1, down);
    }
}

void ProfileScreen::draw_lower_panel(render::Frame& frame) const
{
    TabState const& state = m_tabs[m_tab];
    if (m_details) {
        // At most four wrapped lines of explanation fit above the help line at y 214.
        draw_text(frame, 16, 160, "PROFILE NOT SAVING", WARNING);
        auto const lines = wrap_text(notice_explanation(m_notice), WRAP);
        for (std::size_t i = 0; i < lines.size() && i < 4; ++i)
            draw_text(frame, 16, 172 + 10 * static_cast<std::int32_t>(i), lines[i], LIGHT);
        return;
    }
    if (m_page == ProfilePage::Statistics && m_tab == 2) {
        draw_text(frame, 16, 160, fmt::format("ROUND {} - BEST CLEAR TIME", state.cursor + 1), GOLD);
        // The cursor is capped at ROUNDS - 1 before indexing best_rounds.
        if (auto const best = m_profile.best_rounds[std::min<std::uint64_t>(state.cursor, ROUNDS - 1)]) {
            draw_text(frame, 16, 176, exact_play_time(*best), LIGHT);
            draw_text(frame, 16, 192, "ACTIVE PLAY TIME - STANDARD RUNS", GREY);
        } else {
            draw_text(frame, 16, 176, "NO STANDARD CLEAR RECORDED", LIGHT);
            draw_text(frame, 16, 192, "CLEAR THIS ROUND TO SET A TIME", GREY);
        }
        return;
    }
    if (m_page == ProfilePage::Statistics) {
        StatColumn const& column = STAT_COLUMNS[std::min<std::uint64_t>(state.cursor, STAT_COLUMNS.size() - 1)];
        draw_text(frame, 16, 160, column.label, GOLD);
        Run const* shown = tab_run();
        std::string const run = shown ? exact_text(shown->stats.*column.counter, column.time) : std::string("--");
        Stats const& totals = m_tab == 0 ? m_profile.lifetime : m_profile.practice;
        draw_text(frame, 16, 174, fmt::format("RUN   {}", run), LIGHT);
        draw_text(frame, 16, 186, fmt::format("TOTAL {}", exact_text(totals.*column.counter, column.time)), LIGHT);
        // Later checks win: no run, then a practice run, then a time statistic; the lifetime line
        // is the fallback.
        std::string_view hint = "TOTALS KEEP YOUR LIFETIME PROGRESS";
        if (!m_profile.last_run)
            hint = "START NEW GAME TO RECORD A RUN";
        else if (m_profile.last_run->practice)
            hint = "PRACTICE RUN - ACHIEVEMENTS OFF";
        else if (column.time)
            hint = "TIME COUNTS ACTIVE PLAY ONLY";
        draw_text(frame, 16, 200, hint, GREY);
        return;
    }
    // No achievement at the cursor means the filter left the tab empty, which the text below
    // explains.
    if (auto const index = achievement_at(state.cursor)) {
        Achievement const& achievement = ACHIEVEMENTS[*index];
        bool const unlocked = m_profile.unlocked.contains(*index);
        draw_text(frame, 16, 160, fmt::format("{} - {} POINTS", unlocked ? "UNLOCKED" : "LOCKED", achievement.points),
                  unlocked ? GREEN : GOLD);
        auto const lines = wrap_text(achievement.description, WRAP);
        for (std::size_t i = 0; i < lines.size(); ++i)
            draw_text(frame, 16, 176 + 10 * static_cast<std::int32_t>(i), lines[i], LIGHT);
        return;
    }
    draw_text(frame, 16, 160, "TRY ANOTHER FILTER", GOLD);
    draw_text(frame, 16, 176, "LEFT/RIGHT OR CLICK THE TABS", LIGHT);
}

void ProfileScreen::draw_tabs(render::Frame& frame, bool statistics) const
{
    for (std::uint64_t t = 0; t < TABS.size(); ++t) {
        TabLabel const& tab = TABS[t];
        std::string_view const label = statistics ? tab.statistics : tab.achievements;
        bool const current = t == m_tab;
        bool const pointed
            = m_pointer && inside(m_pointer_x, tab.x, tab.x + tab.width - 1) && inside(m_pointer_y, 36, 51);
        frame.rect(tab.x, 36, tab.width, 16, current || pointed ? HIGHLIGHT : TAB);
        if (current)
            frame.rect(tab.x, 51, tab.width, 1, GOLD);
        // Centered in the tab: "ALL" is 24 pixels in 80 starting at 16, so it is drawn at x 44.
        std::int32_t const x = tab.x + (tab.width - 8 * static_cast<std::int32_t>(label.size())) / 2;
        draw_text(frame, x, 40, label, current ? GOLD : LIGHT);
    }
}

void ProfileScreen::draw(render::Frame& frame)
{
    m_texts.clear();
    frame.center_content();
    frame.clear(BACKGROUND);
    bool const statistics = m_page == ProfilePage::Statistics;
    bool const notice = !m_notice.empty();
    TabState const& state = m_tabs[m_tab];
    std::uint64_t const count = row_count();

    if (statistics) {
        draw_text(frame, 16, 8, "STATISTICS", GOLD);
    } else {
        draw_text(frame, 16, 8, fmt::format("ACHIEVEMENTS {}/{}", m_profile.unlocked.size(), ACHIEVEMENT_COUNT), GOLD);
    }
    if (m_pointer && inside(m_pointer_x, 184, 303) && inside(m_pointer_y, 4, 19))
        frame.rect(184, 4, 120, 16, HIGHLIGHT);
    draw_text(frame, 192, 8, "START/ESC BACK", LIGHT);

    if (notice) {
        draw_text(frame, 16, 24, "PROFILE NOT SAVING - B FOR DETAILS", WARNING);
    } else {
        std::string_view status;
        if (statistics)
            status = m_tab == 2                ? "BEST COMPLETED STANDARD RUNS"
                : !m_profile.last_run          ? "NO RUN RECORDED YET"
                : m_profile.last_run->practice ? "LATEST RUN: PRACTICE"
                                               : "LATEST RUN: STANDARD";
        else
            status = m_profile.last_run && m_profile.last_run->practice ? "PRACTICE RUN - NO NEW UNLOCKS"
                                                                        : "LOCAL ACHIEVEMENTS";
        draw_text(frame, 16, 24, status, GREY);
    }

    draw_tabs(frame, statistics);

    // The panel is 12 pixels per visible row plus 2 above and 2 below.
    frame.rect(16, state.top - 2, 296, static_cast<std::int32_t>(state.visible) * 12 + 4, PANEL);
    if (statistics) {
        if (m_tab == 2) {
            draw_text(frame, 24, 56, "ROUND", GREY);
            draw_text(frame, right_aligned(288, "BEST TIME"), 56, "BEST TIME", GREY);
        } else {
            draw_text(frame, 24, 56, "STATISTIC", GREY);
            draw_text(frame, 192, 56, "RUN", GREY);
            draw_text(frame, right_aligned(288, "TOTAL"), 56, "TOTAL", GREY);
        }
    }
    draw_rows(frame);

    if (count > 0) {
        // scroll 3, 6 visible and 10 rows give "4-9 OF 10".
        draw_text(frame, 16, 144,
                  fmt::format("{}-{} OF {}", state.scroll + 1, std::min(count, state.scroll + state.visible), count),
                  GREY);
    } else if (!statistics) {
        draw_text(frame, 32, 80, m_tab == 1 ? "EVERY CHALLENGE IS COMPLETE" : "NO ACHIEVEMENTS UNLOCKED YET", GOLD);
        draw_text(frame, 32, 100, m_tab == 1 ? "ALL 49 ACHIEVEMENTS EARNED" : "START NEW GAME TO EARN THEM", LIGHT);
        draw_text(frame, 16, 144, "0 OF 0", GREY);
    }
    if (statistics) {
        draw_text(frame, 160, 144, m_tab == 2 ? "STANDARD RUNS ONLY" : "EXACT VALUES BELOW", GREY);
    } else {
        std::uint64_t points = 0;
        // Indices outside the ACHIEVEMENTS table add no points.
        for (auto const& [index, when] : m_profile.unlocked)
            if (index < ACHIEVEMENT_COUNT)
                points += ACHIEVEMENTS[index].points;
        std::string const text = fmt::format("{}/{} PTS", points, TOTAL_POINTS);
        draw_text(frame, right_aligned(304, text), 144, text, GREY);
    }
    draw_scroll_bar(frame);
    frame.rect(16, 155, 288, 1, HIGHLIGHT);
    draw_lower_panel(frame);
    draw_text(frame, 16, 214, notice ? "UP/DOWN SCROLL  B ERROR DETAILS" : "UP/DOWN SCROLL  LEFT/RIGHT TABS", GREY);
}

void add_profile_screen(std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // Holding a weak_ptr keeps the builders from owning a strong pointer to themselves through
    // this lambda. lock() is empty once the builders are gone, and update then cannot leave.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    builders->profile_screen
        = [self](modes::SceneContext context, Data snapshot, std::string notice, std::uint8_t tab) -> modes::ModePtr {
        // Tab 1 opens the statistics page; any other value opens achievements.
        return std::make_unique<ProfileScreen>(std::move(context), std::move(snapshot), std::move(notice),
                                               tab == 1 ? ProfilePage::Statistics : ProfilePage::Achievements,
                                               self.lock());
    };
}

} // namespace quillon::profile_screen
