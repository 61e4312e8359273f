#include "entry/run.h"

#include "boot_screens/factories.h"
#include "boot_screens/orvo_logo.h"
#include "demo/demo.h"
#include "devtools_replay/replay.h"
#include "ending/ending.h"
#include "game/builders.h"
#include "game/mode.h"
#include "game/screens.h"
#include "game_over/game_over.h"
#include "pause/pause.h"
#include "round_screens/round_screen.h"
#include "options/options_screen.h"
#include "title/title.h"
#include "practice_menu/practice_menu.h"
#include "profile_screen/profile_screen.h"
#include "core/caught.h"
#include "core/sample_rate.h"
#include "entry/engine_demo.h"
#include "entry/headless.h"
#include "entry/scene.h"
#include "entry/sound_output.h"
#include "entry/trace.h"
#include "input_script/script.h"
#include "loop/sound_tick.h"
#include "platform/files.h"
#include "platform/output.h"
#include "platform/text.h"
#include "render/frame.h"
#include "rom/image.h"
#include "rom_report/rom_report.h"
#include "rom_source/rom_source.h"
#include "sound/cue.h"
#include "sound/headers.h"
#include "scene/effect_switches.h"
#include "settings/folder_lock.h"
#include "settings/settings.h"
#include "viewer/viewer.h"

#include <fmt/format.h>

#include <array>
#include <algorithm>
#include <cerrno>
#include <fstream>
#include <functional>
#include <ostream>
#include <system_error>
#include <vector>

namespace quillon::entry {

using command_line::Options;
using command_line::Stem;
using command_line::USAGE;
using command_line::parse_command_line;

namespace {

constexpr uint64_t DEFAULT_BENCHMARK_SAMPLES = 30;
constexpr uint64_t PART_LIMIT = 256;
constexpr uint8_t SOUND_DEMO_MUSIC = 0x93;

// The mode rules that settle which one mode runs; boot also sets play from here on.
Result<void> settle_mode(Options& options)
{
    int const modes = options.assets + options.play + options.sound + options.boot + options.demo;
    if (modes > 1)
        return fail("--assets, --play, --boot, --sound and --demo are separate modes");
    if (modes == 0) {
        if (options.headless || options.stage_given() || options.scripted || options.input_script)
            options.play = true;
        else
            options.boot = true;
    }
    if (options.boot) {
        if (options.stage_given())
            return fail("--boot starts at the ORVO logo; use --play with --round/--substage/--part");
        options.play = true;
    }
    if (options.rom && !(options.assets || options.play || options.sound))
        return fail("--rom requires --assets, --play or --sound");
    return {};
}

// The ROM step's outcome: the image of a mode that reads one (none for the engine demo), or the user cancelled
// the picker.
struct Cartridge {
    std::optional<rom::RomImage> image;
    bool cancelled = false;
};

// Whether the run opens a window (which keeps the player's files) rather than writing only what it was asked to.
bool windowed(Options const& options) { return !options.headless && !options.sound_cue && options.stem == Stem::Mix; }

// The cartridge image: its path is resolved in every mode, and only assets, play (and so boot) and sound read it.
// A windowed run that cannot read it lets the user pick one.
Result<Cartridge> cartridge_image(Options const& options, Desktop const& desktop, settings::Saving saving)
{
    auto const found = rom_source::locate_rom(options.rom);
    if (!(options.assets || options.play || options.sound))
        return Cartridge {};
    auto image = rom_source::read(found);
    if (image)
        return Cartridge { std::move(*image) };
    if (windowed(options) && desktop.pick_rom) {
        auto picked = TRY(desktop.pick_rom(found.tried(), image.error(), saving));
        if (!picked)
            return Cartridge { .cancelled = true };
        return Cartridge { std::move(picked) };
    }
    return fail(fmt::format("{}\nSupply a supported US or EU ROM with --rom FILE or QUILLON_ROM.", image.error()));
}

// An --asset-report file: a file that cannot be created or written gives path_error.
Result<void> write_report(std::filesystem::path const& path, std::string const& text)
{
    std::ofstream file = platform::open_output(path);
    if (!file)
        return fail(path_error(path, std::error_code(errno, std::generic_category())));
    file << text;
    file.flush();
    if (!file)
        return fail(path_error(path, std::error_code(errno, std::generic_category())));
    return {};
}

// The asset viewer's scene for the chosen stage part, with the view, page, palette and camera asked for.
Result<Scene> build_viewer(Options const& options, rom::RomBytes rom, scene::EffectSwitches effects)
{
    stage::StageId const id { options.round.value_or(1), options.substage.value_or(1), uint8_t(options.part) };
    auto assets = TRY(assets::StageAssets::load(rom, id));
    auto viewer = scene::StageScene::make(std::move(assets), uint8_t(options.view.value_or(viewer::AssetView::Scene)));
    for (std::size_t i = 0; i < effects.size(); ++i)
        viewer.set_effect(scene::Effect(i), effects[i]);
    if (options.page) {
        uint64_t const pages = viewer::asset_view_pages(viewer);
        if (*options.page == 0 || *options.page > pages)
            return fail(fmt::format("page must be 1..{} for this view", pages));
        viewer.tile_page = *options.page - 1;
    }
    if (options.palette) {
        if (*options.palette >= 4)
            return fail("palette must be 0..3");
        viewer.tile_palette_line = uint8_t(*options.palette);
    }
    if (options.camera) {
        int64_t const max_x = std::max<int64_t>(int64_t(viewer.assets.width_px()) - 320, 0);
        int64_t const max_y = std::max<int64_t>(int64_t(viewer.assets.height_px()) - 192, 0);
        auto const [x, y] = *options.camera;
        if (x < 0 || x > max_x || y < 0 || y > max_y)
            return fail(fmt::format("camera must be X=0..{}, Y=0..{}", max_x, max_y));
        viewer.set_camera(x, y);
    }
    if (options.asset_report)
        TRY(write_report(*options.asset_report, viewer::native_rom_view(viewer)));
    return Scene(std::move(viewer));
}

// Play's report: the loaded game's ROM report, then the sound data's.
Result<void> write_play_report(std::filesystem::path const& path, game::Game const& game, rom::RomBytes rom)
{
    auto const headers = TRY(sound::parse_sound_headers(rom));
    return write_report(path, rom_report::rom_report(game) + sound::describe_sound_headers(headers));
}

// The screens the game hands over to: pause, round screens and game over.
std::shared_ptr<game::GameScreens const> game_screens(std::shared_ptr<modes::SceneBuilders> const& builders)
{
    auto screens = std::make_shared<game::GameScreens>();
    pause::add_pause(*screens, builders);
    round_screens::add_round_screens(*screens, builders);
    game_over::add_game_over(*screens, builders);
    return screens;
}

} // namespace

Scene play_scene(std::function<modes::ModePtr(std::shared_ptr<modes::SceneBuilders> const&)> const& first)
{
    auto builders = std::make_shared<modes::SceneBuilders>();
    boot_screens::add_boot_screens(builders);
    title::add_title(builders);
    options::add_options_screen(builders);
    profile_screen::add_profile_screen(builders);
    practice_menu::add_practice_menu(builders);
    game::add_game(builders);
    game::add_practice(builders);
    auto const screens = game_screens(builders);
    devtools_replay::add_resume(builders, screens);
    game::use_screens(builders, screens);
    demo::add_attract_demo(builders);
    ending::add_ending(builders);
    PlayRun play;
    modes::ModePtr start = first(builders);
    game::attach_screens(start.get(), screens);
    play.host = std::make_unique<modes::Modes>(std::move(start), *builders);
    play.scenes = std::move(builders);
    play.screens = screens;
    return Scene(std::move(play));
}

namespace {

// The whole game from the start-up logo: a fresh scene context with the effect switches, and the logo in the
// variant its random word picks as the host's first mode.
Result<Scene> build_boot(Options const& options, rom::RomBytes rom, scene::EffectSwitches effects)
{
    if (options.asset_report) {
        // Only for the report: the boot path itself starts without a game.
        auto shared = std::make_shared<rom::RomImage const>(rom.begin(), rom.end());
        auto const game = TRY(game::Game::load_stage(std::move(shared), stage::StageId { 1, 1, 0 }));
        TRY(write_play_report(*options.asset_report, game, rom));
    }
    auto context = TRY(modes::SceneContext::create(rom));
    context.effects = effects;
    return play_scene([&](auto const& builders) -> modes::ModePtr {
        return boot_screens::OrvoLogo::pick_variant(std::move(context), builders);
    });
}

// Direct play: a new run at the chosen stage with the default options, the first mode of a host that has every
// screen this build holds.
Result<Scene> build_play(Options const& options, rom::RomBytes rom, scene::EffectSwitches effects)
{
    stage::StageId const id { options.round.value_or(1), options.substage.value_or(1), uint8_t(options.part) };
    auto shared = std::make_shared<rom::RomImage const>(rom.begin(), rom.end());
    auto game = TRY(game::new_run(std::move(shared), id, game_types::GameOptions {}, effects));
    if (options.asset_report)
        TRY(write_play_report(*options.asset_report, game, rom));
    return play_scene([&](auto const&) -> modes::ModePtr { return std::make_unique<game::GameMode>(std::move(game)); });
}

// The scene the mode runs; the sound demo shows the asset viewer.
Result<Scene> build_scene(Options const& options, std::optional<rom::RomImage> const& image,
                          scene::EffectSwitches effects)
{
    if (options.assets || options.sound)
        return build_viewer(options, TRY(rom_for_mode(image)), effects);
    if (options.boot)
        return build_boot(options, TRY(rom_for_mode(image)), effects);
    if (options.play)
        return build_play(options, TRY(rom_for_mode(image)), effects);
    return Scene(EngineDemo {});
}

// What the window loop takes from the options: the settled mode and a few switches.
loop::WindowConfig window_config(Options const& options, scene::EffectSwitches effects)
{
    loop::WindowConfig config;
    if (options.assets)
        config.mode = loop::RunMode::Viewer;
    else if (options.play)
        config.mode = loop::RunMode::Play;
    else if (options.sound)
        config.mode = loop::RunMode::SoundDemo;
    config.frames = options.frames;
    config.scripted = options.scripted;
    config.mute = options.mute;
    config.widescreen = options.widescreen;
    config.devtools = options.devtools;
    config.effects = effects;
    if (options.play && !options.boot)
        config.saved_run = loop::SavedRunFile::Untouched;
    return config;
}

Result<void> write_capture(render::Frame& frame, std::filesystem::path const& path)
{
    return write_frame_file(frame, path);
}

void print_summary(std::ostream& out, Options const& options, Scene const& scene, uint64_t ticks, render::Frame& frame)
{
    if (auto const* demo = scene.engine_demo()) {
        out << fmt::format("Engine demo: ticks={} frame={:016x} position=({}, {})\n", ticks, frame.checksum(), demo->x,
                           demo->y);
    }
    if (auto const* viewer = scene.viewer(); viewer && options.sound) {
        out << fmt::format("Sound demo: ticks={} frame={:016x}\n", ticks, frame.checksum());
    } else if (viewer) {
        auto const& id = viewer->assets.data.stage;
        out << fmt::format("Asset viewer: round={}-{} part={} view={} page={} ticks={} frame={:016x} camera=({}, {})\n",
                           id.round, id.substage, id.part, viewer::asset_view_name(viewer::AssetView(viewer->view)),
                           viewer->tile_page + 1, ticks, frame.checksum(), viewer->scroll.camera_x,
                           viewer->scroll.camera_y);
    }
    auto const* host = scene.play();
    if (auto const* game = scene.running_game()) {
        auto const [x, y] = game->player().pixel_position();
        out << fmt::format("Game: round={}-{} part={} ticks={} frame={:016x} position=({}, {}) camera=({}, {}) "
                           "grounded={} music=${:02x} mode={}\n",
                           game->stage().round, game->stage().substage, game->stage().part, ticks, frame.checksum(), x,
                           y, game->player().camera_x, game->player().camera_y, game->player().on_ground != 0,
                           game->sound().current_music, host->name());
    } else if (host) {
        out << fmt::format("Game: ticks={} frame={:016x} mode={}\n", ticks, frame.checksum(), host->name());
    }
}

// The rendering benchmark, when the program has one.
Result<void> run_benchmark(Options const& options, Desktop const& desktop)
{
    if (options.headless)
        return fail("Rendering benchmarks require a desktop display; omit --headless");
    if (!desktop.benchmark)
        return fail("no rendering benchmark was handed to the entry");
    return desktop.benchmark(*options.render_benchmark, options.frames.value_or(DEFAULT_BENCHMARK_SAMPLES),
                             options.rom);
}

// One sound command rendered on its own into a WAV file, without a scene.
Result<void> run_sound_cue(Options const& options, std::optional<rom::RomImage> const& image)
{
    if (!(options.wav && options.sound_cue && options.headless && options.sound))
        return fail("--sound-cue/--stem require --headless --sound --sound-cue HEX --wav FILE");
    auto const rom = TRY(rom_for_mode(image));
    if (options.frames && *options.frames > UINT32_MAX)
        return fail("--frames too large");
    uint32_t const ticks = options.frames ? static_cast<uint32_t>(*options.frames) : DEFAULT_CUE_TICKS;
    auto const samples
        = TRY(sound::render_sound_cue(rom, *options.sound_cue, ticks, SAMPLE_RATE, sound_stem(options.stem)));
    return write_wav_output(*options.wav, samples);
}

// The options only some modes take, checked before the scene is built; answers the effect switches.
Result<scene::EffectSwitches> check_scene_options(Options const& options)
{
    if (!options.assets && (options.view || options.page || options.palette || options.camera))
        return fail("asset options require --assets");
    if (options.asset_report && !(options.assets || options.play || options.sound))
        return fail("--asset-report requires --assets, --play or --sound");
    if (options.scripted && options.assets)
        return fail("--scripted applies only to the engine demo or gameplay");
    auto const effects = TRY(scene::effect_switches(options.disabled_effects));
    if (options.stage_given() && !(options.assets || options.play))
        return fail("--part, --round and --substage require --assets or --play");
    if (options.part >= PART_LIMIT)
        return fail("invalid part");
    return effects;
}

// The frame dump directory exists before the first tick; a WAV file needs a headless run with sound.
Result<void> prepare_outputs(Options const& options)
{
    if (options.dump_frames) {
        if (!options.headless)
            return fail("--dump-frames requires --headless");
        if (auto made = platform::create_folders(*options.dump_frames, platform::FolderAccess::Inherited); !made)
            return fail(fmt::format("{}: {}", platform::utf8(*options.dump_frames), made.error()));
    }
    if (options.wav && !(options.headless && (options.sound || options.play)))
        return fail("--wav requires --headless with --sound or --play");
    return {};
}

// Play and the sound demo have a sound player; the sound demo starts its music at once.
Result<std::unique_ptr<PlayerSound>> make_sound(Options const& options, std::optional<rom::RomImage> const& image)
{
    std::unique_ptr<PlayerSound> sound;
    if (options.sound || options.play) {
        sound = TRY(PlayerSound::create(TRY(rom_for_mode(image))));
        if (options.sound && !options.play)
            TRY(sound->start_music(SOUND_DEMO_MUSIC));
    }
    return sound;
}

// What the loop reads and writes besides the frame.
struct RunOutputs {
    // The input script, read before the run; its ticks drive a headless play run.
    std::optional<std::vector<input::Input>> tape;
    std::optional<TraceWriter> trace;
    std::vector<int16_t> wav_samples;
};

// The headless loop, or the window loop that the desktop build provides; answers the ticks run.
Result<uint64_t> run_scene(Options const& options, rom::RomBytes rom, scene::EffectSwitches effects, Scene& scene,
                           render::Frame& frame, loop::TickSound* soundtrack, RunOutputs& outputs,
                           Desktop const& desktop, settings::FolderClaim const& claim)
{
    if (options.headless) {
        HeadlessRun run;
        run.frames = options.frames;
        if (outputs.tape)
            run.tape = std::span<input::Input const>(*outputs.tape);
        run.assets = options.assets;
        run.sound_demo = options.sound && !options.play;
        run.scripted = options.scripted;
        run.dump_frames = options.dump_frames;
        run.trace = outputs.trace ? &*outputs.trace : nullptr;
        run.wav_samples = options.wav ? &outputs.wav_samples : nullptr;
        return run_headless(run, scene, frame, soundtrack);
    }
    if (!desktop.run)
        return fail("no window loop was handed to the entry; run with --headless");
    loop::WindowConfig config = window_config(options, effects);
    config.saving = claim.saving;
    config.folder_notice = claim.notice;
    config.folder_lock = claim.lock;
    return desktop.run(config, rom, scene, frame, soundtrack);
}

} // namespace

Result<rom::RomBytes> rom_for_mode(std::optional<rom::RomImage> const& image)
{
    if (!image)
        return fail("This mode has no ROM.");
    return rom::RomBytes(*image);
}

Result<void> main_run(std::span<std::string const> arguments, std::ostream& out, Desktop const& desktop)
{
    auto command = TRY(parse_command_line(arguments));
    if (command.show_usage) {
        out << USAGE;
        return {};
    }
    Options& options = command.options;
    if (options.render_benchmark)
        return run_benchmark(options, desktop);

    TRY(settle_mode(options));
    // Held until the run ends. Headless runs write only what they are asked to and need none, and so does an entry
    // without a window loop, which ends before it could save.
    settings::FolderClaim claim
        = windowed(options) && desktop.run ? settings::claim_folder(settings::config_path()) : settings::FolderClaim {};
    files::HeldPastWrites const lock_held(claim.lock); // a write left going at exit still has the folder
    auto const cartridge = TRY(cartridge_image(options, desktop, claim.saving));
    if (cartridge.cancelled)
        return {};
    auto const& image = cartridge.image;
    if (options.sound_cue || options.stem != Stem::Mix)
        return run_sound_cue(options, image);

    auto const effects = TRY(check_scene_options(options));
    Scene scene = TRY(build_scene(options, image, effects));
    TRY(prepare_outputs(options));
    auto const sound = TRY(make_sound(options, image));

    if ((options.input_script || options.trace) && !(options.headless && options.play))
        return fail("--input-script and --trace require --headless --play");
    RunOutputs outputs;
    if (options.input_script)
        outputs.tape = TRY(input_script::read_input_script(*options.input_script));
    if (options.trace)
        outputs.trace = TRY(TraceWriter::create(*options.trace));

    render::Frame frame(options.widescreen ? render::WIDE_WIDTH : render::WIDTH);
    // The engine demo's window loop gets no ROM bytes.
    rom::RomBytes const rom = image ? rom::RomBytes(*image) : rom::RomBytes {};
    uint64_t const ticks = TRY(run_scene(options, rom, effects, scene, frame, sound.get(), outputs, desktop, claim));

    if (outputs.trace)
        TRY(outputs.trace->flush());
    if (options.wav)
        TRY(write_wav_output(*options.wav, outputs.wav_samples));
    if (options.capture)
        TRY(write_capture(frame, *options.capture));
    print_summary(out, options, scene, ticks, frame);
    return {};
}

int main(std::span<std::string const> arguments, std::ostream& out, std::ostream& err, Desktop const& desktop)
{
    // The program's edge: what a run throws is its error, said like any other, and the run's objects (the folder's
    // lock, the writers) are let go on the way out.
    Result<void> result;
    try {
        result = main_run(arguments, out, desktop);
    } catch (...) {
        try {
            result = fail(caught_reason());
        } catch (...) {
            err << "error: " << NO_MEMORY << '\n';
            err.flush();
            return 1;
        }
    }
    out.flush();
    if (!result) {
        err << fmt::format("error: {}\n", result.error());
        err.flush();
        return 1;
    }
    return 0;
}

} // namespace quillon::entry
