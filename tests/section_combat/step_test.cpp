/*
 * Checks enemy_update_tick, the per-tick step of enemy instances, together with
 * add_spawned_enemies and make_enemy_ctx. empty_context loads a fixture part and strips its spawn
 * list, slots and handlers, so each test builds its own scene. place adds a spawn record and its
 * slot, ScriptedHandler runs a test's function as a type's step and counts the steps in the slot's
 * type state, and tick runs one update with the player at (100, 352) and the camera at (0, 240).
 * The checks then read slots, records, the returned CombatOutcome and the hand-overs left in the
 * context.
 */
#include "section_combat/step.h"

#include "enemies/ctx.h"
#include "support/terrain.h"
#include "bosses/content.h"
#include "fixture/default_fixture.h"
#include "section_combat/context.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillon::section_combat {
namespace {

// The game's enemy types and bosses.
auto const ALL_REGISTRATIONS = bosses::handler_registrations();

using enemies::EnemySlot;
using game_types::GameSignal;
namespace signal = game_types::signal;

// Terrain passed to every tick in this file.
quillon::test::OpenTerrain const OPEN_AIR;

// What the scripted handler and the tests' steps keep in an instance's state.
struct Script {
    // Set to the parent's generation plus one for each queued child.
    std::uint8_t generation;
    // Set once an instance has queued its child, so it queues only one.
    bool queued;
    // The x that the 0x18 handler saw for slot 0 in the parent snapshot.
    std::uint32_t seen_x;
    // Steps counted by ScriptedHandler::update.
    std::uint16_t steps;

    bool operator==(Script const&) const = default;
};
// Gives a mutable view of the slot's type state as a Script; steps_of only reads it.
Script& script_of(EnemySlot& slot) { return slot.type_state.as<Script>(); }
std::uint16_t steps_of(EnemySlot const& slot) { return slot.type_state.read<Script>().steps; }

// A handler whose behaviour a test sets with a function; it counts its steps in its state.
class ScriptedHandler final : public enemies::EnemyHandler {
public:
    using Step = std::function<void(enemies::EnemyCtx&, EnemySlot&)>;
    // By default the handler is of the damage class, has player contact and does not follow up;
    // tests pass a class, contact or follow-up to reach the contact rules.
    explicit ScriptedHandler(Step step = {}, std::uint8_t hit_class = enemies::CLASS_DAMAGE, bool contact = true,
                             bool follow_up = false)
        : m_step(std::move(step))
        , m_class(hit_class)
        , m_contact(contact)
        , m_follow_up(follow_up)
    {
    }

    std::string name() const override { return "scripted"; }
    // Counts the step before running the test's function, so steps rise even when no function was
    // given.
    void update(enemies::EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const&) const override
    {
        ++script_of(slot).steps;
        if (m_step)
            m_step(ctx, slot);
    }
    // Returns the fixed class, whatever the attacker.
    std::uint8_t hit_class(EnemySlot const&, std::uint16_t, std::uint8_t) const override { return m_class; }
    bool engine_motion() const override { return false; }
    bool contact_follow_up(std::uint16_t) const override { return m_follow_up; }
    bool player_contact() const override { return m_contact; }

private:
    Step m_step;
    std::uint8_t m_class;
    bool m_contact;
    bool m_follow_up;
};

// Writes a mapping's box header: the offset dx and dy, then the half sizes. The signed offsets are
// stored as their bit patterns, so -8 is kept as 248.
void set_box(SharedMappingTable& table, std::uint16_t id, std::int8_t dx, std::int8_t dy, std::uint8_t hw,
             std::uint8_t hh)
{
    table[id].header = { static_cast<std::uint8_t>(dx), static_cast<std::uint8_t>(dy), hw, hh };
}

constexpr std::uint16_t ENEMY_BOX = 3;  // 8 above the feet, 8 by 8
constexpr std::uint16_t PLAYER_BOX = 4; // 16 above the feet, 8 by 16

// The fixture's 1-1 part 0 without its spawn list and handlers; boxes the tests can reason about.
CombatContext empty_context()
{
    // value() requires the load to have succeeded.
    auto context = load_section_combat(fixture::default_fixture(), { 1, 1, 0 }, ALL_REGISTRATIONS).value();
    context.objects().spawn_records.clear();
    context.objects().slots.clear();
    // The registry is emptied, so only the handlers a test registers take part.
    context.data().registry = {};
    set_box(context.data().mappings, ENEMY_BOX, 0, -8, 8, 8);
    set_box(context.data().mappings, PLAYER_BOX, 0, -16, 8, 16);
    context.data().player_mappings = { 0, PLAYER_BOX };
    return context;
}

// Defaults for place: type 0x14, at y 352 level with the player, already active.
struct Placed {
    std::uint16_t type = 0x14;
    std::int32_t x = 0;
    std::int32_t y = 352;
    std::uint8_t state = enemies::STATE_ACTIVE;
    std::uint16_t flags = 0;
};

// Adds a spawn record and the slot made from it. The record takes the next index, a nonzero
// entry_address that marks it as coming from the spawn list, contact damage 3 and health_minus_1
// 2. The returned reference points into slots and is good only until slots next grows.
EnemySlot& place(CombatContext& context, Placed const& p)
{
    combat::SpawnRecord record;
    record.entry_address = 0x10000 + 8 * context.objects().spawn_records.size();
    record.x = p.x;
    record.y = p.y;
    record.flags = p.flags;
    record.type = p.type;
    record.score_bcd = 0x0100;
    record.contact_damage = 3;
    record.health_minus_1 = 2;
    record.mapping_id = ENEMY_BOX;
    context.objects().spawn_records.push_back(record);
    auto slot = enemies::make_enemy_slot(record, context.objects().spawn_records.size() - 1, context.data().registry);
    // The state and box are set after make_enemy_slot, so a test can place a dormant or defeated
    // slot directly.
    slot.state = p.state;
    slot.box_id = ENEMY_BOX;
    context.objects().slots.push_back(slot);
    return context.objects().slots.back();
}

// The player stands at (100, 352) with the camera at (0, 240): y 352 is the middle of the picture.
struct Tick {
    std::int32_t player_x = 100;
    std::int32_t player_y = 352;
    bool facing_left = false;
    std::int32_t camera_x = 0;
    std::int32_t camera_y = 240;
};

// Runs one enemy_update_tick with the given player and camera over OPEN_AIR, passing defer_hits
// through.
CombatOutcome tick(CombatContext& context, Tick const& t = {}, bool defer_hits = false)
{
    return enemy_update_tick(context, t.player_x, t.player_y, t.facing_left, t.camera_x, t.camera_y, OPEN_AIR,
                             defer_hits);
}

// Two placed instances each queue a child on their first step, and each child queues one more; all
// six slots must step exactly once in the same tick.
TEST(EnemyUpdateTick, StepsEverySlotAndEveryInstanceAddedInTheSameTick)
{
    auto context = empty_context();
    // Each instance of the first two generations queues one child the first time it steps.
    context.data().registry.register_handler(
        0x14, std::make_shared<ScriptedHandler>([](enemies::EnemyCtx& ctx, EnemySlot& slot) {
            auto& script = script_of(slot);
            // Generation 2, and any instance that has already queued, stop here, giving 2 + 2 + 2
            // = 6 slots.
            if (script.generation >= 2 || script.queued)
                return;
            script.queued = true;
            // The child is queued 1 px to the right and given the next generation before the tick
            // adds it.
            auto* child = enemies::spawn_extra_enemy(ctx, 0x14, slot.x + 1, slot.y);
            ASSERT_NE(child, nullptr);
            script_of(child->slot).generation = static_cast<std::uint8_t>(script.generation + 1);
        }));
    place(context, { .x = 200 });
    place(context, { .x = 240 });
    tick(context);

    // Six slots and six records, so each queued child got its own record.
    ASSERT_EQ(context.objects().slots.size(), 6u);
    ASSERT_EQ(context.objects().spawn_records.size(), 6u);
    // Slots 2 and 3 are the children of slots 0 and 1, and slots 4 and 5 are the children of slots
    // 2 and 3.
    std::uint64_t const parents[] = { 0, 1, 2, 3 };
    for (std::size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(steps_of(context.objects().slots[i]), 1) << "slot " << i << " stepped once";
        EXPECT_EQ(context.objects().slots[i].spawn_index, i);
        if (i < 2)
            continue;
        EXPECT_EQ(context.objects().slots[i].parent, parents[i - 2]) << i;
        // Activation serials number the children 1 to 4 in the order they were queued; the placed
        // slots were already active.
        EXPECT_EQ(context.objects().slots[i].activation_serial, i - 1) << "serials in queue order";
        EXPECT_EQ(context.objects().slots[i].type_state.read<Script>().generation, i < 4 ? 1 : 2);
        auto const& record = context.objects().spawn_records[i];
        // A child's record has entry_address 0, flags 0x8000, and the score from type_params
        // indexed by type / 4.
        EXPECT_EQ(record.entry_address, 0u);
        EXPECT_EQ(record.flags, 0x8000);
        EXPECT_EQ(record.type, 0x14);
        EXPECT_EQ(record.score_bcd, context.data().tables.type_params[0x14 / 4].score_bcd);
    }
    EXPECT_EQ(context.tick().tick_aux, 4u);
    EXPECT_EQ(context.tick().tick_count, 1u);
}

// What the round-5 boss's routine creates must see its state of this tick; other instances see the tick's start.
TEST(EnemyUpdateTick, RefreshesTheSnapshotAfterTheRound5BossRoutine)
{
    for (std::uint64_t routine : { 0x30654u, 0x30656u }) {
        auto context = empty_context();
        context.data().registry.register_handler(
            0x14, std::make_shared<ScriptedHandler>([](enemies::EnemyCtx&, EnemySlot& slot) { slot.x += 10; }));
        context.data().registry.register_handler(
            0x18, std::make_shared<ScriptedHandler>([](enemies::EnemyCtx& ctx, EnemySlot& slot) {
                // The 0x18 handler records the x of parent snapshot 0.
                script_of(slot).seen_x = static_cast<std::uint32_t>(ctx.instances().parents()[0].x);
            }));
        place(context, { .x = 200 });
        place(context, { .type = 0x18, .x = 220 });
        context.objects().spawn_records[0].routine = routine;
        tick(context);
        EXPECT_EQ(context.objects().slots[1].type_state.read<Script>().seen_x, routine == 0x30654 ? 210u : 200u)
            << routine;
    }
}

// A dormant record wakes only when its x lies less than 64 px outside the view window on either
// side. With the 320 view at camera 0 that takes in x 383 but not 384, and at camera 1000 x 937
// but not 936.
TEST(EnemyUpdateTick, ActivatesRecordsInTheViewWindow)
{
    struct Case {
        char const* name;
        std::int32_t view_width, view_min_x, view_max_x, camera_x, x;
        bool wakes;
    } const cases[] = {
        { "inside the 320 view", 320, 0, 0x7FFFFFFF, 0, 383, true },
        { "64 past the right edge", 320, 0, 0x7FFFFFFF, 0, 384, false },
        { "63 before the left edge", 320, 0, 0x7FFFFFFF, 1000, 937, true },
        { "64 before the left edge", 320, 0, 0x7FFFFFFF, 1000, 936, false },
        // 400 wide, centred on the camera: the window reaches 40 further each way.
        { "the wide view's right", 400, 0, 0x7FFFFFFF, 1000, 1423, true },
        { "past the wide view's right", 400, 0, 0x7FFFFFFF, 1000, 1424, false },
        { "the wide view's left", 400, 0, 0x7FFFFFFF, 1000, 897, true },
        // Kept inside the limits: at the left limit the view shows 0..400.
        { "wide view held by its left limit", 400, 0, 0x7FFFFFFF, 0, 463, true },
        { "wide view held by its left limit, past it", 400, 0, 0x7FFFFFFF, 0, 464, false },
    };
    for (auto const& c : cases) {
        auto context = empty_context();
        // The 400-wide view at camera 1000 shows 960..1360, so 1423 wakes and 1424 does not, and
        // 897 = 960 - 63 wakes. Held at the left limit, it shows 0..400, which makes 464 the first
        // x that stays dormant.
        context.tick().view_width = c.view_width;
        context.tick().view_min_x = c.view_min_x;
        context.tick().view_max_x = c.view_max_x;
        // Placed dormant, so only the tick's activation can make it active.
        place(context, { .x = c.x, .state = enemies::STATE_DORMANT });
        tick(context, { .camera_x = c.camera_x });
        EXPECT_EQ(context.objects().slots[0].state == enemies::STATE_ACTIVE, c.wakes) << c.name;
        // A woken slot gets activation serial 1, the first of the tick; a slot left dormant keeps
        // 0.
        EXPECT_EQ(context.objects().slots[0].activation_serial, c.wakes ? 1u : 0u) << c.name;
    }
}

// A type with no handler follows the default rules: a pending attack hurts and then stuns it, a
// stronger one defeats it, and its BCD score is added once, on the tick after the defeat.
TEST(EnemyUpdateTick, ATypeWithoutAHandlerIsHurtAndDefeatedByTheDefaultRules)
{
    // Each pair is a BCD score and the points it adds: 0x1234 gives 1234, while in 0x00A5 the
    // digit A counts as ten, giving 10 * 10 + 5 = 105.
    std::pair<std::uint16_t, std::uint32_t> const scores[] = { { 0x1234, 1234 }, { 0x00A5, 105 } };
    for (auto [bcd, points] : scores) {
        auto context = empty_context();
        context.run().score = 10;
        auto& placed = place(context, { .type = 0x20, .x = 300, .state = enemies::STATE_DORMANT });
        // box_id starts at 0, so the check below shows activation taking the box from the record's
        // mapping.
        placed.box_id = 0;
        context.objects().spawn_records[0].score_bcd = bcd;
        context.objects().spawn_records[0].mapping_id = ENEMY_BOX;

        // At x 300 the dormant record is inside the window at camera 0, so it wakes on this first
        // tick.
        tick(context);
        auto& slot = context.objects().slots[0];
        EXPECT_EQ(slot.state, enemies::STATE_ACTIVE);
        EXPECT_EQ(slot.box_id, ENEMY_BOX) << "the record's mapping shows it";

        // Power 1 against health 3 hurts without defeating; the last field of the hit entry is 0
        // for this hurt and 1 for the defeat below.
        slot.pending_attack = enemies::Attack { .power = 1, .sound = 40 };
        auto hurt = tick(context);
        EXPECT_EQ(slot.state, enemies::STATE_HURT);
        EXPECT_EQ(hurt.hits, (std::vector<HitEntry> { { 0x20, 1, 0 } }));
        EXPECT_EQ(hurt.sounds, (std::vector<std::uint8_t> { 40 }));
        // The tick after the hurt sets stun 16 and timer 8.
        tick(context);
        EXPECT_EQ(slot.stun, 16);
        EXPECT_EQ(slot.timer, 8);
        // Immune while stunned, then active again.
        for (int i = 0; i < 20 && slot.state == enemies::STATE_HURT; ++i)
            tick(context);
        // The loop above allows up to 20 ticks for the stun to wear off.
        EXPECT_EQ(slot.state, enemies::STATE_ACTIVE);

        // Power 9 is more than the remaining health, so this attack defeats.
        slot.pending_attack = enemies::Attack { .power = 9, .sound = 41 };
        auto defeat = tick(context);
        EXPECT_EQ(slot.state, enemies::STATE_DEFEATED);
        EXPECT_EQ(defeat.hits, (std::vector<HitEntry> { { 0x20, 1, 1 } }));
        EXPECT_EQ(context.run().score, 10u) << "scored when the dispatch sees the defeat";
        auto const ambient_before = context.objects().ambient_objects.size();
        // Scoring and the explosion come on this tick, when the dispatch sees the defeated state;
        // box_id is cleared then, and defeat_running reads 0.
        tick(context);
        EXPECT_EQ(context.run().score, 10u + points) << bcd;
        EXPECT_EQ(slot.defeat_running, 0);
        EXPECT_EQ(slot.box_id, 0);
        EXPECT_GT(context.objects().ambient_objects.size(), ambient_before) << "the explosion's debris";
        // A further tick adds nothing more to the score.
        tick(context);
        EXPECT_EQ(context.run().score, 10u + points) << "scored once";
    }
}

// Signals pushed by a handler are handled in the tick. StageClear and FightStart pass into the
// outcome in order, PlayerLayer sets the player block's layer, and part_flag ends as 1. A ShoveBox
// on the player's box becomes a timed effect, while the one far away leaves none.
TEST(EnemyUpdateTick, TakesSignals15And30ItselfAndPassesTheRest)
{
    auto context = empty_context();
    context.data().registry.register_handler(
        0x14, std::make_shared<ScriptedHandler>([](enemies::EnemyCtx& ctx, EnemySlot&) {
            ctx.signals().push_back(signal::ShoveBox { 500, 300, 8, 8 }); // far from the player
            ctx.signals().push_back(signal::StageClear {});
            ctx.signals().push_back(signal::PlayerLayer {});
            ctx.signals().push_back(signal::ShoveBox { 110, 330, 4, 4 }); // on the player's box
            ctx.signals().push_back(signal::FightStart {});
        }));
    // The instance at x 600 is placed active, so it steps and pushes its signals although it is
    // off the view.
    place(context, { .x = 600 });
    // Deferred, so that the push-back does not take its first step in this tick.
    auto outcome = tick(context, {}, true);
    EXPECT_EQ(outcome.signals, (std::vector<GameSignal> { signal::StageClear {}, signal::FightStart {} }));
    EXPECT_EQ(context.tick().part_flag, 1);
    EXPECT_EQ(context.weapons().player_block.player_layer, 1);
    // The timed effect keeps x 110 of the ShoveBox that met the player's box.
    EXPECT_EQ(context.hand_overs().timed_effect, (TimedEffect { 110, 48, 2 }));
}

// With combat_paused set, a tick returns an empty outcome and leaves the whole context equal to
// its copy: the pending attack stays, and the dormant record at x 300 does not wake.
TEST(EnemyUpdateTick, APausedTickChangesNothing)
{
    auto context = empty_context();
    place(context, { .x = 100 });
    place(context, { .x = 300, .state = enemies::STATE_DORMANT });
    context.tick().combat_paused = 1;
    context.objects().slots[0].pending_attack = enemies::Attack { .power = 1 };
    // The copy is taken after all setup, so any change the tick made would show in the comparison.
    auto const before = context;
    EXPECT_EQ(tick(context), CombatOutcome {});
    EXPECT_EQ(context, before);
}

// A hostile object lying on the player's box that hurts by touch.
combat::CombatObject body_on_the_player()
{
    combat::CombatObject object;
    object.hostile = object.active = object.body_contact = 1;
    object.x = 100;
    object.y = 352;
    object.mapping = PLAYER_BOX;
    object.lifetime = combat::UNLIMITED_LIFETIME;
    object.power = 6;
    return object;
}

// contact_hit must name the first instance in slot order that touches the player's box, or a
// hostile object's body when no instance does. Its damage comes from the record, a forced contact
// or the body's power, and tag is 1 only for a type that follows up.
TEST(EnemyUpdateTick, ThePlayersContact)
{
    // The player's box: x 92..108, y 320..352. An instance at x 100 overlaps it, one at 130 does not.
    struct Case {
        char const* name;
        std::function<void(CombatContext&)> arrange;
        // The damage and tag expected in contact_hit; NO_HIT marks no contact.
        std::uint8_t damage, tag;
    } const cases[] = {
        { "no one touches", [](CombatContext& c) { place(c, { .x = 130 }); }, 0, NO_HIT },
        { "the first touching instance",
          [](CombatContext& c) {
              place(c, { .x = 130 });
              place(c, { .x = 100 });
              // The second slot is the first to touch, so its contact_damage 5 wins over the third
              // slot at x 101.
              c.objects().spawn_records[1].contact_damage = 5;
              place(c, { .x = 101 });
          },
          5, 0 },
        { "a type that follows up",
          [](CombatContext& c) {
              // A handler with class 3, contact on and follow-up on.
              c.data().registry.register_handler(0x14, std::make_shared<ScriptedHandler>(nullptr, 3, true, true));
              place(c, { .x = 100 });
          },
          3, 1 },
        { "a handler without contact",
          [](CombatContext& c) {
              c.data().registry.register_handler(0x14, std::make_shared<ScriptedHandler>(nullptr, 3, false));
              place(c, { .x = 100 });
          },
          0, NO_HIT },
        { "class 4 never touches",
          [](CombatContext& c) {
              c.data().registry.register_handler(0x14, std::make_shared<ScriptedHandler>(nullptr, 4));
              place(c, { .x = 100 });
          },
          0, NO_HIT },
        { "class 8 never touches",
          [](CombatContext& c) {
              c.data().registry.register_handler(0x14, std::make_shared<ScriptedHandler>(nullptr, 8));
              place(c, { .x = 100 });
          },
          0, NO_HIT },
        { "another layer", [](CombatContext& c) { place(c, { .x = 100 }).attr_override = 0x8000; }, 0, NO_HIT },
        { "dormant", [](CombatContext& c) { place(c, { .x = 100, .state = enemies::STATE_DORMANT, .flags = 0x8000 }); },
          0, NO_HIT },
        { "hit in the same tick",
          [](CombatContext& c) { place(c, { .x = 100 }).pending_attack = enemies::Attack { .power = 1 }; }, 0, NO_HIT },
        { "a forced contact keeps its damage",
          [](CombatContext& c) {
              // A follow-up type that forces contact 7 gets that damage, with tag 0 instead of 1.
              c.data().registry.register_handler(
                  0x14,
                  std::make_shared<ScriptedHandler>(
                      [](enemies::EnemyCtx& ctx, EnemySlot&) { ctx.requests().force_contact(7); }, 3, true, true));
              place(c, { .x = 100 });
          },
          7, 0 },
        { "a hostile object's body",
          [](CombatContext& c) {
              // The body alone touches the player; the instance at x 130 is clear of the player's
              // box.
              c.objects().combat_objects.push_back(body_on_the_player());
              place(c, { .x = 130 });
          },
          6, 0 },
        { "an instance before a body",
          [](CombatContext& c) {
              // With an instance touching as well, its damage 3 is used instead of the body's 6.
              c.objects().combat_objects.push_back(body_on_the_player());
              place(c, { .x = 100 });
          },
          3, 0 },
    };
    for (auto const& c : cases) {
        auto context = empty_context();
        c.arrange(context);
        tick(context);
        EXPECT_EQ(context.hand_overs().contact_hit.damage, c.damage) << c.name;
        EXPECT_EQ(context.hand_overs().contact_hit.tag, c.tag) << c.name;
        // forced_contact is back to 0 after every tick, including the tick that forced it.
        EXPECT_EQ(context.tick().forced_contact, 0) << c.name;
    }
}

// On a deferred tick, a Serial attack recorded against serial 7 is applied only while a thrown
// star waiting on serial 7 still exists. Either way thrown_stars ends empty and the pending attack
// is cleared.
TEST(EnemyUpdateTick, AppliesRecordedAttacksOnlyWhileTheirAttackerLives)
{
    for (bool star_lives : { false, true }) {
        auto context = empty_context();
        place(context, { .x = 300 }).pending_attack
            = enemies::Attack { .kind = enemies::AttackKind::Serial, .hit_serial = 7, .power = 1 };
        if (star_lives) {
            ThrownStar star;
            star.hit_pending = 1;
            star.hit_serial = 7;
            // Thrown-star positions are 16.16 fixed point, so 900 << 16 is x 900.
            star.x = 900 << 16;
            star.y = 100 << 16;
            context.weapons().thrown_stars.push_back(star);
        }
        auto outcome = tick(context, {}, true);
        // When the attack is applied, power 1 takes health from 3 to 2.
        EXPECT_EQ(context.objects().slots[0].health, star_lives ? 2 : 3) << star_lives;
        EXPECT_EQ(outcome.hits.size(), star_lives ? 1u : 0u);
        EXPECT_TRUE(context.weapons().thrown_stars.empty()) << "the star that struck ends";
        EXPECT_FALSE(context.objects().slots[0].pending_attack);
    }
}

// A copy of a context taken after 60 ticks must give the same 90 outcomes and end equal to the
// original, which checks that a tick depends only on the copied context and the same inputs.
TEST(EnemyUpdateTick, ACopyRunsOnIdentically)
{
    // The full fixture part, with its spawn list and handlers, unlike empty_context.
    auto context = load_section_combat(fixture::default_fixture(), { 1, 1, 0 }, ALL_REGISTRATIONS).value();
    Tick t { .player_x = 48, .player_y = 352 };
    auto walk = [&](CombatContext& c, int ticks) {
        std::vector<CombatOutcome> outcomes;
        for (int i = 0; i < ticks; ++i) {
            Tick now = t;
            // The player moves 4 px per tick from x 48, reckoned from the context's own tick
            // count, so tick 10 puts it at 88.
            now.player_x += 4 * static_cast<std::int32_t>(c.tick().tick_count);
            // The camera trails the player by 160 and stops at 0.
            now.camera_x = std::max(0, now.player_x - 160);
            for (auto& slot : c.objects().slots) {
                // On every seventh tick each fighting slot is given a power 9 attack, so instances
                // are defeated and scored along the way.
                if (slot.fighting() && c.tick().tick_count % 7 == 0)
                    slot.pending_attack = enemies::Attack { .power = 9, .sound = 3 };
            }
            outcomes.push_back(tick(c, now));
        }
        return outcomes;
    };
    // The first 60 ticks only advance the context before the copy is taken.
    walk(context, 60);
    CombatContext copy = context;
    auto const original_run = walk(context, 90);
    auto const copy_run = walk(copy, 90);
    EXPECT_EQ(copy_run, original_run);
    EXPECT_EQ(copy, context);
    EXPECT_GT(context.run().score, 0u) << "the walk met and defeated instances";
}

// add_spawned_enemies fills a free extra slot before appending, never reuses a record from the
// spawn list, drops a type past the table, and returns the slot index of each instance it added.
TEST(AddSpawnedEnemies, ReusesFreeExtraSlotsAndDropsTypesPastTheTable)
{
    auto context = empty_context();
    place(context, { .x = 10, .state = enemies::STATE_DORMANT }); // from the spawn list: never reused
    place(context, { .x = 20, .state = enemies::STATE_DEFEATED });
    context.objects().spawn_records[1].entry_address = 0; // a finished extra instance
    place(context, { .x = 30 });
    context.objects().spawn_records[2].entry_address = 0; // a live one

    auto queued = [](std::uint16_t type, std::int32_t x) {
        enemies::SpawnedEnemy spawned;
        spawned.type = type;
        spawned.slot.x = x;
        spawned.slot.y = 5;
        spawned.slot.state = enemies::STATE_ACTIVE;
        return spawned;
    };
    // The queued 0x14 takes the defeated extra slot 1, 0x100 is dropped and 0x20 is appended as
    // slot 3; the live extra slot 2 is left alone.
    auto added = add_spawned_enemies(context.data().tables, context.objects().slots, context.objects().spawn_records,
                                     { queued(0x14, 100), queued(0x100, 200), queued(0x20, 300) });
    EXPECT_EQ(added, (std::vector<std::size_t> { 1, 3 }));
    ASSERT_EQ(context.objects().slots.size(), 4u);
    EXPECT_EQ(context.objects().slots[1].x, 100);
    EXPECT_EQ(context.objects().slots[1].spawn_index, 1u);
    EXPECT_EQ(context.objects().spawn_records[1].type, 0x14);
    EXPECT_EQ(context.objects().spawn_records[1].mapping_id, 0) << "a supported type shows its handler's art";
    EXPECT_EQ(context.objects().spawn_records[1].x, 100);
    EXPECT_EQ(context.objects().spawn_records[1].flags, 0x8000);
    EXPECT_EQ(context.objects().slots[3].spawn_index, 3u);
    EXPECT_EQ(context.objects().spawn_records[3].type, 0x20);
    // Type 0x20 takes its mapping and health from type_params, indexed by type / 4.
    EXPECT_EQ(context.objects().spawn_records[3].mapping_id, context.data().tables.type_params[0x20 / 4].mapping_id);
    EXPECT_EQ(context.objects().spawn_records[3].health_minus_1,
              context.data().tables.type_params[0x20 / 4].health_minus_1);
}

// make_enemy_ctx gives handlers a view of the context for one tick: a parent snapshot of every
// slot, a live count that leaves out the boss, the player's attack points and box, and values
// moved out of the hand-overs.
TEST(MakeEnemyCtx, ViewsTheContextForTheTick)
{
    auto context = empty_context();
    place(context, { .x = 10 });
    place(context, { .x = 20, .state = enemies::STATE_DORMANT });
    place(context, { .type = combat::BOSS_TYPE, .x = 30 });
    context.objects().slots[0].facing_left = 1;
    combat::CombatObject mine;
    mine.x = 5;
    mine.y = 6;
    mine.layer = 1;
    // hostile is a copy of mine with hostile set; only the player's own object becomes an attack
    // point.
    combat::CombatObject hostile = mine;
    hostile.hostile = 1;
    context.objects().combat_objects = { hostile, mine };
    ThrownStar star;
    // -3 << 16 and 7 << 16 put the thrown star at (-3, 7) in 16.16 fixed point.
    star.x = -3 << 16;
    star.y = 7 << 16;
    context.weapons().thrown_stars = { star };
    // An air slash in progress adds a third attack point near the player.
    context.weapons().swing.state = SWING_SWINGING;
    context.weapons().swing.kind = SwingKind::AirSlash;
    context.hand_overs().tick_handoff = 2;
    // 0x0201 reaches the view as the bytes 1 then 2, low byte first.
    context.tick().enemy_tick_word = 0x0201;
    context.tick().enemy_tick_byte = 1;

    std::vector<std::uint8_t> sounds;
    // The player is at (100, 352) facing left, with the camera at (0, 240).
    auto ctx = make_enemy_ctx(context, sounds, 100, 352, true, 0, 240);
    EXPECT_EQ(ctx.instances().live_count(), 1u) << "the boss does not count";
    ASSERT_EQ(ctx.instances().parents().size(), 3u);
    EXPECT_EQ(ctx.instances().parents()[0],
              (enemies::ParentSnapshot { .x = 10, .y = 352, .live = 1, .facing_left = 1 }));
    EXPECT_EQ(ctx.instances().parents()[1].live, 0);
    // The attack points, in order: the player's combat object with its layer 1, the thrown star on
    // layer 0, then the slash at (84, 292), 16 px left of and 60 px above the player facing left.
    EXPECT_EQ(ctx.view().player_attacks,
              (std::vector<enemies::AttackPoint> { { 5, 6, 1 }, { -3, 7, 0 }, { 84, 292, 0 } }));
    EXPECT_EQ(ctx.view().player_box,
              combat::mapping_box_at(context.data().mappings, PLAYER_BOX, 100, 352, combat::Facing::Left));
    EXPECT_EQ(ctx.view().tick_handoff, 2u);
    EXPECT_FALSE(context.hand_overs().tick_handoff) << "moved into the tick";
    EXPECT_EQ(ctx.view().enemy_tick_word, (std::array<std::uint8_t, 2> { 1, 2 }));
    EXPECT_EQ(ctx.view().no_score, 1);
    EXPECT_EQ(ctx.view().player_facing, 1);

    // With a fixed weapon origin, the player's position in the view comes from the first pair (40,
    // 50), while the slash point comes from the second pair: (60 + 16, 70 - 60) facing right, on
    // player layer 1.
    context.weapons().fixed_weapon_origin = { 1, { { { 40, 50 }, { 60, 70 } } } };
    context.weapons().player_block.player_layer = 1;
    auto fixed = make_enemy_ctx(context, sounds, 100, 352, false, 0, 240);
    EXPECT_EQ(fixed.view().player_x, 40);
    EXPECT_EQ(fixed.view().player_y, 50);
    EXPECT_EQ(fixed.view().player_attacks.back(), (enemies::AttackPoint { 76, 10, 1 })) << "a slash from origin 1";
    EXPECT_FALSE(fixed.view().player_box) << "no box off layer 0";
}

// view_left and view_right are relative to the camera. The plain 320 view is 0..320 whatever the
// limits, while a wider one is centred on the camera's 320 view and then held inside the limits.
TEST(MakeEnemyCtx, KeepsAWideViewInsideItsLimits)
{
    struct Case {
        std::int32_t width, low, high, camera_x, left;
    } const cases[] = {
        { 320, 0, 100, 500, 0 },      // the plain view ignores the limits
        { 400, 0, 2000, 1000, -40 },  // centred
        { 400, 0, 2000, 10, -10 },    // held at the left limit
        { 400, 0, 1100, 1000, -300 }, // held at the right limit: 700..1100
        { 400, 100, 300, 150, -150 }, // the range is narrower than the view: centred on it
    };
    for (auto const& c : cases) {
        auto context = empty_context();
        context.tick().view_width = c.width;
        context.tick().view_min_x = c.low;
        context.tick().view_max_x = c.high;
        std::vector<std::uint8_t> sounds;
        // The camera x comes from the case; the player and the camera y are at 0.
        auto ctx = make_enemy_ctx(context, sounds, 0, 0, false, c.camera_x, 0);
        // For example, width 400 with limits 0..1100 and camera 1000 centres on 1160 and runs
        // 960..1360, is held back to 700..1100, and 700 - 1000 gives -300.
        EXPECT_EQ(ctx.view().view_left, c.left) << c.width << " " << c.camera_x;
        EXPECT_EQ(ctx.view().view_right, c.left + c.width);
    }
}

} // namespace
} // namespace quillon::section_combat
