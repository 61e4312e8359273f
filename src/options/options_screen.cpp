/*
 * Turns pad presses and pointer events into edits of the game options held in the scene context,
 * sound-test commands, and a local copy of the display settings. update advances the fade, handles
 * START and the auto-repeat of held directions, then passes the press mask to handle_input, which
 * acts on the tab bar or calls move_game or move_display. menu_event maps hover, click and scroll
 * onto the same row selection and made-up button presses. Sound bytes wait in m_sounds until
 * take_sound_commands drains them, and display edits set m_changed until take_display_settings
 * returns them. Leaving records the title request and fades out, and update returns the transition
 * only once that fade ends.
 */
#include "options/options_screen.h"

#include "input/input.h"
#include "rom/reader.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quillon::options {
namespace {

using input::Button;
using input::button_bit;

using namespace input::mask;
// The d-pad bits, kept apart from the buttons so the repeat logic in update only ever repeats
// directions.
constexpr std::uint16_t DIRECTIONS = LEFT | RIGHT | UP | DOWN;

// Stored in m_pending as a byte and told apart from NO_REQUEST.
constexpr auto TO_TITLE = static_cast<std::uint8_t>(modes::SceneRequest::Title);
// Command bytes pushed into m_sounds for the host to drain.
constexpr std::uint8_t STOP_ALL = 0xFF;
constexpr std::uint8_t FADE_MUSIC = 0xFC;
constexpr std::uint8_t STOP_EFFECTS = 0xFD;

// Cartridge offsets. Reads that fail give 0 through byte_or_zero, or skip the queued sound.
constexpr std::uint64_t LEVEL_POSITION = 0x8AC8;
constexpr std::uint64_t LEVEL_AT_POSITION = 0x8ACC;
constexpr std::uint64_t STARTING_SHURIKENS = 0x6174;
constexpr std::uint64_t INVINCIBLE_SEQUENCE = 0x8DAA;
constexpr std::uint64_t AMMO_UNLOCK_SOUND = 0x6036;
constexpr std::uint64_t INVINCIBLE_SOUND = 0x5C36;
constexpr std::uint8_t SEQUENCE_LENGTH = 5;

// The one shuriken value that step_ammo_unlock never counts toward the unlock.
constexpr std::uint8_t MELEE_ONLY = 8;
// The SHURIKENS row lists melee only first, then the stock rows from 3.
constexpr std::array<std::uint8_t, 9> SHURIKEN_ORDER { 8, 3, 4, 5, 6, 7, 0, 1, 2 };
// Controls wrap modulo this count, so scheme 5 plus 1 gives 0, and 0 minus 1 gives 5.
constexpr std::uint8_t CONTROL_SCHEMES = 6;

// Display rows whose value is a flag or a choice: a held direction must not flip them again.
constexpr bool toggles(DisplayRow row)
{
    // update strips left and right from repeated presses on these rows, while up and down still
    // repeat.
    return row == DisplayRow::Fullscreen || row == DisplayRow::View || row == DisplayRow::PixelScale
        || row == DisplayRow::Waves || row == DisplayRow::CrtFilter;
}

bool exactly_one(std::uint16_t pressed, std::uint16_t a, std::uint16_t b)
{
    // Pressing both bits at once cancels out. LEFT|RIGHT gives false, so neither a tab switch nor
    // a value step happens.
    return ((pressed & a) != 0) != ((pressed & b) != 0);
}

std::int32_t right_minus_left(std::uint16_t pressed)
{
    // Gives +1 for right alone, -1 for left alone, and 0 when both or neither are pressed.
    return ((pressed & RIGHT) ? 1 : 0) - ((pressed & LEFT) ? 1 : 0);
}

// A remainder that is never negative, for modulus > 0. euclid(-1, 4) is ((-1) + 4) % 4 = 3, where
// plain -1 % 4 is -1.
std::int32_t euclid(std::int32_t value, std::int32_t modulus) { return ((value % modulus) + modulus) % modulus; }

// Game rows by screen line: first line, last line.
struct Span {
    // Both bounds are inclusive.
    std::int32_t first, last;
};
constexpr std::array<Span, 7> GAME_ROW_LINES {
    { { 32, 47 }, { 48, 63 }, { 64, 127 }, { 132, 147 }, { 148, 163 }, { 164, 179 }, { 180, 195 } }
};
// Tops of the first nine DisplayRow values, in enum order. Each row covers
// top..top+DISPLAY_ROW_SPAN inclusive, so the rows do not overlap.
constexpr std::array<std::int32_t, 9> DISPLAY_ROW_TOPS { 44, 56, 68, 96, 108, 136, 148, 160, 172 };
constexpr std::int32_t DISPLAY_ROW_SPAN = 11;
// Back and Reset share this line and are told apart by x.
constexpr std::int32_t BOTTOM_ROW_TOP = 184;
// An inclusive span of 64 pixels, mapped to 0..100 by set_slider.
constexpr std::int32_t SLIDER_LEFT = 216;
constexpr std::int32_t SLIDER_RIGHT = 279;

} // namespace

// m_context is declared before m_sound_test, so it is already set when m_sound_test reads its rom.
// m_sounds starts with STOP_ALL, so the first drain silences whatever played before.
OptionsScreen::OptionsScreen(modes::SceneContext context, Scenes scenes)
    : m_context(std::move(context))
    , m_scenes(std::move(scenes))
    , m_sound_test(m_context.rom ? rom::RomBytes(*m_context.rom) : rom::RomBytes {})
    , m_sounds { STOP_ALL }
{
    // When the art fails to load, m_art stays empty and has_art reports false.
    if (auto art = title_art::TitleArt::load(rom())) {
        m_art = std::move(*art);
        // The backdrop shows at once; only the screen's fade darkens it.
        m_art->vdp.cram = m_art->target;
    }
}

// Without a ROM the byte view is empty, so every read fails and byte_or_zero yields 0.
rom::RomBytes OptionsScreen::rom() const { return m_context.rom ? rom::RomBytes(*m_context.rom) : rom::RomBytes {}; }

// A failed read comes back as 0, which cannot be told apart from a stored zero.
std::uint8_t OptionsScreen::byte_or_zero(std::uint64_t position) const
{
    return rom::read_byte(rom(), position).value_or(0);
}

void OptionsScreen::leave()
{
    // Stop-all is queued on every call, even when a request already waits.
    m_sounds.push_back(STOP_ALL);
    if (m_pending != NO_REQUEST)
        return;
    // The request and the fade are set only once.
    m_pending = TO_TITLE;
    // A fade-in still running becomes a fade-out starting at FADE_STEPS minus its step, or at 0
    // when the step is past FADE_STEPS. Any other fade is left as it is.
    if (m_fade.kind == render::Fade::Kind::In)
        m_fade = render::Fade::out(m_fade.step > render::FADE_STEPS ? 0 : render::FADE_STEPS - m_fade.step);
}

std::optional<modes::Transition> OptionsScreen::update(std::uint16_t held, std::uint16_t pressed)
{
    // Both counters and the fade advance on every update, even while leaving.
    ++m_ticks;
    ++m_context.screen_ticks;
    m_fade = m_fade.advance();
    // While a request waits, input is ignored. The transition is returned on the first update
    // where the fade has finished and builders exist. Without builders this keeps returning
    // nullopt.
    if (m_pending != NO_REQUEST) {
        if (m_fade.finished() && m_scenes)
            return modes::make_scene(*m_scenes, m_context, m_pending);
        return std::nullopt;
    }
    // START leaves from any tab or row, even during the fade-in.
    if (pressed & START) {
        leave();
        return std::nullopt;
    }
    // All other input waits until the fade-in has reached its full step.
    if (m_fade != render::Fade::in(render::FADE_STEPS))
        return std::nullopt;

    std::uint16_t const dirs = held & DIRECTIONS;
    // A fresh direction press, releasing every direction, or changing the held set restarts the
    // delay.
    if ((pressed & DIRECTIONS) || dirs == 0 || dirs != m_last_dirs) {
        m_repeat = 0;
    } else if (++m_repeat >= REPEAT_DELAY) {
        std::uint16_t repeated = dirs;
        if (m_tab == Tab::Display && !m_tab_focus && toggles(DisplayRow(m_display_row)))
            repeated &= UP | DOWN;
        pressed |= repeated;
        m_repeat = REPEAT_DELAY - REPEAT_PERIOD;
    }
    // Remembered so the next update can see the held set change.
    m_last_dirs = dirs;
    handle_input(pressed);
    return std::nullopt;
}

void OptionsScreen::switch_tab(Tab tab)
{
    // Picking the current tab does nothing, so pressing Y again neither stops sound nor clears the
    // status. Each tab keeps its selected row.
    if (tab == m_tab)
        return;
    m_tab = tab;
    m_repeat = 0;
    m_ammo_counter = 0;
    m_status.clear();
    m_sounds.push_back(STOP_ALL);
}

void OptionsScreen::select_game_row(std::uint8_t row)
{
    // Re-selecting the same row keeps the ammo counter running. Only a real change resets it.
    if (row == m_game_row)
        return;
    m_game_row = row;
    m_ammo_counter = 0;
    m_status.clear();
}

void OptionsScreen::handle_input(std::uint16_t pressed)
{
    // X picks Game and Y picks Display. Y wins when both are pressed.
    if (pressed & (X | Y)) {
        switch_tab((pressed & Y) ? Tab::Display : Tab::Game);
        return;
    }
    // On the tab bar, left or right switches tab. Up, down, C or B enters the tab: up goes to its
    // last row and the rest go to row 0. A switch and an entry can both happen in the same call.
    if (m_tab_focus) {
        if (exactly_one(pressed, LEFT, RIGHT))
            switch_tab((pressed & LEFT) ? Tab::Game : Tab::Display);
        bool const vertical = exactly_one(pressed, UP, DOWN);
        if (vertical || (pressed & (C | B))) {
            bool const up = vertical && (pressed & UP);
            m_tab_focus = false;
            if (m_tab == Tab::Display)
                m_display_row = up ? LAST_DISPLAY_ROW : 0;
            else
                select_game_row(up ? LAST_GAME_ROW : 0);
        }
        return;
    }
    if (m_tab == Tab::Game)
        move_game(pressed);
    else
        move_display(pressed);
}

void OptionsScreen::move_game(std::uint16_t pressed)
{
    // Moving past the first or last row puts focus on the tab bar instead of wrapping.
    if (exactly_one(pressed, UP, DOWN)) {
        std::int32_t const row = m_game_row + ((pressed & DOWN) ? 1 : -1);
        if (row < 0 || row > LAST_GAME_ROW) {
            m_tab_focus = true;
            m_ammo_counter = 0;
        } else {
            select_game_row(static_cast<std::uint8_t>(row));
        }
        return;
    }
    std::int32_t const d = right_minus_left(pressed);
    // A gives +1 and B gives -1, ahead of the pad. The sound rows get the pad-only d instead,
    // because A, B and C have their own meanings there.
    std::int32_t const h = (pressed & A) ? 1 : (pressed & B) ? -1 : d;
    switch (GameRow(m_game_row)) {
    case GameRow::Level: change_level(h); break;
    case GameRow::Shurikens:
        // While this row is selected, move_game runs on every update, even with nothing pressed,
        // so the unlock counts updates. It runs before the change so that a step clears the
        // unlock.
        step_ammo_unlock(h);
        change_shurikens(h);
        break;
    case GameRow::Controls:
        m_context.options.control = static_cast<std::uint8_t>(euclid(m_context.options.control + h, CONTROL_SCHEMES));
        break;
    case GameRow::Music: sound_row(SoundList::Music, pressed, d); break;
    case GameRow::Effect: sound_row(SoundList::Effect, pressed, d); break;
    case GameRow::Voice: sound_row(SoundList::Voice, pressed, d); break;
    // START is handled in update, but point_game sends START straight into handle_input, and that
    // reaches this case.
    case GameRow::Back:
        if (pressed & (C | B | START | A))
            leave();
        break;
    }
}

void OptionsScreen::change_level(std::int32_t h)
{
    // The level's low two bits look up its place in a four-entry table. That place is stepped with
    // wrap and mapped back through a second table. For example, place 3 with h = +1 gives
    // euclid(4, 4) = 0. Without a ROM every read is 0, so the level becomes 0.
    if (h == 0)
        return;
    // The row lists the levels in the cartridge's order, not by number.
    std::uint8_t const position = byte_or_zero(LEVEL_POSITION + (m_context.options.level & 3));
    std::int32_t const next = euclid(position + h, 4);
    m_context.options.level = static_cast<std::uint8_t>(byte_or_zero(LEVEL_AT_POSITION + next) & 3);
}

void OptionsScreen::change_shurikens(std::int32_t h)
{
    if (h == 0)
        return;
    // A value missing from the order counts as index 0. For example, 3 (index 1) with h = -1 gives
    // 8, and 2 (index 8) with h = +1 gives euclid(9, 9) = 0, which is 8.
    auto const found = std::ranges::find(SHURIKEN_ORDER, m_context.options.shurikens);
    std::int32_t const at
        = found == SHURIKEN_ORDER.end() ? 0 : static_cast<std::int32_t>(found - SHURIKEN_ORDER.begin());
    m_context.options.shurikens = SHURIKEN_ORDER[euclid(at + h, std::int32_t(SHURIKEN_ORDER.size()))];
}

// Resting on a stock row that starts empty, with the sound test's S.E. index on
// the one effect, long enough: infinite shurikens. Anything else resets it.
void OptionsScreen::step_ammo_unlock(std::int32_t h)
{
    auto& options = m_context.options;
    // Any step, melee only, or a stock value whose starting count byte is not 0 clears the unlock.
    // So changing the value after unlocking takes it away again.
    if (h != 0 || options.shurikens == MELEE_ONLY || byte_or_zero(STARTING_SHURIKENS + (options.shurikens & 7)) != 0) {
        options.infinite = false;
        m_ammo_counter = 0;
        return;
    }
    ++m_ammo_counter;
    // The test fires only on the exact update count. After a success the counter keeps climbing
    // past it, so the unlock sound is queued once.
    if (m_ammo_counter != AMMO_UNLOCK_UPDATES)
        return;
    if (sound_index(SoundList::Effect) == AMMO_UNLOCK_EFFECT) {
        options.infinite = true;
        if (auto sound = rom::read_byte(rom(), AMMO_UNLOCK_SOUND))
            m_sounds.push_back(*sound);
    } else {
        options.infinite = false;
        m_ammo_counter = 0;
    }
}

void OptionsScreen::sound_row(SoundList list, std::uint16_t pressed, std::int32_t d)
{
    // B plays, C stops (everything on the music row, effects and voices on the others), and A
    // fades, on the music row only. The index still steps by the pad, so a button and a direction
    // in the same update both take effect.
    if (pressed & B) {
        play(list);
    } else if (pressed & C) {
        m_sounds.push_back(list == SoundList::Music ? STOP_ALL : STOP_EFFECTS);
        m_status = list == SoundList::Music ? "SOUND TEST STOPPED" : "EFFECTS AND VOICES STOPPED";
    } else if ((pressed & A) && list == SoundList::Music) {
        m_sounds.push_back(FADE_MUSIC);
        m_status = "MUSIC FADING OUT";
    }
    auto& index = m_index[static_cast<std::size_t>(list)];
    // Each list keeps its own index, and it survives tab switches.
    index = m_sound_test.next(rom(), list, index, d);
}

void OptionsScreen::play(SoundList list)
{
    std::uint16_t const index = sound_index(list);
    auto const id = m_sound_test.id(rom(), list, index);
    // When the id cannot be read nothing is queued, but the status still names the index. For
    // music, the empty id then ends the invincibility sequence.
    if (id)
        m_sounds.push_back(*id);
    if (list == SoundList::Music)
        see_music_play(id);
    constexpr std::array<std::string_view, 3> LABELS { "MUSIC", "S.E.", "VOICE" };
    // For example, "LAST PLAYED: S.E. 41".
    m_status = fmt::format("LAST PLAYED: {} {:02}", LABELS[static_cast<std::size_t>(list)], index);
}

// Five music plays in the cartridge's order unlock invincibility; one wrong
// play ends the chance until the screen is made again.
void OptionsScreen::see_music_play(std::optional<std::uint8_t> id)
{
    if (!m_sequence_active)
        return;
    // The flag is cleared before comparing and restored only on a match, so an unreadable expected
    // byte or a missing id also ends the chance.
    auto const expected = rom::read_byte(rom(), INVINCIBLE_SEQUENCE + m_sequence_progress);
    m_sequence_active = false;
    if (!id || !expected || *id != *expected)
        return;
    // Progress 0..3 advances. The fifth match sets invincibility and leaves the sequence inactive,
    // so later plays do nothing.
    if (m_sequence_progress + 1 < SEQUENCE_LENGTH) {
        ++m_sequence_progress;
        m_sequence_active = true;
        return;
    }
    m_context.options.invincible = true;
    if (auto sound = rom::read_byte(rom(), INVINCIBLE_SOUND))
        m_sounds.push_back(*sound);
}

void OptionsScreen::move_display(std::uint16_t pressed)
{
    // Moving past either end focuses the tab bar, as in move_game.
    if (exactly_one(pressed, UP, DOWN)) {
        std::int32_t const row = m_display_row + ((pressed & DOWN) ? 1 : -1);
        if (row < 0 || row > LAST_DISPLAY_ROW)
            m_tab_focus = true;
        else
            m_display_row = static_cast<std::uint8_t>(row);
        return;
    }
    auto const row = DisplayRow(m_display_row);
    // Back and Reset sit on one line: left selects Back, right selects Reset, and A, B or C
    // activates the selected one.
    if (row == DisplayRow::Back || row == DisplayRow::Reset) {
        if (pressed & LEFT)
            m_display_row = std::uint8_t(DisplayRow::Back);
        else if (pressed & RIGHT)
            m_display_row = std::uint8_t(DisplayRow::Reset);
        else if ((pressed & (C | B | A)) && row == DisplayRow::Back)
            leave();
        else if (pressed & (C | B | A))
            reset_display();
        return;
    }
    // A single left or right gives -1 or +1. Otherwise A, B or C gives +1, which flips toggles and
    // raises numbers.
    std::int32_t const delta = exactly_one(pressed, LEFT, RIGHT) ? right_minus_left(pressed)
        : (pressed & (C | B | A))                                ? 1
                                                                 : 0;
    change_display_row(delta);
}

bool OptionsScreen::display_row_enabled(DisplayRow row) const
{
    // Window scale needs windowed mode and Aspect needs the non-widescreen view. Both CRT rows
    // need no reported CRT error, and Curvature also needs the filter on.
    switch (row) {
    case DisplayRow::Window: return !m_display.fullscreen;
    case DisplayRow::Aspect: return !m_display.widescreen;
    case DisplayRow::CrtFilter: return !m_crt_error;
    case DisplayRow::Curvature: return m_display.crt && !m_crt_error;
    default: return true;
    }
}

void OptionsScreen::change_display_row(std::int32_t delta)
{
    // Nothing can be edited until display_context has supplied settings.
    if (delta == 0 || !m_known)
        return;
    auto const row = DisplayRow(m_display_row);
    if (!display_row_enabled(row))
        return;
    auto& s = m_display;
    // A toggle ignores the sign of delta, so left and right both flip it.
    auto toggle = [this](bool& flag) {
        flag = !flag;
        m_changed = true;
    };
    // The clamp is done in 64 bits before narrowing, so scale 8 plus 1 stays 8 and leaves
    // m_changed unset.
    auto number = [this, delta]<typename T>(T& value, std::int32_t low, std::int32_t high) {
        auto const moved = static_cast<T>(std::clamp<std::int64_t>(std::int64_t(value) + delta, low, high));
        m_changed |= moved != value;
        value = moved;
    };
    switch (row) {
    case DisplayRow::Fullscreen: return toggle(s.fullscreen);
    case DisplayRow::Window: return number(s.scale, 1, 8);
    case DisplayRow::View: return toggle(s.widescreen);
    case DisplayRow::Aspect: {
        // A stored value of 3 or more is first reduced modulo 3. Then 2 plus 1 gives 0, and 0
        // minus 1 gives 2.
        auto const aspect = static_cast<std::size_t>(euclid(static_cast<std::int32_t>(s.aspect % 3) + delta, 3));
        m_changed |= aspect != s.aspect;
        s.aspect = aspect;
        return;
    }
    case DisplayRow::PixelScale: return toggle(s.integer_scale);
    case DisplayRow::Waves: return toggle(s.smooth_wave_effects);
    case DisplayRow::CrtFilter: return toggle(s.crt);
    case DisplayRow::Curvature: return number(s.crt_curvature, 0, 100);
    case DisplayRow::Scanlines: return number(s.scanlines, 0, 100);
    case DisplayRow::Back:
    case DisplayRow::Reset: return;
    }
}

void OptionsScreen::reset_display()
{
    if (!m_known)
        return;
    // m_changed is set only when the defaults actually differ from the current settings.
    settings::DisplaySettings const defaults;
    if (m_display != defaults) {
        m_display = defaults;
        m_changed = true;
    }
}

void OptionsScreen::set_slider(DisplayRow row, std::int32_t x, bool alternate)
{
    if (!m_known)
        return;
    // A right click steps the selected row down by one instead of setting it. point_display has
    // just selected that row.
    if (alternate)
        return change_display_row(-1);
    if (!display_row_enabled(row))
        return;
    // For example, x 216 gives 0, 247 gives 3100 / 63 = 49, and 279 gives 100.
    auto const value = static_cast<std::uint8_t>(std::clamp((x - SLIDER_LEFT) * 100 / 63, 0, 100));
    // Only Curvature and Scanlines reach here. Any other row writes scanlines.
    std::uint8_t& field = row == DisplayRow::Curvature ? m_display.crt_curvature : m_display.scanlines;
    m_changed |= field != value;
    field = value;
}

void OptionsScreen::point_game(std::int32_t x, std::int32_t y, std::optional<bool> click)
{
    // Hovering selects the row under y and leaves the tab bar.
    auto const found = std::ranges::find_if(GAME_ROW_LINES, [y](Span s) { return y >= s.first && y <= s.last; });
    if (found == GAME_ROW_LINES.end())
        return;
    auto const row = static_cast<std::uint8_t>(found - GAME_ROW_LINES.begin());
    m_tab_focus = false;
    m_repeat = 0;
    select_game_row(row);
    // Clicks act only within the first 16 lines of a span, so the lower part of the 64..127 span
    // only selects.
    if (!click || y > found->first + 15)
        return;
    bool const alternate = *click;
    std::uint16_t button = 0;
    switch (GameRow(row)) {
    case GameRow::Music:
    case GameRow::Effect:
    // A right click stops. A left click plays left of x 120, steps back up to 215, and steps
    // forward from 216.
    case GameRow::Voice: button = alternate ? C : x < 120 ? B : x < 216 ? LEFT : RIGHT; break;
    case GameRow::Back: button = START; break;
    default: button = alternate || x < 216 ? LEFT : RIGHT; break;
    }
    // The made-up press goes through handle_input. On the Shurikens row a click is a step, so it
    // resets the unlock counter.
    handle_input(button);
}

void OptionsScreen::point_display(std::int32_t x, std::int32_t y, std::optional<bool> click)
{
    std::optional<DisplayRow> row;
    for (std::size_t i = 0; i < DISPLAY_ROW_TOPS.size(); ++i) {
        // The spans never overlap, so at most one top matches.
        if (y >= DISPLAY_ROW_TOPS[i] && y <= DISPLAY_ROW_TOPS[i] + DISPLAY_ROW_SPAN)
            row = DisplayRow(i);
    }
    if (y >= BOTTOM_ROW_TOP && y <= BOTTOM_ROW_TOP + DISPLAY_ROW_SPAN) {
        // A click at x 112..119 on this line selects nothing.
        if (x < 112)
            row = DisplayRow::Back;
        else if (x >= 120)
            row = DisplayRow::Reset;
    }
    if (!row)
        return;
    m_tab_focus = false;
    m_repeat = 0;
    m_display_row = std::uint8_t(*row);
    if (!click)
        return;
    bool const alternate = *click;
    // Back and Reset act on either mouse button.
    if (*row == DisplayRow::Back)
        return leave();
    if (*row == DisplayRow::Reset)
        return reset_display();
    bool const on_slider
        = (*row == DisplayRow::Curvature || *row == DisplayRow::Scanlines) && x >= SLIDER_LEFT && x <= SLIDER_RIGHT;
    if (on_slider)
        return set_slider(*row, x, alternate);
    // A click left of the slider, or any right click, steps down. Clicks right of it step up.
    change_display_row(alternate || x < SLIDER_LEFT ? -1 : 1);
}

void OptionsScreen::menu_event(input::MenuEvent const& event)
{
    // Back leaves even during the fade-in, but only once.
    if (std::holds_alternative<input::MenuBack>(event)) {
        if (m_pending == NO_REQUEST)
            leave();
        return;
    }
    // Everything else waits for the full fade-in and is ignored once a request is pending.
    if (m_fade != render::Fade::in(render::FADE_STEPS) || m_pending != NO_REQUEST)
        return;
    if (auto const* scroll = std::get_if<input::MenuScroll>(&event)) {
        m_tab_focus = false;
        m_repeat = 0;
        // Scrolling clamps at the first and last rows instead of wrapping.
        if (m_tab == Tab::Game)
            select_game_row(static_cast<std::uint8_t>(
                std::clamp<std::int64_t>(std::int64_t(m_game_row) + scroll->delta, 0, LAST_GAME_ROW)));
        else
            m_display_row = static_cast<std::uint8_t>(
                std::clamp<std::int64_t>(std::int64_t(m_display_row) + scroll->delta, 0, LAST_DISPLAY_ROW));
        return;
    }
    std::int32_t x = 0, y = 0;
    std::optional<bool> click;
    if (auto const* hover = std::get_if<input::MenuHover>(&event)) {
        x = hover->x;
        y = hover->y;
    } else if (auto const* c = std::get_if<input::MenuClick>(&event)) {
        x = c->x;
        y = c->y;
        click = c->alternate;
    }
    // Hovering the tab bar (Game at x 112..175, Display at 184..295) only moves focus to it. A
    // left click also switches tab.
    if (y >= 12 && y <= 27 && ((x >= 112 && x <= 175) || (x >= 184 && x <= 295))) {
        m_tab_focus = true;
        m_repeat = 0;
        m_ammo_counter = 0;
        Tab const under = x <= 175 ? Tab::Game : Tab::Display;
        if (click && !*click)
            switch_tab(under);
        return;
    }
    // Other event kinds keep x = 0 and stop here.
    if (x < 24 || x > 303)
        return;
    if (m_tab == Tab::Game)
        point_game(x, y, click);
    else
        point_display(x, y, click);
}

void OptionsScreen::display_context(settings::DisplaySettings const& display,
                                    std::optional<std::string> const& crt_error)
{
    // The host's settings replace the local copy only while no edit waits, so an edit not yet
    // taken is not overwritten.
    if (!m_changed)
        m_display = display;
    m_known = true;
    m_crt_error = crt_error;
}

std::optional<settings::DisplaySettings> OptionsScreen::take_display_settings()
{
    // Each batch of edits is returned once. Clearing the flag lets later display_context calls
    // refresh the copy.
    if (!m_changed)
        return std::nullopt;
    m_changed = false;
    return m_display;
}

void OptionsScreen::set_options(game_types::GameOptions const& options)
{
    m_context.options = options;
    // The unlock count does not carry over to new options. The invincibility sequence state is
    // untouched.
    m_ammo_counter = 0;
}

void OptionsScreen::take_sound_commands(std::vector<std::uint8_t>& out)
{
    // Commands are appended in the order they were queued, and the queue is then emptied.
    out.insert(out.end(), m_sounds.begin(), m_sounds.end());
    m_sounds.clear();
}

void add_options_screen(std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // A weak reference keeps the stored lambda from owning the builders that hold it. If the
    // builders are gone, lock gives null and the screen never returns a transition.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    builders->options_screen = [self](modes::SceneContext context) -> modes::ModePtr {
        return std::make_unique<OptionsScreen>(std::move(context), self.lock());
    };
}

} // namespace quillon::options
