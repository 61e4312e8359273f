#pragma once

// What the tests of the screens around play share: a game on the fixture (or
// on a changed copy of it) as the host would run it, with every screen it
// hands over to, and the factory rows those screens leave through.

#include "boot_screens/factories.h"
#include "fixture/default_fixture.h"
#include "fixture/rom_builder.h"
#include "game/builders.h"
#include "game/mode.h"
#include "game/screens.h"
#include "game_over/game_over.h"
#include "pause/pause.h"
#include "render/frame.h"
#include "round_screens/round_screen.h"
#include "title/title.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>

namespace quillon::play_screens_test {

inline constexpr std::uint32_t US_CRC = 0x5381506f;

struct Play {
    std::shared_ptr<modes::SceneBuilders> builders = std::make_shared<modes::SceneBuilders>();
    std::shared_ptr<game::GameScreens> screens = std::make_shared<game::GameScreens>();

    Play()
    {
        boot_screens::add_boot_screens(builders);
        title::add_title(builders);
        pause::add_pause(*screens, builders);
        round_screens::add_round_screens(*screens, builders);
        game_over::add_game_over(*screens, builders);
    }

    // A new run at `stage` with the default options, handing over to the screens.
    modes::ModePtr game(stage::StageId stage = { 1, 1, 0 }, rom::RomImage const& image = fixture::default_fixture())
    {
        // A changed copy is forged back to the supported US checksum, as the loaders require.
        rom::RomImage copy = image;
        fixture::forge_crc(copy, US_CRC);
        auto rom = std::make_shared<rom::RomImage const>(std::move(copy));
        auto made = game::new_run(rom, stage, game_types::GameOptions {}, { true, true, true, true });
        EXPECT_TRUE(made) << made.error();
        if (!made)
            return nullptr;
        made->set_screens(screens);
        return std::make_unique<game::GameMode>(std::move(*made));
    }
};

inline game::Game& game_in(modes::Mode& mode) { return *game::game_of(&mode); }

inline std::vector<std::uint8_t> sounds(modes::Mode& mode)
{
    std::vector<std::uint8_t> out;
    mode.take_sound_commands(out);
    return out;
}

inline bool replaces(std::optional<modes::Transition> const& transition)
{
    return transition && std::holds_alternative<modes::transition::Replace>(transition->kind);
}

inline modes::ModePtr take_replacement(std::optional<modes::Transition>& transition)
{
    if (!replaces(transition))
        return nullptr;
    return std::move(std::get<modes::transition::Replace>(transition->kind).mode);
}

// The picture for docs/images, written beside the test binary.
inline void write_picture(modes::Mode& mode, std::filesystem::path const& path)
{
    render::Frame frame(render::WIDTH);
    mode.draw(frame);
    auto written = frame.write_ppm_file(path);
    EXPECT_TRUE(written) << written.error();
}

} // namespace quillon::play_screens_test
