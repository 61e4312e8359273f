/*
 * Times every presentation path frame by frame and writes one CSV row per recorded frame. run
 * checks the sample count, builds the HD pack, opens an OpenGL window and writes metadata, then
 * drives one Run through each procedural configuration and, given a cartridge, each stage
 * configuration, all sharing one renderer and one CSV stream. Each configuration gets a fresh
 * Presentation from present_for. Each frame is composed, passed through upload_frame, cleared and
 * finished by finish_frame, which fills a Sample. Procedural runs without a pack first check the
 * GPU batch against the CPU with compare, and those results end in comparisons.json.
 */
#include "desktop_benchmark/benchmark.h"

#include <array>
#include <fstream>
#include <iostream>
#include <string_view>
#include <system_error>
#include <variant>

#include <fmt/format.h>

#include "art_pack/pack.h"
#include "desktop_benchmark/metadata.h"
#include "desktop/capture.h"
#include "desktop/crt.h"
#include "desktop/presentation.h"
#include "desktop/sdl.h"
#include "desktop/transfer.h"
#include "game/game.h"
#include "json/writer.h"
#include "render/frame.h"
#include "rom_source/rom_source.h"
#include "settings/settings.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/output.h"
#include "platform/text.h"

namespace quillon::desktop_benchmark {
using namespace quillon::desktop;

namespace {

using Clock = std::chrono::steady_clock;

// The colour cleared behind each procedural frame; fixture gives its batch the same backdrop.
constexpr render::Color BACKDROP { 17, 23, 31 };

struct Viewport {
    uint32_t width;
    uint32_t height;
};
// Procedural viewports in pixels; the window is 3840 x 2160, so each of them fits inside it.
constexpr std::array<Viewport, 4> VIEWPORTS { { { 1920, 1080 }, { 2560, 1440 }, { 3840, 2160 }, { 3440, 1440 } } };
constexpr std::array<Viewport, 2> STAGE_VIEWPORTS { { { 1920, 1080 }, { 3840, 2160 } } };
// Stage parts timed only when a cartridge is given, each at both stage viewports on the three
// CPU-composed paths.
constexpr std::array<stage::StageId, 3> STAGES { { { 1, 1, 0 }, { 3, 2, 0 }, { 4, 3, 0 } } };

// Flat copies the uploaded texture, the two CRT paths draw through the CRT pass, and IndexedBatch
// draws the tile batch on the GPU with no CPU composition.
enum class Path { Flat, LegacyCrt, SingleCrt, IndexedBatch };
constexpr std::array<Path, 4> PATHS { Path::Flat, Path::LegacyCrt, Path::SingleCrt, Path::IndexedBatch };

// The label written in the CSV path column.
std::string_view path_name(Path path)
{
    switch (path) {
    case Path::Flat: return "flat";
    case Path::LegacyCrt: return "legacy-crt";
    case Path::SingleCrt: return "single-crt";
    case Path::IndexedBatch: return "indexed-batch";
    }
    return "";
}

bool uses_crt(Path path) { return path == Path::LegacyCrt || path == Path::SingleCrt; }

// Formats a file error as the path, a colon and the reason, for failures opening an output file.
std::string path_error(std::filesystem::path const& path, std::error_code const& error)
{
    return fmt::format("{}: {}", platform::utf8(path), platform::error_text(error));
}

// One timed frame.
struct Sample {
    // Per-stage times in milliseconds; frame_ms runs from the frame's start to after present, so
    // it includes the other stages and any gaps between them.
    float compose_ms = 0, resolve_ms = 0, upload_ms = 0, submit_ms = 0, gpu_wait_ms = 0, present_ms = 0, frame_ms = 0;
    uint64_t upload_bytes = 0;

    // Adds to the times and bytes rather than replacing them, so on legacy-crt both its own flat
    // upload and the buffered upload count.
    void add(Transfer const& transfer)
    {
        resolve_ms += transfer.resolve_ms;
        upload_ms += transfer.upload_ms;
        upload_bytes += transfer.bytes;
    }
};

// The seven time columns, compose_ms through frame_ms, in CSV order with six decimals.
std::string times(Sample const& s)
{
    return fmt::format("{:.6f},{:.6f},{:.6f},{:.6f},{:.6f},{:.6f},{:.6f}", s.compose_ms, s.resolve_ms, s.upload_ms,
                       s.submit_ms, s.gpu_wait_ms, s.present_ms, s.frame_ms);
}

// The window and its renderer for one run; SDL ends with it.
struct Window {
    // Declared first so it is destroyed last: the renderer goes first, then the window, then the
    // SDL session.
    std::unique_ptr<SdlSession> sdl;
    WindowPtr window;
    RendererPtr renderer;
};

// Starts video, finds the index of SDL's "opengl" render driver and opens a fixed 3840 x 2160
// window with an accelerated renderer on that driver; any failure ends the run with SDL's message.
Result<Window> open_window()
{
    Window opened;
    opened.sdl = std::make_unique<SdlSession>();
    TRY(init_video());
    std::optional<int> driver;
    // Stops at the first driver named "opengl"; a driver whose info cannot be read is skipped.
    for (int i = 0; i < SDL_GetNumRenderDrivers() && !driver; ++i) {
        SDL_RendererInfo info {};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::string_view(info.name) == "opengl")
            driver = i;
    }
    if (!driver)
        return fail("Benchmark requires SDL's OpenGL renderer");
    // Nearest-pixel scaling for textures stretched to the presentation rectangle.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
    opened.window.reset(SDL_CreateWindow("Quillon rendering benchmark", 0, 0, 3840, 2160, 0));
    if (!opened.window)
        return fail(fmt::format("could not create the window: {}", SDL_GetError()));
    // No vertical sync: presentation must not wait for the display.
    opened.renderer.reset(SDL_CreateRenderer(opened.window.get(), *driver, SDL_RENDERER_ACCELERATED));
    if (!opened.renderer)
        return fail(fmt::format("could not create the renderer: {}", SDL_GetError()));
    return opened;
}

// Drains every pending event; a quit request or a window close cancels the whole benchmark through
// the returned error.
Result<void> check_quit()
{
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        if (event.type == SDL_QUIT || (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))
            return fail("Rendering benchmark cancelled");
    }
    return {};
}

// Fills the whole target with `color` at full opacity before the frame is drawn on top.
Result<void> clear(SDL_Renderer* renderer, render::Color color)
{
    if (SDL_SetRenderDrawColor(renderer, color.r, color.g, color.b, 255) != 0 || SDL_RenderClear(renderer) != 0)
        return fail(SDL_GetError());
    return {};
}

// A frame fitted to a viewport, with its texture, CRT pass and transfer buffers, fresh for each configuration.
// Members end in reverse: GPU objects before the renderer they use.
struct Presentation {
    settings::Settings settings;
    render::Frame frame;
    SDL_Rect rect {};
    TexturePtr texture;
    CrtSlot crt;
    Buffers buffers;
};

// Builds one configuration's presentation: default settings with widescreen as chosen and integer
// scaling off, the frame fitted to the viewport with its rectangle computed, and a texture of the
// frame's output size.
Result<std::unique_ptr<Presentation>> present_for(SDL_Renderer* renderer, Viewport viewport, bool wide,
                                                  std::shared_ptr<art_pack::ArtPack const> const& pack)
{
    auto p = std::make_unique<Presentation>();
    p->settings = settings::Settings {};
    p->settings.widescreen = wide;
    p->settings.integer_scale = false;
    // Without a pack the frame keeps its native tiles.
    if (pack)
        p->frame.set_art_pack(pack);
    fit_frame_to_output(p->frame, viewport.width, viewport.height, p->settings);
    p->rect = presentation_rect(viewport.width, viewport.height, p->settings);
    p->texture = TRY(make_texture(renderer, p->frame.output_width(), p->frame.output_height()));
    // A CRT that cannot be created is kept as its message instead of failing here; finish_frame
    // turns it into an error on the first frame, because it waits through the CRT on every path.
    auto crt = Crt::create(renderer);
    if (crt)
        p->crt = std::move(*crt);
    else
        p->crt = crt.error();
    return p;
}

// The CPU-composed paths: the frame resolved and uploaded, on legacy-crt once more to the flat texture first.
Result<void> upload_frame(SDL_Renderer* renderer, Presentation& p, Path path, Sample& sample)
{
    // Only legacy-crt resolves the frame to RGB and uploads it into the flat texture itself, three
    // bytes per pixel, before the shared upload below.
    if (path == Path::LegacyCrt) {
        auto start = Clock::now();
        auto const rgb = p.frame.presentation_rgb();
        sample.resolve_ms += ms(start);
        start = Clock::now();
        if (SDL_UpdateTexture(p.texture.get(), nullptr, rgb.data(), int(p.frame.output_width() * 3)) != 0)
            return fail(SDL_GetError());
        sample.upload_ms += ms(start);
        sample.upload_bytes += rgb.size();
    }
    // CRT paths fail before uploading when the CRT slot holds a message, and the error says why it
    // is unavailable.
    if (uses_crt(path)) {
        if (auto const* message = std::get_if<std::string>(&p.crt))
            return fail(fmt::format("Benchmark CRT unavailable: {}", *message));
    }
    // Every CPU-composed path ends in the buffered upload, whose times and bytes add to the
    // sample.
    sample.add(TRY(p.buffers.upload(renderer, p.texture.get(), p.crt, p.frame, p.settings, true)));
    return {};
}

// Submits the uploaded picture, waits for the GPU and presents; the frame clock stops here.
Result<void> finish_frame(SDL_Renderer* renderer, Presentation& p, Path path, GpuBatch* gpu, Batch const* batch,
                          Clock::time_point started, Sample& sample)
{
    auto start = Clock::now();
    // IndexedBatch needs `gpu` and `batch`; stage runs pass null for both and never take this
    // path.
    if (path == Path::IndexedBatch) {
        TRY(gpu->draw(renderer, p.rect, *batch));
    } else if (uses_crt(path)) {
        Crt* crt = live_crt(p.crt);
        if (!crt)
            return fail(fmt::format("Benchmark CRT unavailable: {}", std::get<std::string>(p.crt)));
        TRY(crt->draw(renderer, p.rect, p.frame.width(), p.settings.crt_curvature, p.settings.scanlines));
    } else if (SDL_RenderCopy(renderer, p.texture.get(), nullptr, &p.rect) != 0) {
        return fail(SDL_GetError());
    }
    sample.submit_ms = ms(start);
    start = Clock::now();
    // The GPU wait goes through the CRT pass on every path.
    Crt* crt = live_crt(p.crt);
    // Without a live CRT even the flat and batch paths fail here, with the bare creation message.
    if (!crt)
        return fail(std::get<std::string>(p.crt));
    TRY(crt->finish(renderer));
    sample.gpu_wait_ms = ms(start);
    start = Clock::now();
    SDL_RenderPresent(renderer);
    sample.present_ms = ms(start);
    // Measured from `started`, which the caller takes before composition.
    sample.frame_ms = ms(started);
    return {};
}

// Runs configurations into a shared CSV stream and gathers the GPU-against-CPU comparisons; the
// stream is borrowed, so it must outlive the Run.
class Run {
public:
    Run(std::filesystem::path folder, uint64_t samples, SDL_Renderer* renderer, std::ofstream& csv)
        : m_folder(std::move(folder))
        , m_samples(samples)
        , m_renderer(renderer)
        , m_csv(csv)
    {
    }

    Result<void> procedural(Viewport viewport, bool wide, std::shared_ptr<art_pack::ArtPack const> const& pack);
    Result<void> stage(std::shared_ptr<rom::RomImage const> const& rom, stage::StageId id, Viewport viewport,
                       Path path);
    std::vector<Comparison> const& comparisons() const { return m_comparisons; }

private:
    // Writes one CSV row; if the stream has failed, the error names frames.csv under the run
    // folder.
    Result<void> write(std::string const& line)
    {
        m_csv << line << '\n';
        if (!m_csv)
            return fail(fmt::format("{}: could not write", platform::utf8(m_folder / "frames.csv")));
        return {};
    }

    std::filesystem::path m_folder;
    uint64_t m_samples;
    SDL_Renderer* m_renderer;
    std::ofstream& m_csv;
    std::vector<Comparison> m_comparisons;
};

// Without a pack, one batch at tick 0 creates the GPU batch and is compared with the CPU first.
// With a pack there is no GPU batch, and IndexedBatch is skipped. Each path runs samples + WARMUP
// frames, with the fixture advancing one tick per frame; with 3 samples, frames 0 to 4 are warm-up
// and frames 5 to 7 write rows 0 to 2.
Result<void> Run::procedural(Viewport viewport, bool wide, std::shared_ptr<art_pack::ArtPack const> const& pack)
{
    auto p = TRY(present_for(m_renderer, viewport, wide, pack));
    uint32_t const width = p->frame.width();
    std::unique_ptr<GpuBatch> gpu;
    if (!pack) {
        Batch const batch = fixture(width, 0);
        gpu = TRY(GpuBatch::create(m_renderer, batch));
        m_comparisons.push_back(TRY(compare(m_renderer, *gpu, batch, p->frame, m_folder)));
    }
    for (Path path : PATHS) {
        if (path == Path::IndexedBatch && pack)
            continue;
        // Set per path because the same Presentation serves every path of this configuration.
        p->settings.crt = uses_crt(path);
        for (uint64_t frame = 0; frame < m_samples + WARMUP; ++frame) {
            TRY(check_quit());
            Batch const batch = fixture(width, frame);
            Sample sample;
            auto const started = Clock::now();
            if (path == Path::IndexedBatch) {
                // The batch path uploads only the batch's palettes, so its compose_ms stays zero.
                sample.add(TRY(gpu->upload_palettes(m_renderer, batch)));
            } else {
                batch.cpu_draw(p->frame);
                sample.compose_ms = ms(started);
                TRY(upload_frame(m_renderer, *p, path, sample));
            }
            // Cleared after the upload, so clearing falls in no stage column, only in frame_ms.
            TRY(clear(m_renderer, BACKDROP));
            TRY(finish_frame(m_renderer, *p, path, gpu.get(), &batch, started, sample));
            if (frame < WARMUP)
                continue;
            // In procedural rows draw_calls is always 1; atlas_init_bytes is the GPU batch's atlas
            // size on indexed-batch and 0 on the other paths.
            TRY(write(fmt::format("procedural,{},{},{},{},{},{},{},{},{},1", viewport.width, viewport.height,
                                  wide ? "wide" : "original", pack ? "hd10" : "native", path_name(path), frame - WARMUP,
                                  times(sample), sample.upload_bytes,
                                  path == Path::IndexedBatch ? gpu->atlas_upload_bytes() : 0)));
        }
    }
    std::cerr << fmt::format("Rendering benchmark: {}x{}, wide={}, HD={}", viewport.width, viewport.height, wide,
                             pack != nullptr)
              << '\n';
    return {};
}

// Loads and starts the stage, then each frame ticks the game once, draws it into a widescreen
// native frame and presents it over black. Warm-up frames tick the game too, so the recorded
// samples begin WARMUP ticks in.
Result<void> Run::stage(std::shared_ptr<rom::RomImage const> const& rom, stage::StageId id, Viewport viewport,
                        Path path)
{
    auto game = TRY(game::Game::load_stage(rom, id));
    game.start_run({});
    auto p = TRY(present_for(m_renderer, viewport, true, nullptr));
    p->settings.crt = uses_crt(path);
    for (uint64_t frame = 0; frame < m_samples + WARMUP; ++frame) {
        TRY(check_quit());
        game.tick(0, 0);
        Sample sample;
        auto const started = Clock::now();
        game.draw(p->frame);
        sample.compose_ms = ms(started);
        TRY(upload_frame(m_renderer, *p, path, sample));
        TRY(clear(m_renderer, render::BLACK));
        TRY(finish_frame(m_renderer, *p, path, nullptr, nullptr, started, sample));
        if (frame < WARMUP)
            continue;
        // Stage rows are always wide and native, with atlas_init_bytes 0.
        TRY(write(fmt::format("stage-{},{},{},wide,native,{},{},{},{},0,1", stage::to_string(id), viewport.width,
                              viewport.height, path_name(path), frame - WARMUP, times(sample), sample.upload_bytes)));
    }
    return {};
}

} // namespace

float ms(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

// Composes on the CPU and keeps the RGB copy, then clears to the batch's backdrop, uploads the
// palettes, draws the batch into the top-left rectangle and reads it back as RGB24. Each differing
// byte counts as one channel; for example, a pixel that is off only in blue adds 1.
Result<Comparison> compare(SDL_Renderer* renderer, GpuBatch& gpu, Batch const& batch, render::Frame& frame,
                           std::filesystem::path const& folder)
{
    batch.cpu_draw(frame);
    auto const cpu = frame.rgb();
    uint32_t const width = frame.width();
    SDL_Rect const rect { 0, 0, int(width), int(render::HEIGHT) };
    TRY(clear(renderer, batch.backdrop));
    TRY(gpu.upload_palettes(renderer, batch));
    TRY(gpu.draw(renderer, rect, batch));
    // Sized like the CPU image, so the two compare index by index.
    std::vector<uint8_t> drawn(cpu.size());
    if (SDL_RenderReadPixels(renderer, &rect, SDL_PIXELFORMAT_RGB24, drawn.data(), int(width * 3)) != 0)
        return fail(SDL_GetError());
    Comparison comparison { .channels = cpu.size(), .different_channels = 0, .width = width };
    for (size_t i = 0; i < cpu.size(); ++i)
        comparison.different_channels += drawn[i] != cpu[i];
    // A single differing channel fails the run, after both images are saved.
    if (comparison.different_channels != 0) {
        TRY(write_png(folder / "gpu-mismatch.png", width, render::HEIGHT, drawn));
        TRY(write_png(folder / "cpu-mismatch.png", width, render::HEIGHT, cpu));
        return fail(
            fmt::format("GPU batch differs from CPU at width {}: {} channels", width, comparison.different_channels));
    }
    return comparison;
}

// Checks the arguments and writes metadata before any timing. Procedural configurations run first,
// stage configurations run only with a cartridge, and comparisons.json is written last.
Result<void> run(std::filesystem::path const& folder, uint64_t samples,
                 std::optional<std::filesystem::path> const& rom_path, std::vector<std::string> const& command)
{
    // The range in the message matches MAX_SAMPLES; zero samples is refused.
    if (samples < 1 || samples > MAX_SAMPLES)
        return fail("Rendering benchmark requires 1..10000 samples");
    if (auto made = platform::create_folders(folder, platform::FolderAccess::Inherited); !made)
        return fail(fmt::format("{}: {}", platform::utf8(folder), made.error()));
    // The HD pack is written and loaded once and shared by every configuration that uses a pack.
    auto const pack = TRY(hd_pack(folder));
    std::shared_ptr<rom::RomImage const> rom;
    if (rom_path)
        rom = std::make_shared<rom::RomImage const>(TRY(rom_source::read(*rom_path)));

    auto window = TRY(open_window());
    SDL_Renderer* const renderer = window.renderer.get();
    {
        auto const described = TRY(GpuBatch::create(renderer, fixture(render::WIDTH, 0)));
        SDL_RendererInfo info {};
        SDL_GetRendererInfo(renderer, &info);
        Metadata const metadata
            = TRY(collect_metadata(command, described->description(), info.name ? info.name : "",
                                   rom ? std::optional<std::span<uint8_t const>>(*rom) : std::nullopt, samples));
        TRY(write_metadata(folder / "metadata.json", metadata));
    }

    auto const csv_path = folder / "frames.csv";
    std::ofstream csv = platform::open_output(csv_path);
    // errno from the failed open gives the reason.
    if (!csv)
        return fail(path_error(csv_path, std::error_code(errno, std::generic_category())));
    csv << "scene,viewport_width,viewport_height,view,art,path,sample,compose_ms,resolve_ms,upload_ms,submit_ms,"
           "gpu_wait_ms,present_ms,frame_ms,upload_bytes,atlas_init_bytes,draw_calls\n";

    Run run(folder, samples, renderer, csv);
    // Four viewports, two views and two art choices make 16 procedural configurations, each on
    // four paths without the pack and three with it.
    for (Viewport viewport : VIEWPORTS)
        for (bool wide : { false, true })
            for (auto const& art : { std::shared_ptr<art_pack::ArtPack const>(), pack })
                TRY(run.procedural(viewport, wide, art));
    // Three stages at two viewports on three paths make 18 stage configurations.
    if (rom) {
        for (stage::StageId id : STAGES)
            for (Viewport viewport : STAGE_VIEWPORTS)
                for (Path path : { Path::Flat, Path::LegacyCrt, Path::SingleCrt })
                    TRY(run.stage(rom, id, viewport, path));
    }

    // Flushed and checked so that a buffered write failure is reported before success is printed.
    csv.flush();
    if (!csv)
        return fail(fmt::format("{}: could not write", platform::utf8(csv_path)));
    TRY(write_text(folder / "comparisons.json", json::write(run.comparisons()) + "\n"));
    std::cerr << fmt::format("Rendering benchmark written to {}", platform::utf8(folder)) << '\n';
    return {};
}

} // namespace quillon::desktop_benchmark
