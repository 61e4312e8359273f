#pragma once

// The program's road from the command line to the summary line.

#include "core/result.h"
#include "command_line/options.h"
#include "loop/config.h"
#include "rom/image.h"
#include "settings/folder_lock.h"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iosfwd>
#include <optional>
#include <span>
#include <string>

namespace quillon::render {
class Frame;
}

namespace quillon::loop {
class Scene;
class TickSound;
} // namespace quillon::loop

namespace quillon::entry {

// What the desktop adds: the window loop and the rendering benchmark. The program hands them in; an entry run
// without them (the tests' headless runs) refuses windowed runs and the benchmark with a message.
struct Desktop {
    // Runs the scene in a window; returns the ticks run.
    std::function<Result<uint64_t>(loop::WindowConfig const&, rom::RomBytes rom, loop::Scene&, render::Frame&,
                                   loop::TickSound*)>
        run;
    // Writes the rendering benchmark's outputs into `directory` with `samples` samples a case.
    std::function<Result<void>(std::filesystem::path const& directory, uint64_t samples,
                               std::optional<std::filesystem::path> const& rom)>
        benchmark;
    // Lets the user pick a cartridge image after reading `tried` failed with `message`; none when they cancel. The
    // choice is remembered beside the settings only while `saving` is on.
    std::function<Result<std::optional<rom::RomImage>>(std::filesystem::path const& tried, std::string const& message,
                                                       settings::Saving saving)>
        pick_rom;
};

// The image of a mode that reads one; "This mode has no ROM." for the engine demo, which has none.
Result<rom::RomBytes> rom_for_mode(std::optional<rom::RomImage> const& image);

// The whole run for the arguments after the program name; the summary line goes to `out`.
Result<void> main_run(std::span<std::string const> arguments, std::ostream& out, Desktop const& desktop);

// main_run with the process's exit code: 0 after a run or the usage text, 1 after "error: {}" on `err`.
int main(std::span<std::string const> arguments, std::ostream& out, std::ostream& err, Desktop const& desktop = {});

} // namespace quillon::entry
