#include "entry/headless.h"
#include "platform/errors.h"
#include "platform/output.h"
#include "platform/text.h"

#include "entry/scene.h"
#include "entry/trace.h"
#include "loop/tick.h"
#include "render/frame.h"

#include <fmt/format.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace quillon::entry {

namespace {

constexpr uint64_t DEFAULT_TICKS = 600;
constexpr uint64_t VIEWER_TICKS = 1;
// A RIFF file's size field is 32 bits and counts the 36 header bytes after it besides the samples.
constexpr uint64_t WAV_SAMPLE_LIMIT = (UINT32_MAX - 36) / sizeof(int16_t);

// A play scene traces its game (or its menu screen); the other scenes never run with a trace.
Result<void> trace_tick(TraceWriter& trace, Scene const& scene, uint64_t tick)
{
    if (auto const* game = scene.running_game()) {
        auto const& player = game->player();
        auto const& combat = game->combat();
        return trace.write_game_row({ .tick = tick,
                                      .part = game->stage().part,
                                      .x_fixed = player.x,
                                      .y_fixed = player.y,
                                      .vy = player.vy,
                                      .camera_x = player.camera_x,
                                      .camera_y = player.camera_y,
                                      .grounded = player.on_ground != 0,
                                      .complete = game->session().game_complete,
                                      .round = game->stage().round,
                                      .substage = game->stage().substage,
                                      .health = combat.run().health,
                                      .score = combat.run().score,
                                      .lives = combat.run().lives });
    }
    modes::Modes const* host = scene.play();
    return trace.write_menu_row(tick, host && host->name() == "Ending");
}

// The trace row after the scene's tick, the sound into the WAV samples after the tick's sound.
class HeadlessOutputs final : public loop::TickOutputs {
public:
    HeadlessOutputs(HeadlessRun const& run, Scene const& scene)
        : m_run(run)
        , m_scene(scene)
    {
    }

    Result<void> scene_ticked(uint64_t tick, bool) override
    {
        // A stage advance that failed inside the tick: the cartridge cannot go on.
        if (auto const* game = m_scene.running_game(); game && game->session().failure)
            return fail(*game->session().failure);
        if (m_run.trace)
            TRY(trace_tick(*m_run.trace, m_scene, tick));
        return {};
    }

    Result<void> sound_rendered(std::span<int16_t const, loop::TICK_SAMPLES> samples, bool rendered) override
    {
        auto* wav = m_run.wav_samples;
        if (!rendered || !wav)
            return {};
        // Stop before memory runs out on a file that could never be written.
        if (wav->size() + samples.size() > WAV_SAMPLE_LIMIT)
            return fail("WAV exceeds RIFF size limit");
        wav->insert(wav->end(), samples.begin(), samples.end());
        return {};
    }

private:
    HeadlessRun const& m_run;
    Scene const& m_scene;
};

} // namespace

std::string path_error(std::filesystem::path const& path, std::error_code error)
{
    return fmt::format("{}: {}", platform::utf8(path), platform::error_text(error));
}

Result<void> write_frame_file(render::Frame& frame, std::filesystem::path const& path)
{
    errno = 0;
    std::ofstream file = platform::open_output(path);
    if (!file)
        return fail(path_error(path, std::error_code(errno ? errno : EIO, std::generic_category())));
    // The game's own picture: an art pack changes what the window shows, never captures and frame dumps.
    TRY(frame.write_ppm(file, render::Frame::Picture::Native));
    file.close();
    if (!file)
        return fail(std::generic_category().message(errno ? errno : EIO));
    return {};
}

uint64_t headless_ticks(HeadlessRun const& run)
{
    if (run.frames)
        return *run.frames;
    if (run.tape)
        return run.tape->size();
    return run.assets ? VIEWER_TICKS : DEFAULT_TICKS;
}

Result<uint64_t> run_headless(HeadlessRun const& run, Scene& scene, render::Frame& frame, loop::TickSound* soundtrack)
{
    uint64_t const ticks = headless_ticks(run);
    HeadlessOutputs outputs(run, scene);
    // No live input: without a tape every tick is scripted. No host: a headless run makes no checkpoints.
    loop::TickParts const parts { .scene = scene, .soundtrack = soundtrack, .outputs = &outputs };
    loop::InputChoice const choice { .tape = run.tape, .scripted = run.scripted, .sound_demo = run.sound_demo };
    loop::TickState state;
    // The quit request does not end a headless run: it always runs its ticks.
    while (state.ticks < ticks) {
        TRY(loop::step_tick(parts, choice, frame.width(), state));
        if (run.dump_frames) {
            scene.draw(frame);
            TRY(write_frame_file(frame, *run.dump_frames / fmt::format("frame{:06}.ppm", state.ticks)));
        }
    }
    scene.draw(frame);
    return ticks;
}

} // namespace quillon::entry
