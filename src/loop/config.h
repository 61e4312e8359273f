#pragma once

// What the window loop takes from the command line: the mode and a few switches, not the whole option set.

#include "loop/hooks.h"
#include "settings/folder_lock.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace quillon::loop {

// Which scene runs, as the window sees it: the whole game runs as play.
enum class RunMode : uint8_t { EngineDemo, Viewer, Play, SoundDemo };

struct WindowConfig {
    RunMode mode = RunMode::EngineDemo;
    // Stops after this many ticks; never 0.
    std::optional<uint64_t> frames;
    // Scripted input instead of the keys and pads.
    bool scripted = false;
    bool mute = false;
    bool widescreen = false;
    // The companion panel is shown at start.
    bool devtools = false;
    // The scene's effect switches (palette, parallax, priority, vegetation), each on unless disabled on the
    // command line; the dev tools keep them with their saves.
    std::array<bool, 4> effects { true, true, true, true };
    // Direct play of a chosen stage keeps its checkpoints out of the player's saved run.
    SavedRunFile saved_run = SavedRunFile::Used;
    // Off while another run keeps the settings folder: everything there is read and nothing written.
    settings::Saving saving = settings::Saving::On;
    // Said once at the start, on the error stream and in the window (why saving is off, or the lock failed).
    std::string folder_notice;
    // The lock kept on the folder while saving is on; once it is no longer the file at its path, nothing more
    // is saved there.
    std::shared_ptr<platform::FileLock const> folder_lock;

    bool play() const { return mode == RunMode::Play; }
    bool sound_demo() const { return mode == RunMode::SoundDemo; }
};

} // namespace quillon::loop
