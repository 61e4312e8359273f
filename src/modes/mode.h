#pragma once

// Everything that runs in play is a Mode: every front-end screen and the game.
// The host owns exactly one current mode and drives it; a mode never replaces
// itself but returns a Transition for the host to apply.

#include "input/menu_event.h"
#include "modes/running_game.h"
#include "modes/scene_context.h"
#include "profile/data.h"
#include "settings/settings.h"
#include "stage/parts.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::modes {

struct Transition;

class Mode {
public:
    virtual ~Mode() = default;

    // One tick; none means stay.
    virtual std::optional<Transition> update(std::uint16_t held, std::uint16_t pressed) = 0;
    virtual void draw(render::Frame& frame) = 0;
    // The host decides by name: "Game", "Title", "Pause", ...
    virtual std::string_view name() const = 0;
    virtual void menu_event(input::MenuEvent const&) { }
    // Given before every update: whether a saved run exists, and the notice to show.
    virtual void set_status(bool /*continue_available*/, std::string_view /*notice*/) { }
    virtual void display_context(settings::DisplaySettings const&, std::optional<std::string> const& /*crt_error*/) { }
    virtual std::optional<settings::DisplaySettings> take_display_settings() { return std::nullopt; }
    // Asked only when update returned no transition.
    virtual bool wants_checkpoint() { return false; }
    virtual std::optional<game_types::GameOptions> options() const = 0;
    virtual void set_options(game_types::GameOptions const& options) = 0;
    // Appends the queued sound-driver bytes to `out` and empties the queue.
    virtual void take_sound_commands(std::vector<std::uint8_t>& out) = 0;
    // The running game when the mode is or holds one.
    virtual RunningGame const* game() const { return nullptr; }
    virtual RunningGame* game_mut() { return nullptr; }
    virtual double volume_scale() const { return 1.0; }
    // The sound player's status byte.
    virtual void sound_signal(std::uint8_t /*signal*/) { }
};

using ModePtr = std::unique_ptr<Mode>;

// Installed only while a Map function runs: it holds nothing and does nothing.
class Idle final : public Mode {
public:
    std::optional<Transition> update(std::uint16_t, std::uint16_t) override;
    void draw(render::Frame&) override { }
    std::string_view name() const override { return "Idle"; }
    std::optional<game_types::GameOptions> options() const override { return std::nullopt; }
    void set_options(game_types::GameOptions const&) override { }
    void take_sound_commands(std::vector<std::uint8_t>&) override { }
};

enum class PracticeKind : std::uint8_t {
    Explore = 0, // no enemies
    TimeTrial = 1,
    Unchosen = 2, // the practice menu opened from the title
};

// One finished practice attempt.
struct PracticeOutcome {
    std::vector<profile::GhostFrame> ghost;
    std::uint64_t ticks = 0;
    bool completed = false; // false: died, out of lives or quit from the pause screen
    bool valid = false;     // the time may be recorded
};

namespace transition {

struct Replace {
    ModePtr mode;
};
// The host hands the current mode to `next` and installs what it returns;
// the pause, round and game-over screens wrap a game and give it back so.
struct Map {
    std::move_only_function<ModePtr(ModePtr)> next;
};
struct Quit { };
struct StartGame {
    SceneContext context;
};
struct Continue {
    SceneContext context;
};
struct OpenProfile {
    SceneContext context;
    std::uint8_t tab = 0; // 0 achievements, 1 statistics
};
struct FinishPractice {
    SceneContext context;
    std::optional<PracticeOutcome> outcome;
    std::optional<stage::StageId> stage;
    PracticeKind kind = PracticeKind::Unchosen;
};
struct StartPractice {
    SceneContext context;
    PracticeKind kind = PracticeKind::Explore;
    stage::StageId stage;
};

} // namespace transition

struct Transition {
    std::variant<transition::Replace, transition::Map, transition::Quit, transition::StartGame, transition::Continue,
                 transition::OpenProfile, transition::FinishPractice, transition::StartPractice>
        kind;
};

// The sound queue of a screen that holds another mode: the held mode's bytes
// first, then the screen's own; both are left empty.
void drain_wrapped_sounds(Mode* held, std::vector<std::uint8_t>& own, std::vector<std::uint8_t>& out);

// The music resync of the game and of the screens holding one: a non-zero
// status byte re-reads the music byte of the cartridge and starts it when it
// differs from the current track.
void resync_music(RunningGame& game, std::uint8_t signal);

// What a screen holding a mode answers for the game it holds.
std::optional<game_types::GameOptions> held_options(Mode const* held);
void set_held_options(Mode* held, game_types::GameOptions const& options);

} // namespace quillon::modes
