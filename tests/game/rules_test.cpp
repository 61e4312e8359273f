// Rules of the running game that reach across its parts: what a part change,
// an advance or a continue keeps, the melee-only rule, the item boxes an attack
// measures, the run's statistics, a mid-boss met on the horse, and boss plane
// patches that the cartridge cannot serve.

#include "game/game.h"

#include "input/input.h"
#include "support.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "rom_regions/regions.h"
#include "stage/parts.h"

#include <gtest/gtest.h>

namespace quillon::game {
namespace {

using namespace test;
using game_types::GameSignal;
namespace signal = game_types::signal;

TEST(GamePartChanges, ADoorOrARespawnDropsARunningNinjutsu)
{
    struct Case {
        char const* name;
        void (*change)(Game&);
    };
    for (Case const& c : { Case { "door",
                                  [](Game& g) {
                                      inside(g).pending_door() = 1;
                                      inside(g).enter_door();
                                  } },
                           Case { "respawn", [](Game& g) {
                                     inside(g).requests() = REQUEST_DIED;
                                     inside(g).restart_section();
                                 } } }) {
        Game game = loaded({ 1, 1, 0 });
        game.start_run({});
        inside(game).start_ninjutsu(1);
        c.change(game);
        EXPECT_FALSE(game.ninjutsu_fx()) << c.name;
    }
}

TEST(GamePartChanges, AContinueLeavesThePracticeAttemptBehind)
{
    Game game = loaded({ 1, 1, 0 });
    game.start_run({});
    inside(game).session().practice_run = PracticeRun {};
    inside(game).session().game_over = true;
    auto next = game.continue_game();
    ASSERT_TRUE(next) << next.error();
    EXPECT_FALSE(next->session().practice_run);

    auto advanced = game.advance_stage({ 1, 2, 0 });
    ASSERT_TRUE(advanced) << advanced.error();
    EXPECT_TRUE(advanced->session().practice_run);
}

// The tick's own advance from the end of 1-1 into 1-2: the same music plays
// on without a command, other music is handed out first.
TEST(GameAdvance, IntoTheNextSubstageTheSameMusicPlaysOn)
{
    // Music rows: odd substages read the round's row 8 bytes early.
    std::uint64_t const row_1_1_part_2 = stage::PART_MUSIC_ROWS + 16 + 2 - 8;
    std::uint64_t const row_1_2_part_0 = stage::PART_MUSIC_ROWS + 16;
    std::uint8_t const row = fixture::default_fixture()[row_1_1_part_2];
    for (bool const same : { true, false }) {
        fixture::Variant variant;
        variant.byte(row_1_2_part_0, static_cast<std::uint8_t>(same ? row : row + 1)).forged();
        auto game = Game::load_stage(std::make_shared<rom::RomImage const>(variant.bytes), { 1, 1, 2 });
        ASSERT_TRUE(game) << game.error();
        game->start_run({});
        std::uint8_t const music = game->sound().current_music;
        take_sounds(*game);
        inside(*game).requests() = REQUEST_STAGE_FINISHED;
        game->update(0, 0);
        ASSERT_EQ(game->stage(), (StageId { 1, 2, 0 }));
        ASSERT_EQ(game->sound().current_music == music, same);
        std::vector<std::uint8_t> const expected
            = same ? std::vector<std::uint8_t> {} : std::vector { game->sound().current_music };
        EXPECT_EQ(take_sounds(*game), expected) << (same ? "same music" : "other music");
    }
}

// A part taken for a door or a walk-on in an attempt without enemies keeps
// only the pickup scheduler (type $40); a time trial keeps everything.
TEST(GamePartChanges, AnAttemptWithoutEnemiesTakesItsPartsWithoutThem)
{
    auto types = [](section_combat::CombatContext const& combat) {
        std::vector<std::uint16_t> out;
        for (auto const& slot : combat.objects().slots)
            out.push_back(combat.objects().spawn_records.at(slot.spawn_index).type);
        return out;
    };
    Game const fresh = loaded({ 1, 1, 0 });
    ASSERT_TRUE(fresh.loaded().section_combat[1]);
    std::vector<std::uint16_t> const all = types(*fresh.loaded().section_combat[1]);
    ASSERT_TRUE(std::ranges::any_of(all, [](std::uint16_t type) { return type != 0x40; }));
    for (auto const kind : { modes::PracticeKind::Explore, modes::PracticeKind::TimeTrial }) {
        Game game = fresh;
        inside(game).session().practice_run = PracticeRun { .kind = kind };
        std::vector<std::uint16_t> kept = types(inside(game).take_section(1).combat);
        if (kind == modes::PracticeKind::TimeTrial)
            EXPECT_EQ(kept, all);
        else
            EXPECT_TRUE(std::ranges::all_of(kept, [](std::uint16_t type) { return type == 0x40; }));
    }
}

// The round-2 mid-boss, met on the horse, starts its fight with a signal that
// stops the horse's run.
TEST(GameRiding, AMidBossFightStopsTheRun)
{
    Game game = loaded({ 2, 1, 0 });
    game.start_run({});
    ASSERT_EQ(game.special().kind, riding::KIND_HORSE);
    inside(game).special().auto_run = 1;
    Game const kite_stage = loaded({ 2, 2, 1 });
    auto const& records = kite_stage.combat().objects().spawn_records;
    auto found = std::ranges::find_if(records, [](combat::SpawnRecord const& r) { return r.type == 0x1C; });
    ASSERT_NE(found, records.end());
    combat::SpawnRecord rider = *found;
    rider.x = game.player().camera_x + 200;
    rider.y = game.player().camera_y + 120;
    enemies::EnemySlot slot;
    slot.spawn_index = game.combat().objects().spawn_records.size();
    inside(game).combat().objects().spawn_records.push_back(rider);
    slot.x = rider.x;
    slot.y = rider.y;
    slot.state = enemies::STATE_ACTIVE;
    slot.health = 10;
    inside(game).combat().objects().slots.push_back(slot);
    for (int t = 0; t < 5 && game.special().auto_run; ++t)
        game.tick(0, 0);
    EXPECT_FALSE(game.special().auto_run);
}

std::vector<std::uint8_t> pickup_kinds(Game const& game)
{
    std::vector<std::uint8_t> kinds;
    for (auto const& pickup : game.objects().pickups)
        kinds.push_back(pickup.item);
    return kinds;
}

// Pickups of kinds 0 and 1 are shurikens: a melee-only run never shows them,
// also those out before the rule applies.
TEST(GameMeleeOnly, ShurikenPickupsVanish)
{
    using Kinds = std::vector<std::uint8_t>;
    struct Case {
        char const* name;
        std::uint8_t row;
        void (*apply)(Game&, game_types::GameOptions const&);
        Kinds kinds;
    };
    auto start = [](Game& g, game_types::GameOptions const& o) { g.start_run(o); };
    // A held tick runs the ammunition rules and no play.
    auto held_tick = [](Game& g, game_types::GameOptions const& o) {
        inside(g).session().options = o;
        inside(g).hold_ticks() = 1;
        g.tick(0, 0);
    };
    for (Case const& c :
         { Case { "run start, melee only", 8, start, { 2, 5 } }, Case { "run start, row 3", 3, start, { 0, 2, 1, 5 } },
           Case { "tick, melee only", 8, held_tick, { 2, 5 } },
           Case { "tick, row 3", 3, held_tick, { 0, 2, 1, 5 } } }) {
        Game game = loaded({ 1, 1, 0 });
        for (std::uint8_t kind : { 0, 2, 1, 5 }) {
            stage_objects::Pickup pickup;
            pickup.item = kind;
            inside(game).objects().pickups.push_back(pickup);
        }
        game_types::GameOptions options;
        options.shurikens = c.row;
        c.apply(game, options);
        EXPECT_EQ(pickup_kinds(game), c.kinds) << c.name;
        EXPECT_EQ(game.objects().melee_only != 0, c.row == 8) << c.name;
    }
}

// An item box within a sword's reach makes the attack a slash, as an enemy
// there would; one whose code is above 255 does not count.
TEST(GameTargets, AnItemBoxInReachTurnsTheThrowIntoASlash)
{
    constexpr std::uint16_t B = input::button_bit(input::Button::B);
    struct Case {
        char const* name;
        std::optional<std::uint16_t> box_code;
        bool thrown;
    };
    for (Case const& c : { Case { "nothing near: a star", std::nullopt, true },
                           Case { "an item box 24 px ahead: the sword", 0x05, false },
                           Case { "a box with a code above 255: a star", 0x105, true } }) {
        Game game = loaded({ 1, 1, 0 });
        game.start_run({});
        for (int t = 0; t < 30; ++t)
            game.tick(0, 0);
        ASSERT_TRUE(game.player().on_ground);
        if (c.box_code) {
            auto const [px, py] = game.player().pixel_position();
            stage_objects::StageDevice box;
            box.kind = stage_objects::ITEM_BOX;
            box.x = px + 24;
            box.y = py;
            box.param = *c.box_code;
            box.layer = game.combat().weapons().player_block.player_layer;
            inside(game).objects().devices.push_back(box);
        }
        inside(game).player().facing_left = 0;
        std::uint16_t const stock = game.combat().run().shurikens;
        game.tick(B, B);
        for (int t = 0; t < 12; ++t)
            game.tick(B, 0);
        EXPECT_EQ(game.combat().run().shurikens != stock, c.thrown) << c.name;
    }
}

// The run's statistics count what the combat did on the tick: stars thrown
// (which the fight judgements read as "stars"), ninjutsu used ("magic") and
// the screen attacks' defeats; Mijin marks only a fight being tracked.
TEST(GameRunStatistics, StarsNinjutsuAndScreenAttacksAreCounted)
{
    constexpr std::uint16_t B = input::button_bit(input::Button::B);
    Game thrower = loaded({ 1, 1, 0 });
    thrower.start_run({});
    for (int t = 0; t < 30; ++t)
        thrower.tick(0, 0);
    thrower.tick(B, B);
    for (int t = 0; t < 12; ++t)
        thrower.tick(B, 0);
    ASSERT_LT(thrower.combat().run().shurikens, starting_shurikens({}, *thrower.rom()));
    EXPECT_EQ(thrower.session().run.stats.shurikens, 1u);
    thrower.tick(0, 0);
    EXPECT_EQ(thrower.session().run.stats.shurikens, 1u);

    struct Case {
        char const* name;
        std::uint8_t kind;
        bool tracked;
        std::uint8_t fight_state;
    };
    for (Case const& c : { Case { "kind 1 in a fight", 1, true, 0 }, Case { "Mijin in a fight", 3, true, 1 },
                           Case { "Mijin outside a fight", 3, false, profile::FightTracker::IDLE } }) {
        Game game = loaded({ 1, 1, 0 });
        game.start_run({});
        if (c.tracked)
            inside(game).session().run.fight.fight_state = 0;
        inside(game).start_ninjutsu(c.kind);
        EXPECT_EQ(game.session().run.stats.ninjutsu, 1u) << c.name;
        EXPECT_EQ(game.session().run.fight.fight_state, c.fight_state) << c.name;
    }

    // Kind 1's four screen attacks on frame 13 defeat an enemy of 1 health on screen.
    Game caster = loaded({ 1, 1, 0 });
    caster.start_run({});
    inside(caster).start_ninjutsu(1);
    inside(caster).player().animation.anim = player_animation::Anim { 65 };
    inside(caster).player().animation.anim_pos = 0xD00;
    ASSERT_FALSE(caster.combat().objects().slots.empty());
    auto& slot = inside(caster).combat().objects().slots[0];
    slot.state = enemies::STATE_ACTIVE;
    slot.x = inside(caster).player().camera_x + 160;
    slot.y = inside(caster).player().camera_y + 100;
    slot.health = 1;
    caster.tick(0, 0);
    EXPECT_EQ(caster.session().run.stats.enemies, 1u);
    EXPECT_TRUE(caster.combat().hand_overs().screen_attack_hits.empty());
}

// The fixture's 4-3 arena has a boss-drawn plane A at $C000..$DFFF.
SharedRom plane_rom()
{
    fixture::RomBuilder rom = fixture::default_fixture_builder();
    rom.begin("a word map running out of the image");
    // 64 x 1 cells to $C000 whose data ends with the image after eleven words.
    rom.write_long(0xFFFE0, 0x40000003);
    rom.write_words(0xFFFE4, { 0, 63, 0 });
    auto image = rom.build(rom_regions::US_CRC);
    if (!image) {
        ADD_FAILURE() << image.error();
        std::abort();
    }
    return std::make_shared<rom::RomImage const>(std::move(*image));
}

TEST(GameBossPlaneSignals, APatchThatFailsPartwayChangesNothing)
{
    auto loaded_arena = Game::load_stage(plane_rom(), { 4, 3, 1 });
    ASSERT_TRUE(loaded_arena) << loaded_arena.error();
    ASSERT_TRUE(loaded_arena->scene().background && loaded_arena->scene().background->plane_a);
    struct Case {
        char const* name;
        GameSignal signal;
        bool changes;
    };
    for (Case const& c : {
             Case { "a fill inside the plane", signal::PlaneFill { 2, 2, 0xDF00, 0x55 }, true },
             Case { "a fill running out of the plane", signal::PlaneFill { 2, 3, 0xDF00, 0x55 }, false },
             Case { "a word map running out of the image", signal::WordMap { 0xFFFE0 }, false },
             Case { "a kabuki door the cartridge lacks", signal::KabukiDoor { 6, 0 }, false },
         }) {
        Game game = *loaded_arena;
        stage::NameTablePlane const before = game.scene().background->plane_a->plane;
        inside(game).signals(std::array { c.signal });
        EXPECT_EQ(game.scene().background->plane_a->plane != before, c.changes) << c.name;
    }
}

} // namespace
} // namespace quillon::game
