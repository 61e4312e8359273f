#include "entry/headless.h"

#include "entry/scene.h"
#include "entry/sound_tick.h"
#include "entry/trace.h"
#include "render/frame.h"

#include <fmt/format.h>

#include <array>
#include <cerrno>
#include <fstream>
#include <system_error>

namespace quillon::entry {

namespace {

constexpr uint64_t DEFAULT_TICKS = 600;
constexpr uint64_t VIEWER_TICKS = 1;
// A RIFF file's size field is 32 bits and counts the 36 header bytes after it besides the samples.
constexpr uint64_t WAV_SAMPLE_LIMIT = (UINT32_MAX - 36) / sizeof(int16_t);

input::Input input_for_tick(HeadlessRun const& run, Scene const& scene, uint64_t tick)
{
    if (run.tape)
        return tick < run.tape->size() ? (*run.tape)[tick] : input::Input {};
    if (run.sound_demo && run.scripted)
        return sound_demo_input(tick);
    return scene.scripted_input(tick);
}

// A play scene traces its game (or its menu screen); the other scenes never run with a trace.
Result<void> trace_tick(TraceWriter& trace, Scene const&, uint64_t tick)
{
    return trace.write_menu_row(tick, false);
}

} // namespace

std::string path_error(std::filesystem::path const& path, std::error_code error)
{
    return fmt::format("{}: {}", path.string(), error.message());
}

Result<void> write_frame_file(render::Frame& frame, std::filesystem::path const& path)
{
    errno = 0;
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return fail(path_error(path, std::error_code(errno ? errno : EIO, std::system_category())));
    TRY(frame.write_ppm(file));
    file.close();
    if (!file)
        return fail(std::system_category().message(errno ? errno : EIO));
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

Result<uint64_t> run_headless(HeadlessRun const& run, Scene& scene, render::Frame& frame, TickSound* soundtrack)
{
    uint64_t const ticks = headless_ticks(run);
    std::array<int16_t, TICK_SAMPLES> samples {};
    for (uint64_t tick = 0; tick < ticks; ++tick) {
        input::Input const input = input_for_tick(run, scene, tick);
        scene.tick(input, frame.width());
        if (run.trace)
            TRY(trace_tick(*run.trace, scene, tick));
        bool const rendered = TRY(render_sound_tick(soundtrack, scene, input, run.sound_demo, samples));
        if (rendered && run.wav_samples) {
            // Stop before memory runs out on a file that could never be written.
            if (run.wav_samples->size() + samples.size() > WAV_SAMPLE_LIMIT)
                return fail("WAV exceeds RIFF size limit");
            run.wav_samples->insert(run.wav_samples->end(), samples.begin(), samples.end());
        }
        if (run.dump_frames) {
            scene.draw(frame);
            TRY(write_frame_file(frame, *run.dump_frames / fmt::format("frame{:06}.ppm", tick + 1)));
        }
    }
    scene.draw(frame);
    return ticks;
}

} // namespace quillon::entry
