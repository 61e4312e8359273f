// The program: the entry on top of the window loop, with the hooks that plug into it.

#include "art_pack/library.h"
#include "core/caught.h"
#include "art_pack/pack.h"
#include "art_pack/template.h"
#include "desktop_panel/panel.h"
#include "desktop/rom_picker.h"
#include "desktop_benchmark/benchmark.h"
#include "desktop/run.h"
#include "entry/run.h"
#include "loop/hooks.h"
#include "loop/scene.h"
#include "platform/process.h"
#include "render/frame.h"

#include <fmt/format.h>

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Packs named by the `pack` setting, resolved against the art-packs folder.
class ArtPacks final : public quillon::loop::ArtLibrary {
public:
    quillon::Result<quillon::loop::LoadedArt> load(std::string const& selection, std::stop_token stop) const override
    {
        namespace art_pack = quillon::art_pack;
        return load_from(art_pack::resolve_selection(art_pack::library_directory(), selection), std::move(stop));
    }
    quillon::Result<quillon::loop::LoadedArt> load_path(std::filesystem::path const& path,
                                                        std::stop_token stop) const override
    {
        return load_from(path, std::move(stop));
    }
    std::string selection_value(std::filesystem::path const& path) const override
    {
        return quillon::art_pack::selection_value(quillon::art_pack::library_directory(), path);
    }
    quillon::Result<void> export_template(std::span<uint8_t const> rom,
                                          quillon::loop::ArtRequest const& request) const override
    {
        return quillon::art_pack::export_template(rom, { request.round, request.substage, request.part }, request.path,
                                                  request.scale);
    }

private:
    static quillon::Result<quillon::loop::LoadedArt> load_from(std::filesystem::path const& path, std::stop_token stop)
    {
        namespace art_pack = quillon::art_pack;
        auto loaded = art_pack::ArtPack::load(path, art_pack::KEPT_ART_LIMIT, std::move(stop));
        // Every message names the pack as loaded.
        if (!loaded)
            return quillon::fail(fmt::format("{}: {}", art_pack::path_text(path), loaded.error()));
        auto pack = std::make_shared<art_pack::ArtPack const>(std::move(*loaded));
        quillon::loop::LoadedArt art;
        art.attach = [pack](quillon::render::Frame& frame) { frame.set_art_pack(pack); };
        art.name = pack->name;
        // The entry the panel shows the pack as: read here, beside the pack, rather than on the window's thread.
        if (auto entry = art_pack::pack_entry(path, pack->name))
            art.path = *entry->path;
        art.scale = uint32_t(pack->scale);
        art.replacement_count = pack->replacement_count();
        art.player_frame_count = pack->player_frame_count();
        return art;
    }
};

int run_program(int argc, char** argv)
{
    quillon::platform::set_up_console();
    std::vector<std::string> const arguments = quillon::platform::arguments(argc, argv);
    ArtPacks const art_packs;
    quillon::desktop_panel::Panel panel;
    quillon::loop::Hooks hooks;
    quillon::files::Writer writer; // outlives the run's host, which saves through it to the end
    hooks.writer = &writer;
    hooks.art = &art_packs;
    hooks.companion = &panel;
    quillon::entry::Desktop desktop;
    desktop.run = [&hooks](auto const& config, auto rom, auto& scene, auto& frame, auto* soundtrack) {
        quillon::loop::Hooks run_hooks = hooks;
        run_hooks.play = scene.play_host();
        run_hooks.make_tools = [&scene](std::span<uint8_t const> rom) { return scene.make_tools(rom); };
        return quillon::desktop::run(config, rom, scene, frame, soundtrack, run_hooks);
    };
    desktop.pick_rom = quillon::desktop::pick_rom;
    std::vector<std::string> command { argc > 0 ? argv[0] : "quillon-native" };
    command.insert(command.end(), arguments.begin(), arguments.end());
    desktop.benchmark = [&command](auto const& directory, uint64_t samples, auto const& rom) {
        return quillon::desktop_benchmark::run(directory, samples, rom, command);
    };
    return quillon::entry::main(arguments, std::cout, std::cerr, desktop);
}

} // namespace

int main(int argc, char** argv)
{
    // The entry catches what a run throws; this catches what setting up the program (its arguments, the panel)
    // throws, so that nothing ends the program without a word.
    try {
        return run_program(argc, argv);
    } catch (...) {
        try {
            std::cerr << "error: " << quillon::caught_reason() << '\n';
        } catch (...) {
            std::fputs("error: out of memory\n", stderr);
        }
        return 1;
    }
}
