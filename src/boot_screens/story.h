#pragma once

// The prologue between the intro's two parts: over a background picture the
// text scrolls up row by row, written from the cartridge into the name table
// as it scrolls, then the picture fades out. Japanese cartridges use their own
// text and a 16 × 16 glyph font, with other timing and row spacing. Start
// fades out and goes to the title.

#include "boot_screens/boot_screen.h"
#include "core/result.h"
#include "front_vdp/front_screen.h"
#include "modes/mode.h"
#include "rom/image.h"

#include <cstdint>
#include <optional>

namespace quillon::boot_screens {

inline constexpr std::uint64_t STORY_TEXT = 0x8326;
inline constexpr std::uint64_t JAPANESE_STORY_TEXT = 0x1081CC;
inline constexpr std::uint64_t JAPANESE_GLYPHS = 0x13ABDA; // 160 glyphs of sixteen pixel-row words
inline constexpr std::uint64_t STORY_MAP = 0x4952C;        // width − 1, height − 1, then the flag-LZ body
inline constexpr unsigned STORY_ROWS = 25;
inline constexpr unsigned JAPANESE_STORY_ROWS = 21;

enum class StoryPhase : std::uint8_t { Setup = 0, Text = 1, RunOut = 2, FadeOut = 3, Skip = 4 };

struct StoryScreen {
    front_vdp::FrontScreen front { 0, 0 };
    std::uint64_t text_position = STORY_TEXT;
    std::int16_t row_tick = 0;
    std::uint16_t row_count = 0;
    std::uint16_t next_row = 0; // plane A name-table offset, 0 .. $1FFF
    bool japanese = false;
    StoryPhase phase = StoryPhase::Setup;
};

Result<StoryScreen> build_story_screen(rom::RomBytes rom, std::uint16_t frame_counter);

class Story final : public BootScreen {
public:
    // The story with its screen, or without one when the screen cannot be built.
    static std::unique_ptr<Story> build(modes::SceneContext context, Scenes scenes);
    Story(modes::SceneContext context, std::optional<StoryScreen> screen, Scenes scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    // The story queues no sound of its own.
    std::string_view name() const override { return "Story"; }

    std::optional<StoryScreen> const& screen() const { return m_screen; }
    std::uint32_t timer() const { return m_timer; }

private:
    Result<std::optional<std::uint8_t>> run_phase(rom::RomBytes rom);
    std::optional<modes::Transition> leave(std::uint8_t request);

    std::optional<StoryScreen> m_screen;
    std::uint32_t m_timer = 0;
    std::uint8_t m_pending_scene = 255;
};

// The steps of a story tick, for the tests: each answers an error for bad cartridge data.
Result<void> story_setup(StoryScreen& screen, rom::RomBytes rom, std::uint32_t& timer);
Result<void> write_story_row(StoryScreen& screen, rom::RomBytes rom);
Result<void> write_japanese_story_row(StoryScreen& screen, rom::RomBytes rom);

} // namespace quillon::boot_screens
