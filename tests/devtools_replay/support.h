/*
 * Helpers shared by the replay tests: one fixture image built once and shared, a fresh game per
 * stage built once and handed out as a copy, a host around a game or around none, and game_of,
 * which fails and aborts the test when the host has no game.
 */
#pragma once

// A host around a fixture game (or none) and tools over the fixture image.

#include "devtools_replay/replay.h"
#include "devtools_replay/tools.h"
#include "fixture/default_fixture.h"
#include "game/builders.h"
#include "game/mode.h"
#include "modes/host.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillon::devtools_replay::test {

inline std::shared_ptr<rom::RomImage const> fixture_rom()
{
    // A function-local static, so the image is built on the first call and every call shares it.
    static auto const rom = std::make_shared<rom::RomImage const>(fixture::default_fixture());
    return rom;
}

inline constexpr std::array<bool, 4> ALL_EFFECTS { true, true, true, true };

inline PlayKit bare_kit() { return PlayKit { std::make_shared<modes::SceneBuilders const>(), nullptr }; }

inline game::Game fresh_game(stage::StageId stage = { 1, 1, 0 })
{
    // Built games are cached by stage and returned by value, so each caller gets its own copy
    // without touching the cache.
    static std::map<stage::StageId, game::Game> games;
    auto found = games.find(stage);
    if (found == games.end()) {
        auto built = game::new_run(fixture_rom(), stage, {}, ALL_EFFECTS);
        // No Game can be returned, so the failure is recorded and the process aborted.
        if (!built) {
            ADD_FAILURE() << built.error();
            std::abort();
        }
        found = games.emplace(stage, std::move(*built)).first;
    }
    return found->second;
}

inline std::unique_ptr<modes::Modes> host_with(std::optional<game::Game> game)
{
    modes::ModePtr first;
    if (game)
        first = std::make_unique<game::GameMode>(std::move(*game));
    return std::make_unique<modes::Modes>(std::move(first), modes::SceneBuilders {}, [] { return 0ull; });
}

inline game::Game& game_of(modes::Modes& host)
{
    game::Game* game = current_game(host);
    if (!game) {
        ADD_FAILURE() << "no game";
        std::abort();
    }
    return *game;
}

} // namespace quillon::devtools_replay::test
