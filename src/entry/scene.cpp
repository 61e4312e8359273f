#include "entry/scene.h"

#include "render/frame.h"
#include "viewer/viewer.h"

namespace quillon::entry {

namespace {

constexpr uint16_t LEFT = input::button_bit(input::Button::Left);
constexpr uint16_t RIGHT = input::button_bit(input::Button::Right);
constexpr uint16_t C = input::button_bit(input::Button::C);
constexpr uint16_t B = input::button_bit(input::Button::B);

template <typename... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};

} // namespace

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

input::Input Scene::scripted_input(uint64_t tick) const
{
    return std::visit(Overloaded { [&](EngineDemo const&) { return engine_demo_input(tick); },
                          [](viewer::scene::StageScene const&) { return input::Input {}; } }, m_scene);
}

bool Scene::tick(input::Input input, uint32_t)
{
    return std::visit(Overloaded { [&](EngineDemo& demo) { return demo.tick(input.held, input.pressed); },
                          [&](viewer::scene::StageScene& viewer) {
                              viewer::tick_asset_view(viewer, input.held, input.pressed);
                              return false;
                          } }, m_scene);
}

void Scene::draw(render::Frame& frame) const
{
    std::visit(Overloaded { [&](EngineDemo const& demo) { demo.draw(frame); },
                   [&](viewer::scene::StageScene const& viewer) { viewer::draw_asset_view(viewer, frame); } }, m_scene);
}

bool Scene::quit_requested() const
{
    return std::visit(Overloaded { [](EngineDemo const&) { return false; }, [](viewer::scene::StageScene const&) { return false; } }, m_scene);
}

} // namespace quillon::entry
