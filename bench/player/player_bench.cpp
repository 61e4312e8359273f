/*
 * Times one player tick and one player sprite draw on the fixture's 1-1 part 0. The tick case
 * drives Player::tick_with with the stage's terrain query, the animation tables and a CombatLink
 * stub that keeps health fixed and the player invincible, so play never stops on a death. The draw
 * case repeats the same sprite frame at one position into a single frame and line buffer.
 */
#include "assets/stage_assets.h"
#include "fixture/default_fixture.h"
#include "input/input.h"
#include "player/player.h"
#include "player_assets/draw.h"

#include <benchmark/benchmark.h>

namespace player_bench {

namespace {

using namespace quillon;
using namespace quillon::player;
using input::Button;
using input::button_bit;

// Returns fixed answers and ignores every write: health 16, invincible, never dead, casting
// refused, and a default AttackSpawn for any attack.
class NoCombat final : public CombatLink {
public:
    std::uint16_t health() const override { return 16; }
    void set_health(std::uint16_t) override { }
    bool invincible() const override { return true; }
    bool dead() const override { return false; }
    void mark_dead() override { }
    bool may_cast() const override { return false; }
    std::uint8_t ninjutsu_kind() const override { return 0; }
    void record_cast(std::uint8_t) override { }
    AttackSpawn spawn_player_attack(std::uint8_t, std::int32_t, std::int32_t, bool, bool, std::int32_t) override
    {
        return {};
    }
};

// Walking and jumping to and fro over 1-1 part 0, one tick an iteration.
void player_tick(benchmark::State& state)
{
    auto const& rom = fixture::default_fixture();
    auto stage = assets::StageAssets::load(rom, { 1, 1, 0 }).value();
    auto tables = player_animation::player_tables(rom).value();
    TerrainQuery query { &stage };
    Player player = Player::make(100, 384);
    PlayerContact contact;
    NoCombat combat;
    std::uint32_t t = 0;
    for (auto _ : state) {
        // Direction flips every 200 ticks; t = 250 gives 250 / 200 = 1, which is odd, so Left. C
        // is pressed on each multiple of 40 and held through the first 20 ticks of every 40.
        std::uint16_t held = (t / 200) % 2 ? button_bit(Button::Left) : button_bit(Button::Right);
        std::uint16_t pressed = t % 40 == 0 ? button_bit(Button::C) : 0;
        if (t % 40 < 20)
            held |= button_bit(Button::C);
        // Rebuilt each tick with only the combat link set.
        PlayerLinks links;
        links.combat = &combat;
        player.tick_with(*tables, held, pressed, query, contact, links);
        benchmark::DoNotOptimize(player.x);
        ++t;
    }
}
BENCHMARK(player_tick);

void player_draw(benchmark::State& state)
{
    auto assets = player_assets::PlayerAssets::load(fixture::default_fixture()).value();
    render::Frame frame;
    render::Lines lines {};
    for (auto _ : state) {
        player_assets::draw_player_frame(assets.frames[1], frame, lines, 160, 150, true, 0);
        // Makes the writes into `frame` count as observed, so the draw is not optimised away.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(player_draw);

} // namespace

} // namespace player_bench
