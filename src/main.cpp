#include "desktop/run.h"
#include "entry/run.h"

#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    std::vector<std::string> arguments;
    for (int i = 1; i < argc; ++i)
        arguments.emplace_back(argv[i]);
    quillon::entry::Desktop desktop;
    desktop.run = [](auto const& options, auto rom, auto& scene, auto& frame, auto* soundtrack) {
        return quillon::desktop::run(options, rom, scene, frame, soundtrack);
    };
    return quillon::entry::main(arguments, std::cout, std::cerr, desktop);
}
