// The program: the entry on top of the window loop, with the hooks that plug into it.

#include "desktop/benchmark/benchmark.h"
#include "desktop/run.h"
#include "entry/run.h"
#include "loop/hooks.h"
#include "loop/scene.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    // The mode host, dev tools, art packs and companion panel join here as they are built; until then the
    // window loop runs without them.
    quillon::loop::Hooks const hooks;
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
