/*
 * Wraps one of three runnable scenes (the engine demo, the asset viewer's stage scene, or a play
 * run driven by a mode host) and sends ticks, drawing, sound and tool requests to whichever it
 * holds, by visiting the variant or testing for a play run. It also makes the scripted input that
 * stands in for a player. In a play run it drives the game once the host's game is a session and
 * the menus before then. Sound commands move from the host to the tick sound only when
 * queue_sounds is called, and dev tools exist only for play runs.
 */
#include "entry/scene.h"

#include "devtools_replay/tools.h"

#include "game/mode.h"
#include "loop/sound_tick.h"
#include "render/frame.h"
#include "viewer/viewer.h"

namespace quillon::entry {

namespace {

constexpr uint16_t LEFT = input::button_bit(input::Button::Left);
constexpr uint16_t RIGHT = input::button_bit(input::Button::Right);
constexpr uint16_t C = input::button_bit(input::Button::C);
constexpr uint16_t B = input::button_bit(input::Button::B);
constexpr uint16_t DOWN = input::button_bit(input::Button::Down);
// Spawn types that scripted_game_input gives a reach of 56 pixels instead of 40.
constexpr uint16_t ENEMY_TYPE_LONG_A = 180, ENEMY_TYPE_LONG_B = 184;

template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
// clang 14 deduces no aggregate's template arguments by itself.
template <typename... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

} // namespace

// Held direction flips every 240 ticks, and C or B is pressed once per 90-tick cycle; for example,
// tick 100 holds Right (100 % 480 < 240) and presses C (100 % 90 == 10).
input::Input engine_demo_input(uint64_t tick)
{
    input::Input input;
    input.held = tick % 480 < 240 ? RIGHT : LEFT;
    if (tick % 90 == 10)
        input.pressed = C;
    else if (tick % 90 == 50)
        input.pressed = B;
    return input;
}

// Right is held on every tick except tick 1; in each 90-tick cycle C is held for phases 24..53 and
// pressed at 24, and B is held and pressed at 40 and 70. Tick 114 is phase 24, so it holds Right
// and C and presses C.
input::Input scripted_menu_input(uint64_t tick)
{
    uint64_t const phase = tick % 90;
    input::Input input;
    if (tick != 1)
        input.held |= RIGHT;
    if (phase >= 24 && phase <= 53)
        input.held |= C;
    if (phase == 24)
        input.pressed |= C;
    if (phase == 40 || phase == 70) {
        input.held |= B;
        input.pressed |= B;
    }
    return input;
}

// Starts from the menu script, then overrides it when a live enemy is within 191 pixels across and
// 71 down; the closest in x wins, and ties keep the lower slot because the test is strict.
input::Input scripted_game_input(game::Game const& game, uint64_t tick)
{
    input::Input input = scripted_menu_input(tick);
    auto const [px, py] = game.player().pixel_position();
    auto const& combat = game.combat();
    std::optional<std::size_t> target;
    for (std::size_t i = 0; i < combat.objects().slots.size(); ++i) {
        auto const& slot = combat.objects().slots[i];
        if (slot.state == enemies::STATE_DEFEATED)
            continue;
        int64_t const dx = std::abs(int64_t { slot.x } - px), dy = std::abs(int64_t { slot.y } - py);
        if (dy > 71 || dx > 191)
            continue;
        if (!target || dx < std::abs(int64_t { combat.objects().slots[*target].x } - px))
            target = i;
    }
    if (!target)
        return input;
    auto const& slot = combat.objects().slots[*target];
    // A slot past the end of spawn_records is given type 0, so it gets the short reach.
    uint16_t const type
        = *target < combat.objects().spawn_records.size() ? combat.objects().spawn_records[*target].type : 0;
    int64_t const reach = type == ENEMY_TYPE_LONG_A || type == ENEMY_TYPE_LONG_B ? 56 : 40;
    int64_t const dx = int64_t { slot.x } - px;
    uint16_t const direction = dx >= 0 ? RIGHT : LEFT;
    // Behind means the target lies on the side the player is not facing; then the player only
    // walks toward it.
    bool const behind = (dx < 0) != (game.player().facing_left != 0);
    // Example: reach 40, dx = -30, facing left: not behind and 30 <= 40, so no direction is held.
    input.held = behind || std::abs(dx) > reach ? direction : 0;
    input.pressed = 0;
    // Attacks only on every 20th tick, within 64 pixels and facing the target; tick 40 gives 40 /
    // 20 = 2, which is even, so Down is added to B.
    if (tick % 20 != 0 || std::abs(dx) > 64 || behind)
        return input;
    input.held |= B;
    if ((tick / 20) % 2 == 0)
        input.held |= DOWN;
    input.pressed = B;
    return input;
}

// A running game takes precedence over the variant, so a play run uses the menu script only until
// a game session starts.
input::Input Scene::scripted_input(uint64_t tick) const
{
    if (auto const* game = running_game())
        return scripted_game_input(*game, tick);
    return std::visit(Overloaded { [&](EngineDemo const&) { return engine_demo_input(tick); },
                                   [](scene::StageScene const&) { return input::Input {}; },
                                   [&](PlayRun const&) { return scripted_menu_input(tick); } },
                      m_scene);
}

game::Game const* Scene::running_game() const
{
    modes::Modes const* host = play();
    auto const* session = host ? dynamic_cast<game::GameSession const*>(host->game()) : nullptr;
    return session ? &session->game() : nullptr;
}

// Only the engine demo can answer true; the viewer and play runs always answer false.
bool Scene::tick(input::Input input, uint32_t width)
{
    return std::visit(Overloaded { [&](EngineDemo& demo) { return demo.tick(input.held, input.pressed); },
                                   [&](scene::StageScene& viewer) {
                                       viewer::tick_asset_view(viewer, input.held, input.pressed);
                                       return false;
                                   },
                                   [&](PlayRun& play) {
                                       // The width is set before the tick, so the host ticks with
                                       // the frame's current width.
                                       play.host->set_view_width(width);
                                       play.host->tick(input.held, input.pressed);
                                       return false;
                                   } },
                      m_scene);
}

void Scene::draw(render::Frame& frame) const
{
    std::visit(Overloaded { [&](EngineDemo const& demo) { demo.draw(frame); },
                            [&](scene::StageScene const& viewer) { viewer::draw_asset_view(viewer, frame); },
                            [&](PlayRun const& play) { play.host->draw(frame); } },
               m_scene);
}

bool Scene::quit_requested() const
{
    modes::Modes const* host = play();
    return host && host->quit();
}

modes::Modes const* Scene::play() const
{
    auto const* run = std::get_if<PlayRun>(&m_scene);
    return run ? run->host.get() : nullptr;
}

void Scene::queue_sounds(loop::TickSound& sound)
{
    auto* run = std::get_if<PlayRun>(&m_scene);
    if (!run)
        return;
    sound.set_volume(run->host->volume_scale());
    // The buffer is emptied first, so only the commands taken in this call are queued.
    run->sounds.clear();
    run->host->take_sound_commands(run->sounds);
    for (uint8_t command : run->sounds)
        sound.queue_command(command);
}

void Scene::sound_signal(uint8_t signal)
{
    if (auto* run = std::get_if<PlayRun>(&m_scene))
        run->host->sound_signal(signal);
}

// Dev tools exist only for play runs; every other scene gets nullptr.
std::unique_ptr<loop::Tools> Scene::make_tools(std::span<uint8_t const> rom)
{
    auto* run = std::get_if<PlayRun>(&m_scene);
    if (!run)
        return nullptr;
    return std::make_unique<devtools_replay::DevTools>(rom, devtools_replay::PlayKit { run->scenes, run->screens });
}

loop::PlayHost* Scene::play_host()
{
    auto* run = std::get_if<PlayRun>(&m_scene);
    return run ? run->host.get() : nullptr;
}

} // namespace quillon::entry
