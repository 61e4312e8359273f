#pragma once

// Games built once from the default fixture (or a variant) and copied per test.

#include "game/game.h"
#include "test_access.h"

#include "fixture/default_fixture.h"
#include "sound_ids/sound_ids.h"

#include <map>

namespace quillon::game::test {

inline SharedRom fixture_rom()
{
    static SharedRom const rom = std::make_shared<rom::RomImage const>(fixture::default_fixture());
    return rom;
}

// A fresh copy of the fixture's game at `stage`; fails the test when it does not load.
inline Game loaded(StageId stage)
{
    static std::map<StageId, Game> games;
    auto found = games.find(stage);
    if (found == games.end()) {
        auto game = Game::load_stage(fixture_rom(), stage);
        if (!game) {
            ADD_FAILURE() << game.error();
            std::abort();
        }
        found = games.emplace(stage, std::move(*game)).first;
    }
    return found->second;
}

inline std::vector<std::uint8_t> take_sounds(Game& game)
{
    std::vector<std::uint8_t> out;
    game.take_sound_commands(out);
    return out;
}

// The ROM position of a part record's word.
inline std::uint64_t part_word_at(StageId stage, std::size_t word)
{
    auto parts = stage::read_stage_parts(fixture::default_fixture(), stage.round_index(), stage.substage_index());
    return parts.value().at(stage.part).address + 2 * word;
}

// The sound command the fixture gives an event kind.
inline std::uint8_t event_command(std::uint8_t kind)
{
    return sound_ids::event_sound_id(fixture::default_fixture(), kind).value();
}

} // namespace quillon::game::test
