// The program: the entry on top of the window loop, with the hooks that plug into it.

#include "art_pack/library.h"
#include "art_pack/pack.h"
#include "desktop/benchmark/benchmark.h"
#include "desktop/run.h"
#include "entry/run.h"
#include "loop/hooks.h"
#include "loop/scene.h"
#include "render/frame.h"

#include <iostream>
#include <string>
#include <vector>

namespace {

// Packs named by the `pack` setting, resolved against the art-packs folder.
class ArtPacks final : public quillon::loop::ArtLibrary {
public:
    quillon::Result<quillon::loop::LoadedArt> load(std::string const& selection) const override
    {
        namespace art_pack = quillon::art_pack;
        auto const path = art_pack::resolve_selection(art_pack::library_directory(), selection);
        auto pack = std::make_shared<art_pack::ArtPack const>(TRY(art_pack::ArtPack::load(path)));
        quillon::loop::LoadedArt art;
        art.attach = [pack](quillon::render::Frame& frame) { frame.set_art_pack(pack); };
        art.name = pack->name;
        art.scale = uint32_t(pack->scale);
        art.replacement_count = pack->replacement_count();
        art.player_frame_count = pack->player_frame_count();
        return art;
    }
};

} // namespace

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    // The mode host, dev tools and companion panel join here as they are built; until then the window loop
    // runs without them.
    ArtPacks const art_packs;
    quillon::loop::Hooks hooks;
    hooks.art = &art_packs;
    quillon::entry::Desktop desktop;
    desktop.run = [&hooks](auto const& config, auto rom, auto& scene, auto& frame, auto* soundtrack) {
        quillon::loop::Hooks run_hooks = hooks;
        run_hooks.play = scene.play_host();
        run_hooks.make_tools = [&scene](std::span<uint8_t const> rom) { return scene.make_tools(rom); };
        return quillon::desktop::run(config, rom, scene, frame, soundtrack, run_hooks);
    };
    std::vector<std::string> const command(argv, argv + argc);
    desktop.benchmark = [&command](auto const& directory, uint64_t samples, auto const& rom) {
        return quillon::desktop::benchmark::run(directory, samples, rom, command);
    };
    return quillon::entry::main(arguments, std::cout, std::cerr, desktop);
}
