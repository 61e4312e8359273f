/*
 * Runs one tick in the order all loops share: input picked from tape, sound-demo pattern, scene
 * script or live source, a pending Start added, the tools around the scene's tick, then sound, the
 * count and any checkpoint.
 */
#include "loop/tick.h"

#include "loop/hooks.h"
#include "loop/scene.h"

namespace quillon::loop {

input::Input sound_demo_input(uint64_t tick)
{
    // Ticks 0, 120, 240 and so on get B held and pressed: every two seconds at sixty ticks a
    // second.
    uint16_t const buttons = tick % 120 == 0 ? input::button_bit(input::Button::B) : 0;
    return input::Input { buttons, buttons };
}

input::Input pick_input(InputChoice const& choice, Scene const& scene, uint64_t tick)
{
    // Past the tape's end every tick gets no buttons, whatever else the choice holds.
    if (choice.tape)
        return tick < choice.tape->size() ? (*choice.tape)[tick] : input::Input {};
    if (choice.scripted && choice.sound_demo)
        return sound_demo_input(tick);
    if (choice.scripted || !choice.live)
        return scene.scripted_input(tick);
    return choice.live();
}

Result<void> step_tick(TickParts const& parts, InputChoice const& choice, uint32_t width, TickState& state)
{
    input::Input input = pick_input(choice, parts.scene, state.ticks);
    if (state.start_pending) {
        state.start_pending = false;
        input.pressed |= input::button_bit(input::Button::Start);
    }
    // The tools act only around a host's tick: without a host there is nothing to save, pause or cheat.
    Tools* tools = parts.host ? parts.tools : nullptr;
    if (tools)
        tools->before_tick(*parts.host);
    bool const beep = parts.scene.tick(input, width);
    if (parts.outputs)
        TRY(parts.outputs->scene_ticked(state.ticks, beep));
    if (tools)
        tools->after_tick(*parts.host);
    bool const rendered
        = TRY(render_sound_tick(parts.soundtrack, parts.scene, input, choice.sound_demo, state.samples));
    if (parts.outputs)
        TRY(parts.outputs->sound_rendered(state.samples, rendered));
    // Counted first, so the first checkpoint follows tick 299, when the count reaches 300, and
    // none falls at the start.
    ++state.ticks;
    if (parts.host && state.ticks % CHECKPOINT_TICKS == 0)
        parts.host->checkpoint();
    return {};
}

} // namespace quillon::loop
