// The program: the entry on top of the window loop, with the hooks that plug into it.

#include "desktop/panel/panel.h"
#include "desktop/rom_picker.h"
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
    // The art packs join here once they are built; until then the window loop runs without them.
    quillon::desktop::panel::Panel panel;
    quillon::loop::Hooks hooks;
    hooks.companion = &panel;
    quillon::entry::Desktop desktop;
    desktop.run = [&hooks](auto const& config, auto rom, auto& scene, auto& frame, auto* soundtrack) {
        quillon::loop::Hooks run_hooks = hooks;
        run_hooks.play = scene.play_host();
        run_hooks.make_tools = [&scene](std::span<uint8_t const> rom) { return scene.make_tools(rom); };
        return quillon::desktop::run(config, rom, scene, frame, soundtrack, run_hooks);
    };
    desktop.pick_rom = quillon::desktop::pick_rom;
    return quillon::entry::main(arguments, std::cout, std::cerr, desktop);
}
