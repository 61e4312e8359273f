#pragma once

// The attract demo: a real game of a stage the cartridge names, driven by one
// of its two recorded tapes, until the player presses Start, the ninja dies,
// the stage ends or 1800 ticks of playback have run; then a fade to the
// start-up logo.

#include "core/result.h"
#include "game/mode.h"
#include "modes/factory.h"
#include "modes/mode.h"
#include "modes/scene_context.h"
#include "render/fade.h"
#include "rom/image.h"

#include <cstdint>
#include <memory>

namespace quillon::demo {

inline constexpr std::uint64_t START_TABLE = 0x7C6C; // two records: round - 1, substage - 1, part, unused
inline constexpr std::uint64_t NINJUTSU_CHOICE = 0x7C74;
inline constexpr std::uint64_t TAPE_TABLE = 0x649E2; // long: the table of the two tapes' addresses
inline constexpr std::uint32_t PLAYBACK_TICKS = 1800;
inline constexpr std::uint16_t DEMO_SHURIKENS = 99;

// The playback position in a tape of (buttons, count) pairs.
struct Tape {
    std::uint64_t position = 0; // the next pair
    std::int16_t count = 0;     // updates left for the current pair
    std::uint8_t buttons = 0;   // the current pair's pad byte

    // One update: the current pair's count runs down, and the next pair is
    // read when it goes below zero (0, 0 past the image's end).
    void advance(rom::RomBytes rom);
};

// Tape k (0 or 1) at its first pair.
Result<Tape> read_demo_tape(rom::RomBytes rom, unsigned k);

// The pad byte (Up, Down, Left, Right, B, C, A, Start from bit 0) as the game's
// buttons; Start is dropped.
std::uint16_t pad_to_buttons(std::uint8_t pad);

class Demo final : public modes::Mode {
public:
    static constexpr std::uint8_t WAITING = 0, PLAYING = 1, FADING = 2;

    // Entry `demo_counter & 1` of the start table and the tapes.
    static Result<std::unique_ptr<Demo>> create(modes::SceneContext context,
                                                std::shared_ptr<modes::SceneBuilders const> builders);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override { return "Demo"; }
    std::optional<game_types::GameOptions> options() const override { return m_context.options; }
    void set_options(game_types::GameOptions const& options) override { m_context.options = options; }
    void take_sound_commands(std::vector<std::uint8_t>& out) override { m_session.game().take_sound_commands(out); }
    modes::RunningGame const* game() const override { return &m_session; }
    modes::RunningGame* game_mut() override { return &m_session; }
    void sound_signal(std::uint8_t signal) override { m_session.game().resync_music(signal); }

    std::uint8_t state() const { return m_state; }
    std::uint32_t ticks() const { return m_ticks; }
    modes::SceneContext const& context() const { return m_context; }

private:
    Demo(modes::SceneContext context, std::shared_ptr<modes::SceneBuilders const> builders, game::Game game, Tape tape);
    void fade_out();

    modes::SceneContext m_context;
    std::weak_ptr<modes::SceneBuilders const> m_builders;
    game::GameSession m_session;
    Tape m_tape;
    std::uint16_t m_previous = 0;
    std::uint32_t m_ticks = 0;
    render::Fade m_fade = render::Fade::out(0);
    std::uint8_t m_state = WAITING;
};

// Registers the demo as the factory's attract demo.
void add_attract_demo(std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::demo
