/*
 * Draws the options screen into a frame: the screen's art or black, a panel with the title, two
 * tabs, then the active tab's rows and two help lines, with the screen's fade applied last. Each
 * tab walks its row tables by index, so GAME_TOPS and GAME_LABELS, and DISPLAY_TOPS and
 * DISPLAY_LABELS, must stay in step with the GameRow and DisplayRow enums and with LAST_GAME_ROW
 * and LAST_DISPLAY_ROW. Values come from the shared options, the display settings and cartridge
 * bytes, and text goes through the context's text art. While the tab strip has focus, no row is
 * highlighted.
 */
#include "options/options_screen.h"

#include "render/frame.h"
#include "rom/reader.h"
#include "text/front_text.h"
#include "text/menu_colours.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

namespace quillon::options {
namespace {

constexpr render::Color PANEL = text::MENU_PANEL;
constexpr render::Color FILL = text::MENU_FILL;
constexpr render::Color GOLD = text::MENU_GOLD;
constexpr render::Color TEXT = text::MENU_TEXT;
constexpr render::Color DIM = text::MENU_DIM;
// The controls box of the GAME tab.
constexpr render::Color BOX { 16, 22, 38 };

// Cartridge offsets: level names in 8-byte slots, four bytes of button indices per classic scheme,
// button names at those indices, and starting shuriken counts by option value.
constexpr std::uint64_t LEVEL_NAMES = 0x8B42;
constexpr std::uint64_t SCHEME_BUTTONS = 0x8D3C;
constexpr std::uint64_t BUTTON_NAMES = 0x8D4C;
constexpr std::uint64_t STARTING_SHURIKENS = 0x6174;
// A shurikens value of 8 means melee only; other values use only their low three bits.
constexpr std::uint8_t MELEE_ONLY = 8;

// Row tops in pixels, indexed by GameRow; the gap after 64 leaves room for the controls box, which
// spans y 82 to 127.
constexpr std::array<std::int32_t, 7> GAME_TOPS { 32, 48, 64, 132, 148, 164, 180 };
constexpr std::array<std::string_view, 7> GAME_LABELS { "LEVEL", "SHURIKENS", "CONTROLS", "MUSIC",
                                                        "S.E.",  "VOICE",     "BACK" };
constexpr std::array<std::string_view, 6> SCHEME_NAMES { "CLASSIC 1", "CLASSIC 2", "CLASSIC 3",
                                                         "CLASSIC 4", "6 BUTTON",  "DEDICATED" };
// The six-button schemes' texts: six in two columns, then one line.
constexpr std::array<std::array<std::string_view, 7>, 2> SIX_BUTTON_TEXTS { {
    { "A:GUARD", "B:MELEE", "C:JUMP", "X:THROW", "Y:THROW", "Z:NINJUTSU", "MODE:CYCLE  START:PAUSE" },
    { "A:NINJUTSU", "B:MELEE", "C:JUMP", "X:THROW", "Y:GUARD", "Z:NINJUTSU", "MODE:CYCLE  START:PAUSE" },
} };

// Back and Reset share top 184 and sit side by side, at the x values display_box gives them.
constexpr std::array<std::int32_t, 11> DISPLAY_TOPS { 44, 56, 68, 96, 108, 136, 148, 160, 172, 184, 184 };
constexpr std::array<std::string_view, 11> DISPLAY_LABELS { "FULLSCREEN",  "WINDOW", "VIEW",         "ASPECT",
                                                            "PIXEL SCALE", "WAVES",  "CRT FILTER",   "CURVATURE",
                                                            "SCANLINES",   "BACK",   "RESET DISPLAY" };
constexpr std::string_view TAB_HELP = "LEFT/RIGHT:TABS DOWN:OPTIONS";
constexpr std::string_view CHANGE_HELP = "L/R:CHANGE X/Y:TABS START:BACK";
constexpr std::string_view CRT_UNAVAILABLE = "CRT UNAVAILABLE / FLAT OUTPUT";

struct RowBox {
    std::int32_t x, width;
};

RowBox display_box(DisplayRow row)
{
    if (row == DisplayRow::Back)
        return { 24, 88 };
    if (row == DisplayRow::Reset)
        return { 120, 184 };
    return { 24, 280 };
}

// The row's arrows: columns narrowing outward from the tallest, which starts at `top`.
void draw_arrows(render::Frame& frame, std::int32_t top, render::Color colour)
{
    // At k 0 the columns are 8 pixels tall at x 133 and 290; each step moves one pixel outward and
    // down and drops two in height, ending 2 tall at x 130 and 293.
    for (std::int32_t k = 0; k < 4; ++k) {
        frame.rect(133 - k, top + k, 1, 8 - 2 * k, colour);
        frame.rect(290 + k, top + k, 1, 8 - 2 * k, colour);
    }
}

std::string trimmed_rom_text(rom::RomBytes rom, std::uint64_t position, std::size_t length)
{
    // Empty when the bytes are out of range or all whitespace; otherwise leading and trailing
    // whitespace is stripped, so "  AB  " becomes "AB".
    if (!rom::has_bytes(rom, position, length))
        return {};
    std::string out(reinterpret_cast<char const*>(rom.data() + position), length);
    auto const first = out.find_first_not_of(" \t\r\n\v\f");
    if (first == std::string::npos)
        return {};
    auto const last = out.find_last_not_of(" \t\r\n\v\f");
    return out.substr(first, last - first + 1);
}

} // namespace

void OptionsScreen::text(render::Frame& frame, std::int32_t x, std::int32_t y, std::string_view line,
                         render::Color colour) const
{
    text::draw_options_line(m_context.text_art, frame, x, y, line, colour);
}

void OptionsScreen::draw(render::Frame& frame)
{
    frame.center_content();
    if (m_art)
        m_art->vdp.render(frame, render::Fade::in(render::FADE_STEPS));
    else
        frame.clear(render::Color { 0, 0, 0 });
    // Order matters: the panel covers the background, and the fade comes last so it dims
    // everything drawn.
    frame.rect(16, 8, 288, 212, PANEL);
    text(frame, 24, 16, "OPTIONS", GOLD);
    draw_tabs(frame);
    if (m_tab == Tab::Game)
        draw_game_tab(frame);
    else
        draw_display_tab(frame);
    frame.fade(m_fade);
}

void OptionsScreen::draw_tabs(render::Frame& frame) const
{
    bool const game = m_tab == Tab::Game;
    frame.rect(112, 12, 64, 16, game ? FILL : PANEL);
    frame.rect(184, 12, 112, 16, game ? PANEL : FILL);
    // The active tab gets the fill colour and a gold underline at y 27; tab focus adds a gold line
    // along its top.
    RowBox const active = game ? RowBox { 112, 64 } : RowBox { 184, 112 };
    frame.rect(active.x, 27, active.width, 1, GOLD);
    if (m_tab_focus)
        frame.rect(active.x, 12, active.width, 1, GOLD);
    text(frame, 128, 16, "GAME", game ? GOLD : DIM);
    text(frame, 212, 16, "DISPLAY", game ? DIM : GOLD);
    frame.rect(24, 29, 272, 1, FILL);
}

std::string OptionsScreen::game_value(GameRow row) const
{
    auto const& options = m_context.options;
    switch (row) {
    // Level names come straight from the cartridge; a level whose slot lies outside the data shows
    // an empty value.
    case GameRow::Level: return trimmed_rom_text(rom(), LEVEL_NAMES + 8 * std::uint64_t { options.level }, 8);
    case GameRow::Shurikens:
        // Melee only wins over infinite; otherwise the number shown is the cartridge byte for the
        // low three bits.
        if (options.shurikens == MELEE_ONLY)
            return "DISABLE";
        if (options.infinite)
            return "INFINITE";
        return fmt::format("{}", byte_or_zero(STARTING_SHURIKENS + (options.shurikens & 7)));
    case GameRow::Controls:
        // Control values past the table show the last name.
        return std::string(SCHEME_NAMES[std::min<std::size_t>(options.control, SCHEME_NAMES.size() - 1)]);
    case GameRow::Music:
    case GameRow::Effect:
    case GameRow::Voice: {
        // Relies on Music, Effect and Voice being consecutive, so subtracting Music gives each its
        // sound list.
        auto const list = SoundList(std::uint8_t(row) - std::uint8_t(GameRow::Music));
        std::uint16_t const index = sound_index(list);
        // Example: index 7 shows as "07" followed by a space and the sound's name.
        return fmt::format("{:02} {}", index, m_sound_test.name(rom(), list, index));
    }
    case GameRow::Back: break;
    }
    return {};
}

void OptionsScreen::draw_game_tab(render::Frame& frame) const
{
    for (std::uint8_t row = 0; row <= LAST_GAME_ROW; ++row) {
        std::int32_t const top = GAME_TOPS[row];
        bool const selected = row == m_game_row;
        // The row highlight is withheld while the tab strip has focus.
        if (selected && !m_tab_focus) {
            frame.rect(24, top, 280, 16, FILL);
            frame.rect(24, top + 2, 2, 12, GOLD);
        }
        render::Color const colour = selected ? GOLD : TEXT;
        text(frame, 32, top + 4, GAME_LABELS[row], colour);
        // Back shows only its label, with no arrows or value.
        if (GameRow(row) == GameRow::Back)
            continue;
        draw_arrows(frame, top + 4, colour);
        text(frame, 144, top + 4, game_value(GameRow(row)), colour);
    }
    draw_controls(frame);
    frame.rect(24, 196, 272, 1, FILL);
    text(frame, 24, 200, game_help(), TEXT);

    auto const row = GameRow(m_game_row);
    bool const sound = row == GameRow::Music || row == GameRow::Effect || row == GameRow::Voice;
    std::string_view second;
    // A non-empty status replaces the hint only on the three sound rows.
    if (sound && !m_status.empty()) {
        second = m_status;
    } else {
        auto const& options = m_context.options;
        switch (row) {
        case GameRow::Level:
        case GameRow::Back: second = "APPLIES TO YOUR NEXT NEW GAME"; break;
        case GameRow::Shurikens:
            if (options.shurikens == MELEE_ONLY)
                second = "MELEE ONLY / NO AMMO PICKUPS";
            else if (!options.infinite && byte_or_zero(STARTING_SHURIKENS + (options.shurikens & 7)) == 0)
                second = "START EMPTY / AMMO PICKUPS ON";
            else
                second = "STARTING AND RESPAWN AMMO";
            break;
        case GameRow::Controls: second = "F1: CONTROLS / REBIND INPUTS"; break;
        case GameRow::Music: second = "A:FADE  CLICK MUSIC:PLAY"; break;
        case GameRow::Effect: second = "CLICK S.E.:PLAY  START:BACK"; break;
        case GameRow::Voice: second = "CLICK VOICE:PLAY START:BACK"; break;
        }
    }
    text(frame, 24, 212, second, DIM);
}

std::string_view OptionsScreen::game_help() const
{
    if (m_tab_focus)
        return TAB_HELP;
    auto const row = GameRow(m_game_row);
    if (row == GameRow::Music || row == GameRow::Effect || row == GameRow::Voice)
        return "L/R:SELECT B:PLAY C/RMB:STOP";
    if (row == GameRow::Back)
        return "ENTER / START: BACK";
    return CHANGE_HELP;
}

void OptionsScreen::draw_controls(render::Frame& frame) const
{
    frame.rect(24, 82, 280, 46, BOX);
    std::uint8_t const control = m_context.options.control;
    std::array<std::string, 7> texts;
    // Values 4 and up use the fixed six-button texts, 4 picking the first set and every higher
    // value the second; below 4, each of A, B and C takes a name index from the scheme's four-byte
    // row.
    if (control >= 4) {
        auto const& six = SIX_BUTTON_TEXTS[control == 4 ? 0 : 1];
        std::ranges::copy(six, texts.begin());
    } else {
        constexpr std::array<std::string_view, 3> BUTTONS { "A:", "B:", "C:" };
        for (std::uint8_t button = 0; button < 3; ++button) {
            std::uint8_t const k = byte_or_zero(SCHEME_BUTTONS + 4 * control + button);
            texts[button] = fmt::format("{}{}", BUTTONS[button], trimmed_rom_text(rom(), BUTTON_NAMES + k, 8));
        }
        // Classic schemes fill four texts; slots 4 to 6 stay empty.
        texts[3] = "START:PAUSE";
    }
    // Six texts in two columns of three at x 40 and 168, 12 pixels apart, then the seventh on its
    // own line at y 120.
    for (std::size_t i = 0; i < 6; ++i)
        text(frame, 40 + 128 * std::int32_t(i / 3), 84 + 12 * std::int32_t(i % 3), texts[i], DIM);
    text(frame, 40, 120, texts[6], DIM);
}

std::string OptionsScreen::display_value(DisplayRow row) const
{
    auto const& s = m_display;
    auto on_off = [](bool flag) { return std::string(flag ? "ON" : "OFF"); };
    switch (row) {
    case DisplayRow::Fullscreen: return on_off(s.fullscreen);
    case DisplayRow::Window: return fmt::format("{}X", s.scale);
    case DisplayRow::View: return s.widescreen ? "WIDESCREEN" : "ORIGINAL";
    case DisplayRow::Aspect: {
        constexpr std::array<std::string_view, 3> ASPECTS { "10:7 PIXELS", "4:3 DISPLAY", "FILL WINDOW" };
        // Widescreen overrides the aspect choice and shows AUTO; aspect values wrap modulo 3.
        return std::string(s.widescreen ? "AUTO" : ASPECTS[s.aspect % 3]);
    }
    case DisplayRow::PixelScale: return s.integer_scale ? "INTEGER" : "FIT";
    case DisplayRow::Waves: return s.smooth_wave_effects ? "SMOOTH" : "STEPPED";
    // A CRT error overrides the on/off value.
    case DisplayRow::CrtFilter: return m_crt_error ? "UNAVAILABLE" : on_off(s.crt);
    case DisplayRow::Curvature: return fmt::format("{}%", s.crt_curvature);
    case DisplayRow::Scanlines: return fmt::format("{}%", s.scanlines);
    case DisplayRow::Back:
    case DisplayRow::Reset: break;
    }
    return {};
}

void OptionsScreen::draw_display_tab(render::Frame& frame) const
{
    text(frame, 32, 32, "WINDOW", GOLD);
    frame.rect(88, 36, 208, 1, FILL);
    text(frame, 32, 84, "SCALING", GOLD);
    frame.rect(96, 88, 200, 1, FILL);
    text(frame, 32, 124, "EFFECTS", GOLD);
    frame.rect(96, 128, 200, 1, FILL);

    for (std::uint8_t index = 0; index <= LAST_DISPLAY_ROW; ++index) {
        auto const row = DisplayRow(index);
        std::int32_t const top = DISPLAY_TOPS[index];
        RowBox const box = display_box(row);
        bool const selected = index == m_display_row;
        if (selected && !m_tab_focus) {
            frame.rect(box.x, top, box.width, 12, FILL);
            frame.rect(box.x, top + 2, 2, 8, GOLD);
        }
        // Back is always live; the others need the display settings known and the row enabled, or
        // they draw dim and without arrows.
        bool const live = row == DisplayRow::Back || (m_known && display_row_enabled(row));
        render::Color const colour = !live ? DIM : selected ? GOLD : TEXT;
        text(frame, box.x + 8, top + 2, DISPLAY_LABELS[index], colour);
        // Back and Reset draw only their labels.
        if (row == DisplayRow::Back || row == DisplayRow::Reset)
            continue;
        text(frame, 144, top + 2, display_value(row), colour);
        if (live)
            draw_arrows(frame, top + 2, colour);
        if (row == DisplayRow::Curvature || row == DisplayRow::Scanlines) {
            std::int32_t const value = row == DisplayRow::Curvature ? m_display.crt_curvature : m_display.scanlines;
            frame.rect(216, top + 5, 64, 3, FILL);
            // Values are capped at 100 on the 64-pixel bar, so 50 fills 32 pixels.
            frame.rect(216, top + 5, std::min(value, 100) * 64 / 100, 3, colour);
        }
    }
    frame.rect(24, 198, 272, 1, FILL);
    text(frame, 24, 200, m_tab_focus ? TAB_HELP : CHANGE_HELP, TEXT);
    text(frame, 24, 212, display_help(), DIM);
}

std::string_view OptionsScreen::display_help() const
{
    // Unknown display settings override every row's hint.
    if (!m_known)
        return "DISPLAY SETTINGS REQUIRE DESKTOP";
    auto const& s = m_display;
    switch (DisplayRow(m_display_row)) {
    case DisplayRow::Fullscreen: return "DESKTOP FULLSCREEN / F11 TO TOGGLE";
    case DisplayRow::Window:
        return s.fullscreen ? "LEAVE FULLSCREEN TO RESIZE WINDOW" : "WINDOW SIZE IN WHOLE PIXEL STEPS";
    case DisplayRow::View: return "WIDESCREEN FITS WINDOW OR MONITOR";
    case DisplayRow::Aspect:
        return s.widescreen ? "WIDESCREEN CHOOSES ASPECT RATIO" : "NATIVE PIXELS / 4:3 / FILL WINDOW";
    case DisplayRow::PixelScale: return "INTEGER: SHARP / FIT: LARGER VIEW";
    case DisplayRow::Waves: return "SMOOTH OR ORIGINAL SCENERY WAVES";
    case DisplayRow::CrtFilter: return m_crt_error ? CRT_UNAVAILABLE : "PHOSPHOR BEAMS / GRILLE / GLOW";
    case DisplayRow::Curvature:
        if (m_crt_error)
            return CRT_UNAVAILABLE;
        return s.crt ? "0: FLAT GLASS / 25: SUBTLE CURVE" : "ENABLE CRT TO ADJUST THE CURVATURE";
    case DisplayRow::Scanlines: return "0: OFF / 100: DARKEST SCANLINES";
    case DisplayRow::Back: return "DISPLAY CHANGES APPLY IMMEDIATELY";
    case DisplayRow::Reset: return "B OR CLICK: RESET DISPLAY ONLY";
    }
    return {};
}

} // namespace quillon::options
