/*
 * Declares the ending mode, together with the ROM addresses, defaults and tick lengths it reads or
 * waits on, the Phase list it walks through, the page record that both text readers fill, and the
 * readers themselves. Phase values rise in timeline order, and the mode compares them with >= and
 * <=, so every phase must keep its place in that order. A failed ROM read gives a default value,
 * an empty list or a skipped sound, so the ending still runs its timeline.
 */
#pragma once

// The ending after the last stage: the cliff sequence, the story pages
// scrolling up under it, the credits scene with its roll and runner, a wait
// for Start, and back to the start-up logo.

#include "ending/cliff.h"
#include "ending/scene.h"
#include "modes/factory.h"
#include "modes/mode.h"
#include "modes/scene_context.h"
#include "render/fade.h"
#include "rom/image.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quillon::ending {

using Scenes = std::shared_ptr<modes::SceneBuilders const>;

// Start of the credit records, 20 bytes each.
inline constexpr std::uint64_t CREDITS = 0x10E70;
// Holds the pointer that each page record's offset is added to.
inline constexpr std::uint64_t PAGE_BASE = 0x1147A;
// Start of the four-word page records, eight bytes apart.
inline constexpr std::uint64_t PAGE_RECORDS = 0x1147E;
inline constexpr std::uint64_t SCROLL_SPEED = 0x11296;
inline constexpr std::uint64_t JP_SCROLL_SPEED = 0x110D3E;
inline constexpr std::uint64_t JP_PAGE_TIME = 0x110D42;
inline constexpr std::uint64_t JP_LAST_PAGE_TIME = 0x110D46;
inline constexpr std::uint64_t JP_PAGES = 0x110D4A;
inline constexpr std::uint64_t JP_GLYPHS = 0x13ABDA; // 16 × 16, 32 bytes a character
inline constexpr std::uint64_t OPENING_MUSIC = 0x5A76;
inline constexpr std::uint64_t CREDITS_MUSIC = 0x5B36;
inline constexpr std::uint64_t FINAL_SOUND = 0x59E6;

// In 16.16 fixed point per tick: 0x3000 is 0.1875 pixels.
inline constexpr std::uint32_t DEFAULT_SCROLL_SPEED = 0x3000;
// Ticks the last non-Japanese page holds after its own duration; the Japanese image reads its own
// value.
inline constexpr std::uint32_t LAST_PAGE_TIME = 300;
inline constexpr std::uint32_t DEFAULT_JP_PAGE_TIME = 720;
inline constexpr std::uint32_t DEFAULT_JP_LAST_PAGE_TIME = 464;
inline constexpr std::uint32_t CREDIT_TICKS = 64; // roll counts a credit line
// Text bytes of one credit record; the count byte follows them.
inline constexpr std::size_t CREDIT_LINE_BYTES = 19;
// More credit lines than this are dropped: a broken count byte cannot make the roll endless.
inline constexpr std::size_t MAX_CREDIT_LINES = 4096;
// Longest Japanese line in bytes; a longer line ends the read.
inline constexpr std::size_t JP_LINE_LIMIT = 20;
// Reaching either limit when a line is read ends the Japanese read.
inline constexpr std::size_t JP_LINES_PER_PAGE = 16;
inline constexpr std::size_t JP_PAGE_LIMIT = 16;

// Timeline lengths.
inline constexpr std::uint32_t BLACK_TICKS = 120;
// Ticks from the start of RollDone to Waiting. Because m_ticks is not reset, the same count
// carries on toward WAIT_LIMIT.
inline constexpr std::uint32_t ROLL_HOLD_TICKS = 64;
// Waiting ends without Start once more than this many ticks have passed since RollDone began.
inline constexpr std::uint32_t WAIT_LIMIT = 3599;
// Length of RunOff; when it ends, the final sound is queued and the fade-out starts.
inline constexpr std::uint32_t RUN_OFF_TICKS = 320;
inline constexpr std::uint32_t FINAL_BLACK_TICKS = 60;
// The runner's x when RunOff begins; from then on it moves one pixel every two ticks.
inline constexpr std::uint32_t RUNNER_START_X = 112;

enum class Phase : std::uint8_t {
    Cliff = 0,
    Pages = 1,
    LastPage = 2,
    FadeToBlack = 3,
    Black = 4,
    Roll = 5,
    RollDone = 6,
    Waiting = 7,
    RunOff = 8,
    FadeOut = 9,
    FinalBlack = 10,
};

struct EndingPage {
    // After this many ticks the next page starts or, for the last page, the LastPage wait begins.
    std::uint32_t duration = 0;
    // One of the two: rows drawn with the 8 × 8 font, or 16 × 16 lines.
    std::vector<std::string> rows;
    std::vector<std::string> lines;
};

std::vector<EndingPage> read_pages(rom::RomBytes rom);
std::vector<EndingPage> read_jp_pages(rom::RomBytes rom);
std::vector<std::vector<std::uint8_t>> read_credit_lines(rom::RomBytes rom);

class Ending final : public modes::Mode {
public:
    // The context is taken from the finished game; every read is optional.
    Ending(modes::SceneContext context, Scenes scenes);
    // The factory's ending entry: none without a game.
    static modes::ModePtr from_game(modes::ModePtr finished, Scenes scenes);

    // Advances one tick: the fade, the cliff, the phase and then the credits render. It gives a
    // transition only when FinalBlack hands over to the start-up logo.
    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "Ending"; }
    std::optional<game_types::GameOptions> options() const override { return m_context.options; }
    void set_options(game_types::GameOptions const& options) override { m_context.options = options; }
    void take_sound_commands(std::vector<std::uint8_t>& out) override;

    Phase phase() const { return m_phase; }
    std::size_t page() const { return m_page; }
    // Ticks since the current phase or page began.
    std::uint32_t ticks() const { return m_ticks; }
    std::uint32_t page_scroll() const { return m_page_scroll; }
    std::uint32_t roll() const { return m_roll; }
    std::uint32_t late() const { return m_late; }
    std::uint32_t cliff_ticks() const { return m_cliff_ticks; }
    render::Fade fade() const { return m_fade; }
    std::vector<EndingPage> const& pages() const { return m_pages; }
    std::size_t credit_line_count() const { return m_credit_lines.size(); }
    std::uint32_t scroll_speed() const { return m_scroll_speed; }
    std::uint32_t last_page_time() const { return m_last_page_time; }
    Cliff const* cliff() const { return m_cliff ? &*m_cliff : nullptr; }
    EndingScene const* scene() const { return m_scene ? &*m_scene : nullptr; }
    modes::SceneContext const& context() const { return m_context; }

private:
    rom::RomBytes rom() const;
    void enter(Phase phase);
    void queue_byte(std::uint64_t at);
    std::optional<modes::Transition> step_phase(std::uint16_t pressed);
    void draw_page(render::Frame& frame, EndingPage const& page) const;
    void draw_jp_line(render::Frame& frame, std::string const& line, std::int32_t y) const;
    void copy_cliff_band(render::Frame& frame) const;

    modes::SceneContext m_context;
    Scenes m_scenes;
    std::vector<EndingPage> m_pages;
    std::vector<std::vector<std::uint8_t>> m_credit_lines;
    // ROM bytes waiting for take_sound_commands.
    std::vector<std::uint8_t> m_sounds;
    // Set at the end of FadeToBlack; from then on it replaces the cliff and pages, both in drawing
    // and in stepping.
    std::optional<EndingScene> m_scene;
    std::optional<Cliff> m_cliff;
    Phase m_phase = Phase::Cliff;
    std::size_t m_page = 0;
    std::uint32_t m_ticks = 0;
    // The current page's scroll in 16.16 fixed point, reset on each new page.
    std::uint32_t m_page_scroll = 0;
    // Roll ticks counted after the fade-in ends. Divided by CREDIT_TICKS it picks how many lines
    // are shown, and divided by 4 it is passed to the scene.
    std::uint32_t m_roll = 0;
    std::uint32_t m_late = 0;
    std::uint32_t m_scroll_speed = DEFAULT_SCROLL_SPEED;
    std::uint32_t m_last_page_time = LAST_PAGE_TIME;
    // The last count handed to the cliff; through the Cliff phase it equals m_ticks.
    std::uint32_t m_cliff_ticks = 0;
    render::Fade m_fade = render::Fade::in(0);
};

// Fills the factory's ending entry.
void add_ending(std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::ending
