/*
 * Runs the title scene. It builds the title art from the ROM, fades and animates it on each
 * update, opens the main menu on any button, and turns a menu choice into a pending factory
 * request that leaves only once the fade-out has finished. update drives everything once per tick.
 * menu_event and point_at turn pointer input into a Start press stored in m_pointer_buttons, which
 * the next update uses. draw copies the art into m_canvas, restores the scroll, CRAM and sprites
 * captured by update, and writes the menu labels into that copy. An idle countdown with the menu
 * closed starts the attract demo.
 */
#include "title/title.h"

#include "front_vdp/logo.h"
#include "input/input.h"
#include "render/frame.h"
#include "rom/reader.h"
#include "text/front_text.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace quillon::title {
namespace {

using input::Button;
using input::button_bit;

using Request = modes::SceneRequest;

// Any of C, B or Start selects the highlighted row.
constexpr std::uint16_t CHOOSE = button_bit(Button::C) | button_bit(Button::B) | button_bit(Button::Start);
constexpr std::uint16_t FORWARD = button_bit(Button::Right) | button_bit(Button::Down);
constexpr std::uint16_t BACKWARD = button_bit(Button::Up) | button_bit(Button::Left);

constexpr std::array<std::string_view, 7> MAIN_LABELS { "NEW GAME",     "CONTINUE",   "PRACTICE", "OPTIONS",
                                                        "ACHIEVEMENTS", "STATISTICS", "QUIT" };
constexpr std::array<std::string_view, 6> MAIN_LABELS_NO_CONTINUE { "NEW GAME",     "PRACTICE",   "OPTIONS",
                                                                    "ACHIEVEMENTS", "STATISTICS", "QUIT" };
constexpr std::array<std::string_view, 3> CONFIRM_LABELS { "REPLACE SAVE?", "CANCEL", "NEW GAME" };
constexpr std::uint32_t CONFIRM_NEW_GAME = 1;

// Pointer events count only over the menu's columns.
constexpr std::int32_t POINTER_LEFT = 12;
constexpr std::int32_t POINTER_RIGHT = 179;
constexpr std::int32_t POINTER_SHIFT = 12;

// Wrap width handed to wrap_words for the notice.
constexpr std::size_t NOTICE_CHARS = 36;
// One line fits below the picture's own text, where nothing else is drawn; a longer notice shows its lines in
// turn, each for three seconds.
constexpr std::size_t NOTICE_PAGE_LINES = 1;
constexpr std::uint32_t NOTICE_PAGE_TICKS = 180;
constexpr std::int32_t NOTICE_LAST_LINE_Y = 216;
// On this update screen_ticks is stepped back, so the shared count does not advance for that tick.
constexpr std::uint32_t FRAME_COUNTER_HELD_AT = 28;

// +1 for Right or Down, -1 for Up or Left, 0 for both or neither.
std::int32_t direction(std::uint16_t pressed)
{
    bool const forward = pressed & FORWARD;
    bool const backward = pressed & BACKWARD;
    return forward == backward ? 0 : forward ? 1 : -1;
}

std::uint32_t to_u32(std::uint64_t value)
{
    // Saturates at the largest 32-bit value instead of dropping high bits.
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(value, std::numeric_limits<std::uint32_t>::max()));
}

// The notice's grey follows the screen's brightness.
render::Color notice_colour(render::Fade fade)
{
    unsigned const steps = std::min<unsigned>(fade.step, render::FADE_STEPS);
    unsigned const brightness = fade.kind == render::Fade::Kind::In ? steps : render::FADE_STEPS - steps;
    // Brightness is halved before scaling, so two adjacent steps share a grey. For example,
    // brightness 6 gives 3 * 255 / 7 = 109.
    auto const grey = static_cast<std::uint8_t>(brightness / 2 * 255 / 7);
    return { grey, grey, grey };
}

} // namespace

Title::Title(modes::SceneContext context, Scenes scenes)
    : m_context(std::move(context))
    , m_scenes(std::move(scenes))
{
    // Without a ROM an empty span is used, build_title_screen fails its size check, m_art stays
    // empty and draw shows black.
    rom::RomBytes const rom = m_context.rom ? rom::RomBytes(*m_context.rom) : rom::RomBytes {};
    if (auto art = title_art::build_title_screen(rom)) {
        m_art = std::move(*art);
        m_shown_scroll = m_art->vdp.line_scroll;
        m_shown_cram = m_art->vdp.cram;
        m_shown_sprites = m_art->vdp.sat;
        // m_canvas gets its first copy here, so later draws assign into storage that already
        // exists.
        m_canvas = m_art;
    }
    // The intro's palette was for the intro; the title fades in from its own.
    m_context.palette = {};

    // The music command is queued only when it differs from what the context says is playing, so
    // returning with the same music does not restart it. An unreadable byte clears the context's
    // music.
    if (auto music = rom::read_byte(rom, TITLE_MUSIC)) {
        if (m_context.music != *music) {
            m_sounds.push_back(*music);
            m_context.music = *music;
        }
    } else {
        m_context.music.reset();
    }
    // During the intro, updates where screen_ticks shares a bit with this mask skip the palette
    // step. A mask of 0 steps on every update.
    m_fade_mask = m_context.blink_mask;
    if (m_context.menu_open)
        open_menu();
}

std::unique_ptr<Title> Title::with_menu(modes::SceneContext context, Scenes scenes)
{
    auto title = std::make_unique<Title>(std::move(context), std::move(scenes));
    // The constructor has already opened the menu when the context asked for it.
    if (!title->m_menu_shown)
        title->open_menu();
    return title;
}

void Title::choose(std::uint8_t request)
{
    // The first request wins, and later ones are ignored until the scene leaves.
    if (m_pending != NO_REQUEST)
        return;
    m_pending = request;
    // A fade-in at step s becomes a fade-out at FADE_STEPS - s, so brightness continues without a
    // jump. A step past FADE_STEPS starts the fade-out at 0. A fade that is already out is left as
    // it is.
    if (m_fade.kind == render::Fade::Kind::In)
        m_fade = render::Fade::out(m_fade.step > render::FADE_STEPS ? 0 : render::FADE_STEPS - m_fade.step);
}

void Title::open_menu()
{
    // Clamped to row 6, the last of seven rows. set_status clamps again when only six rows exist.
    m_main.cursor = to_u32(std::min<std::uint64_t>(m_context.menu_row, 6));
    m_main.scroll = to_u32(m_context.menu_top);
    m_main.keep_visible(7);
    m_menu_shown = true;
    m_idle = IDLE_AFTER_MENU;
    // The frame text goes into the art's own video memory, so every later canvas copy carries it
    // until MenuBack restores the closed-menu text.
    if (m_art && m_context.rom)
        (void)front_vdp::write_text_record(m_art->vdp.vram, m_art->font_tiles, *m_context.rom,
                                           title_art::MENU_FRAME_TEXT);
}

void Title::remember()
{
    // Saved in the shared context so that a title built on return reopens the menu at the same row
    // and scroll.
    m_context.menu_row = m_main.cursor;
    m_context.menu_top = m_main.scroll;
    m_context.menu_open = true;
}

void Title::confirm_step(std::int32_t delta, std::uint16_t pressed)
{
    // Only two rows are selectable, and masking with 1 wraps the cursor. With delta -1, 0 becomes
    // 1, and with delta +1, 1 becomes 0. Row 1 is NEW GAME, and draw shows the cursor one row
    // lower because label 0 is the question.
    m_confirm.cursor = static_cast<std::uint32_t>(static_cast<std::int64_t>(m_confirm.cursor) + delta) & 1u;
    if (!(pressed & CHOOSE))
        return;
    if (m_confirm.cursor == CONFIRM_NEW_GAME)
        choose(std::uint8_t(Request::NewGame));
    // Choosing either row closes the question. CANCEL simply returns to the main menu.
    m_confirm_open = false;
}

void Title::menu_step(std::int32_t delta, std::uint16_t pressed)
{
    m_main.step(delta, row_count());
    if (!(pressed & CHOOSE))
        return;
    // When CONTINUE is listed, every row below NEW GAME moves down by one.
    std::uint32_t const g = m_continue ? 1 : 0;
    std::uint32_t const row = m_main.cursor;
    if (row == 0) {
        // With a save present, NEW GAME first asks for confirmation, with the cursor on CANCEL.
        if (g == 1) {
            m_confirm_open = true;
            m_confirm.cursor = 0;
            m_confirm.scroll = 0;
        } else {
            choose(std::uint8_t(Request::NewGame));
        }
        return;
    }
    if (g == 1 && row == 1)
        return choose(std::uint8_t(Request::Continue));
    constexpr std::array<Request, 5> BELOW { Request::PracticeMenu, Request::Options, Request::ProfileAchievements,
                                             Request::ProfileStatistics, Request::Quit };
    // Example: with CONTINUE, row 2 maps to index 0 (PracticeMenu) and row 6 to index 4 (Quit).
    // Without it, row 1 maps to index 0.
    std::uint32_t const below = row - g - 1;
    if (below >= BELOW.size())
        return;
    // Quit leaves without storing the menu position.
    if (BELOW[below] != Request::Quit)
        remember();
    choose(std::uint8_t(BELOW[below]));
}

std::optional<modes::Transition> Title::update(std::uint16_t, std::uint16_t pressed)
{
    // m_ticks counts this scene's updates. screen_ticks is the count shared through the context.
    ++m_ticks;
    ++m_context.screen_ticks;

    m_fade = m_fade.advance();
    if (m_fade.finished() && m_pending != NO_REQUEST && m_scenes) {
        // If the factory returns nothing, the request stays pending. Input then stays blocked, and
        // the build is retried on every later update.
        if (auto next = modes::make_scene(*m_scenes, m_context, m_pending))
            return next;
    }
    if (m_art) {
        // Captured before this update's intro or animation step, so draw always shows the state as
        // of the previous step.
        m_shown_scroll = m_art->vdp.line_scroll;
        m_shown_cram = m_art->vdp.cram;
        m_shown_sprites = m_art->vdp.sat;
    }

    // Before FIRST_ACTIVE_UPDATE nothing animates and input is ignored.
    if (m_ticks < FIRST_ACTIVE_UPDATE) {
        // The console skipped one frame count while the title settled.
        if (m_ticks == FRAME_COUNTER_HELD_AT)
            --m_context.screen_ticks;
        return std::nullopt;
    }
    // Once a request is pending, animation and input stop while the fade-out runs.
    if (m_pending != NO_REQUEST)
        return std::nullopt;

    if (m_intro) {
        if ((m_context.screen_ticks & m_fade_mask) != 0)
            return std::nullopt;
        // The intro lasts until a palette step changes nothing. Input is ignored until then.
        if (m_art && m_art->fade_step())
            return std::nullopt;
        m_intro = false;
        m_context.blink_mask = 0;
    }
    if (m_art)
        m_art->step(m_context.screen_ticks);

    // Pointer clicks merge with the pad's presses and are used only once.
    pressed |= m_pointer_buttons;
    m_pointer_buttons = 0;
    if (m_menu_shown) {
        if (m_confirm_open)
            confirm_step(direction(pressed), pressed);
        else
            menu_step(direction(pressed), pressed);
        // Every update with the menu open reloads the idle count, so the demo can only start with
        // the menu closed.
        m_idle = IDLE_AFTER_MENU;
    } else if (pressed & input::ALL_BUTTONS_MASK) {
        open_menu();
    }

    std::uint32_t const old = m_idle;
    m_idle = old > 0 ? old - 1 : 0;
    // The demo is chosen when the count that went in was 1 or less. From 720 that happens on the
    // 720th counted update without a button press.
    if (old <= 1)
        choose(std::uint8_t(Request::AttractDemo));
    return std::nullopt;
}

void Title::point_at(std::int32_t x, std::int32_t y, bool click)
{
    if (x < POINTER_LEFT || x > POINTER_RIGHT)
        return;
    menu::MenuList& list = m_confirm_open ? m_confirm : m_main;
    // The confirmation list is hit-tested over its two rows.
    std::uint32_t const rows = m_confirm_open ? 2 : row_count();
    if (auto row = menu::list_row_at(list, x + POINTER_SHIFT, y, rows)) {
        list.cursor = *row;
        // A click becomes a Start press on the next update, which selects the row that was just
        // put under the cursor.
        if (click)
            m_pointer_buttons |= button_bit(Button::Start);
    }
}

void Title::menu_event(input::MenuEvent const& event)
{
    // Ignored during the fade-out, the intro and the first updates, just as buttons are.
    if (m_pending != NO_REQUEST || m_intro || m_ticks < FIRST_ACTIVE_UPDATE)
        return;
    if (!m_menu_shown) {
        // With the menu closed, only a click opens it.
        if (std::holds_alternative<input::MenuClick>(event))
            open_menu();
        return;
    }
    if (std::holds_alternative<input::MenuBack>(event)) {
        // Back first drops any pending click. It closes the question if one is open, otherwise it
        // closes the menu and restores the closed-menu text that open_menu replaced.
        m_pointer_buttons = 0;
        if (m_confirm_open) {
            m_confirm_open = false;
            return;
        }
        m_menu_shown = false;
        if (m_art && m_context.rom)
            (void)front_vdp::write_text_record(m_art->vdp.vram, m_art->font_tiles, *m_context.rom,
                                               title_art::CLOSED_MENU_TEXT);
        return;
    }
    if (auto const* scroll = std::get_if<input::MenuScroll>(&event)) {
        if (m_confirm_open)
            m_confirm.scroll_by(scroll->delta, 2);
        else
            m_main.scroll_by(scroll->delta, row_count());
    } else if (auto const* hover = std::get_if<input::MenuHover>(&event)) {
        point_at(hover->x, hover->y, false);
    } else if (auto const* click = std::get_if<input::MenuClick>(&event)) {
        point_at(click->x, click->y, true);
    }
}

void Title::set_status(bool continue_available, std::string_view notice)
{
    m_continue = continue_available;
    // If CONTINUE disappears, a cursor on row 6 moves to row 5.
    m_main.cursor = std::min(m_main.cursor, row_count() - 1);
    m_main.keep_visible(row_count());
    // An empty notice keeps the current one, and the same text again does not restart the paging.
    if (!notice.empty() && notice != m_notice_source) {
        m_notice_source = notice;
        m_notice = text::upper_ascii(notice);
        m_notice_lines = text::wrap_words(m_notice, NOTICE_CHARS);
        m_notice_since = m_ticks;
    }
}

std::span<std::string const> Title::notice_page() const
{
    // Ceiling division. With one line per page, the page count equals the line count.
    std::size_t const pages = (m_notice_lines.size() + NOTICE_PAGE_LINES - 1) / NOTICE_PAGE_LINES;
    if (pages == 0)
        return {};
    // Example: with 3 lines and 400 ticks since the notice arrived, 400 / 180 = 2 and 2 % 3 = 2,
    // so the third line shows.
    std::size_t const first = (m_ticks - m_notice_since) / NOTICE_PAGE_TICKS % pages * NOTICE_PAGE_LINES;
    return std::span(m_notice_lines).subspan(first, std::min(NOTICE_PAGE_LINES, m_notice_lines.size() - first));
}

void Title::take_sound_commands(std::vector<std::uint8_t>& out)
{
    out.insert(out.end(), m_sounds.begin(), m_sounds.end());
    m_sounds.clear();
}

void Title::draw(render::Frame& frame)
{
    // Without art the whole frame is black, and no notice is drawn.
    if (!m_art || !m_canvas) {
        frame.clear(render::Color { 0, 0, 0 });
        return;
    }
    title_art::TitleArt& canvas = *m_canvas;
    // Copies the whole art and then puts back the VDP state captured by update, so the menu text
    // written below never reaches m_art.
    canvas = *m_art;
    canvas.vdp.line_scroll = m_shown_scroll;
    canvas.vdp.cram = m_shown_cram;
    canvas.vdp.sat = m_shown_sprites;
    rom::RomBytes const rom = m_context.rom ? rom::RomBytes(*m_context.rom) : rom::RomBytes {};
    if (m_menu_shown && m_confirm_open) {
        (void)title_art::write_title_menu_text(canvas, rom, CONFIRM_LABELS, 0, 3, m_confirm.cursor + 1);
    } else if (m_menu_shown) {
        std::span<std::string_view const> labels = m_continue
            ? std::span<std::string_view const>(MAIN_LABELS)
            : std::span<std::string_view const>(MAIN_LABELS_NO_CONTINUE);
        (void)title_art::write_title_menu_text(canvas, rom, labels, m_main.scroll, 3, m_main.cursor);
    }
    canvas.vdp.render(frame, m_fade);

    if (m_menu_shown && !m_confirm_open) {
        auto const page = notice_page();
        // The page's last line sits where a one-line notice does, the others above it.
        std::int32_t y = NOTICE_LAST_LINE_Y - 8 * static_cast<std::int32_t>(page.size());
        for (std::string const& line : page) {
            y += 8;
            text::draw_text(frame, m_context.text_art, line, 16, y, static_cast<std::uint32_t>(line.size()),
                            text::GlyphStyle { .color = notice_colour(m_fade) });
        }
    }
}

void add_title(std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // A weak pointer keeps the stored builders from owning themselves through these closures. If
    // they are gone, lock yields empty and the title never leaves, because update needs m_scenes.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    builders->title = [self](modes::SceneContext context) -> modes::ModePtr {
        return std::make_unique<Title>(std::move(context), self.lock());
    };
    builders->title_with_menu = [self](modes::SceneContext context) -> modes::ModePtr {
        return Title::with_menu(std::move(context), self.lock());
    };
}

} // namespace quillon::title
