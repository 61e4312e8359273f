#pragma once

// The two halves of the opening around the story. The first builds the logo
// picture that the title also shows, fades it in, recolours and animates it in
// time with the music and hands over to the story; the second builds three
// more pictures, scrolls and fades between them and ends on the title. Beats
// come from the sound player's cue numbers, with a table of ticks standing in
// for cues that do not arrive. Start fades to black and goes to the title.

#include "boot_screens/boot_screen.h"
#include "core/result.h"
#include "front_vdp/front_screen.h"
#include "modes/mode.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace quillon::boot_screens {

enum class IntroPart : std::uint8_t { First = 0, Second = 1 };

// Scene-factory values and the intro's own actions, run when a timer runs out.
namespace intro_action {
inline constexpr std::uint8_t NONE = 14;
inline constexpr std::uint8_t SETUP_PHASE = 15;
inline constexpr std::uint8_t SNAPSHOT = 16;
} // namespace intro_action

// Where the sound player's cues do not arrive, these ticks stand in for them.
struct CueTick {
    std::uint32_t tick;
    std::uint8_t cue;
};
inline constexpr std::array<CueTick, 4> FIRST_PART_CUES { { { 133, 1 }, { 151, 2 }, { 169, 3 }, { 193, 4 } } };
inline constexpr std::array<CueTick, 1> SECOND_PART_CUES { { { 215, 6 } } };

class Intro final : public BootScreen {
public:
    Intro(modes::SceneContext context, IntroPart part, Scenes scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "Intro"; }
    void sound_signal(std::uint8_t signal) override;

    front_vdp::FrontScreen const& screen() const { return m_screen; }
    std::uint16_t phase() const { return m_phase; }
    std::uint32_t timer() const { return m_timer; }
    std::uint8_t cue() const { return m_cue; }
    bool has_snapshot() const { return m_snapshot.has_value(); }

private:
    struct Snapshot {
        vdp::Vdp vdp;
        std::uint32_t map_width = 0; // of the map written over it
    };

    std::optional<modes::Transition> run_action(std::uint8_t action);
    std::optional<modes::Transition> leave(std::uint8_t request);
    Result<void> run_phase();
    void fade_out_branch();
    Result<void> first_part_setup();
    Result<void> main_phase();
    Result<void> recolour_logo(std::uint16_t old_b);
    Result<void> load_second_part_pictures();
    Result<void> setup_phase();
    Result<void> load_planes();
    Result<void> load_third_picture();
    void finish_on_cue();
    void take_snapshot();
    void start_timer(std::uint32_t ticks, std::uint8_t action, std::optional<std::uint32_t> hold_tick = std::nullopt);
    void move_sprites(unsigned first, unsigned last, int dy, int dx);
    void draw_snapshot(render::Frame& frame) const;

    front_vdp::FrontScreen m_screen;
    std::uint32_t m_hold = 0;
    std::uint32_t m_hold_tick = 0;
    std::optional<Snapshot> m_snapshot;
    std::uint32_t m_tick_count = 0;
    std::uint32_t m_timer = 0;
    std::uint16_t m_phase = 0;
    std::uint16_t m_a = 0, m_b = 0, m_c = 0, m_d = 0, m_e = 0;
    bool m_second = false;
    bool m_music_request = false;
    std::uint8_t m_pending_action = intro_action::NONE;
    std::uint8_t m_cue = 0;
    std::uint8_t m_max_cue = 0;
};

} // namespace quillon::boot_screens
