#pragma once

// The scene the entry builds for the loops, and the scripted players that stand in for a person.

#include "entry/engine_demo.h"
#include "game/game.h"
#include "input/input.h"
#include "loop/scene.h"
#include "modes/factory.h"
#include "modes/host.h"
#include "scene/scene.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <variant>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::entry {

// Play under the mode host: the host, and the scene builders its screens leave through (the screens hold
// them weakly through the factory, so the run keeps them alive here).
struct PlayRun {
    std::unique_ptr<modes::Modes> host;
    std::shared_ptr<modes::SceneBuilders const> scenes;
    // The screens its games hand over to, for the games the dev tools build.
    std::shared_ptr<game::GameScreens const> screens;
    // The host's sound bytes of one tick, reused.
    std::vector<uint8_t> sounds;
};

class Scene final : public loop::Scene {
public:
    explicit Scene(EngineDemo demo)
        : m_scene(demo)
    {
    }
    // The asset viewer over a stage scene.
    explicit Scene(scene::StageScene viewer)
        : m_scene(std::move(viewer))
    {
    }
    explicit Scene(PlayRun play)
        : m_scene(std::move(play))
    {
    }

    input::Input scripted_input(uint64_t tick) const override;
    // One tick; true only from the engine demo when it starts an attack or a jump.
    bool tick(input::Input input, uint32_t width) override;
    void draw(render::Frame& frame) const override;
    bool quit_requested() const override;
    bool is_play() const override { return play() != nullptr; }
    void queue_sounds(loop::TickSound& sound) override;
    void sound_signal(uint8_t signal) override;
    loop::PlayHost* play_host() override;
    std::unique_ptr<loop::Tools> make_tools(std::span<uint8_t const> rom) override;

    EngineDemo const* engine_demo() const { return std::get_if<EngineDemo>(&m_scene); }
    scene::StageScene const* viewer() const { return std::get_if<scene::StageScene>(&m_scene); }
    modes::Modes const* play() const;
    // The game the host runs now, if any.
    game::Game const* running_game() const;

private:
    std::variant<EngineDemo, scene::StageScene, PlayRun> m_scene;
};

// Play under a host that holds every screen and the game this build has, starting with the mode `first`
// builds; the benchmarks play through it as the program does.
Scene play_scene(std::function<modes::ModePtr(std::shared_ptr<modes::SceneBuilders> const&)> const& first);

// The engine demo's pattern: walk right for four seconds and left for four, jumping and attacking every 1.5 s.
input::Input engine_demo_input(uint64_t tick);
// Scripted input while a menu or front-end screen is current.
input::Input scripted_menu_input(uint64_t tick);
// Scripted play: the menu pattern, turned towards the nearest enemy and attacking it.
input::Input scripted_game_input(game::Game const& game, uint64_t tick);

} // namespace quillon::entry
