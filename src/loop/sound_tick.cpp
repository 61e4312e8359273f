/*
 * Renders one tick of sound: outside play Start restarts the demo music, in the sound demo B
 * starts an effect, then the scene queues its sounds, the samples render and a non-zero status
 * goes back.
 */
#include "loop/sound_tick.h"

#include "loop/scene.h"

namespace quillon::loop {

namespace {

constexpr uint8_t DEMO_MUSIC = 0x93;
constexpr uint8_t DEMO_EFFECT = 0x9D;

} // namespace

Result<bool> render_sound_tick(TickSound* soundtrack, Scene& scene, input::Input input, bool sound_demo,
                               std::span<int16_t, TICK_SAMPLES> samples)
{
    if (!soundtrack)
        return false;
    // In play Start belongs to the mode (pause); elsewhere it restarts the music.
    if (input.is_pressed(input::Button::Start) && !scene.is_play()) {
        soundtrack->stop_all();
        TRY(soundtrack->start_music(DEMO_MUSIC));
    }
    if (input.is_pressed(input::Button::B) && sound_demo)
        TRY(soundtrack->start_sfx(DEMO_EFFECT));
    scene.queue_sounds(*soundtrack);
    TRY(soundtrack->render(samples));
    // The read resets the byte, so each status reaches the scene once.
    if (uint8_t const status = soundtrack->take_status(); status != 0)
        scene.sound_signal(status);
    return true;
}

} // namespace quillon::loop
