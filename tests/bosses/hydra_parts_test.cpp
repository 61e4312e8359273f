#include "hydra_fight.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quillon::bosses::hydra_parts_cases {
namespace {

using namespace hydra_test;

TEST(HydraParts, FollowTheBodyOneTickLate)
{
    Fight f;
    f.tick();
    f.tick();
    auto const& p = f.params;
    auto const before = f.boss().x; // as the parts' snapshot of this tick will show it
    auto const work = f.work();
    f.tick();
    auto const& a = f.slots[1];
    EXPECT_EQ(a.x, (work.body_x >> 16) + p.part_a.dx);
    EXPECT_EQ(a.y, (work.body_y >> 16) + 272 + p.part_a.dy);
    EXPECT_NE(a.x, f.boss().x + p.part_a.dx); // the body has moved on since
    EXPECT_EQ(before, work.body_x >> 16);
    EXPECT_EQ(a.explicit_box, (combat::BoxOffset { -4, -4, 4, 4 }));
    EXPECT_EQ(a.box_id, 0);

    struct Case {
        std::size_t slot;
        std::uint8_t cls;
    };
    for (auto const c : { Case { 1, 2 }, Case { 2, 2 }, Case { 3, 0 }, Case { 4, 0 } })
        EXPECT_EQ(f.parts.hit_class(f.slots[c.slot], HYDRA_PART_TYPE, 2), c.cls) << c.slot;
    EXPECT_EQ(f.slots[3].box_id, data::BREATH_MAPPING);
    EXPECT_EQ(f.slots[3].attr_override, 0x8000);
    EXPECT_EQ(f.slots[4].box_id, 0); // the head is hidden

    // Out comes the head: the head part takes its box, and its facing from the head record.
    auto w = f.work();
    w.head_state = head_state::LUNGING;
    w.head_x = 250 * ONE;
    w.head_y = 120 * ONE;
    f.boss().type_state.start(w);
    f.tick();
    auto const& head = f.slots[4];
    EXPECT_EQ(std::pair(head.x, head.y), std::pair(250, 120)); // the snapshot before the lunge step
    EXPECT_EQ(head.box_id, data::HEAD_MAPPING);
    EXPECT_EQ(head.attr_override, data::HEAD_ATTRIBUTE & 0xF7FF);
    EXPECT_EQ(head.facing_left, 1);
    EXPECT_EQ(f.parts.hit_class(head, HYDRA_PART_TYPE, 2), 1);
}

TEST(HydraParts, RemoveThemselvesWhenTheBodyFreezes)
{
    Fight f;
    f.tick();
    f.boss().state = enemies::STATE_DEFEATED;
    f.boss().defeat_running = 0;
    f.tick();
    for (std::size_t i = 1; i < f.slots.size(); ++i) {
        EXPECT_EQ(f.slots[i].state, enemies::STATE_DEFEATED) << i;
        EXPECT_EQ(f.slots[i].defeat_running, 0) << i;
    }
}

TEST(HydraParts, FlamesFlyLeaveSpritesAndGoOffView)
{
    Fight f;
    f.tick();
    auto p = f.params;
    p.start_cursor = 0x4000; // list 1 starts with the flames
    auto w = f.work();
    w.cursor = 0x4000;
    w.body_x = p.walk_limit; // the walk is over: the script moves on
    f.boss().type_state.start(w);
    f.h.view().camera_y = 200; // a view tall enough for the whole arc
    auto const x0 = f.boss().x;
    f.tick(&p);
    EXPECT_EQ(phase_of<Phase>(f.boss()), Phase::HeadAttack); // the flames do not end the call
    EXPECT_EQ(f.work().fire_count, 47 - 2);
    // The last fire patch while the count is 32 or more.
    EXPECT_EQ(std::ranges::count(f.patches(), p.fire_patches[2]), 2);
    EXPECT_EQ(f.sounds.front(), f.h.tables.sound_list[data::FLAME_SOUND_INDEX]);
    ASSERT_EQ(f.slots.size(), 8u);
    auto const& first = f.slots[5];
    EXPECT_EQ(first.type_state.read<HydraPartState>().mode, part_mode::FLAME);
    EXPECT_EQ(first.x, x0 + p.flames[0].dx);
    EXPECT_EQ(first.box_id, data::FLAME_MAPPING);
    EXPECT_EQ(first.vx, p.flames[0].vx);

    f.tick(&p);
    auto flame = f.slots[5];
    EXPECT_EQ(flame.type_state.read<HydraPartState>().flight_timer, 31);
    EXPECT_EQ(flame.layer, 1);
    auto const sprites = std::ranges::count_if(f.h.objects, [](combat::CombatObject const& o) {
        return o.mapping == data::FLAME_MAPPING && o.lifetime == 1 && o.body_contact == 0 && o.layer == 1;
    });
    EXPECT_EQ(sprites, 3);

    // After its flight the flame drops behind the scenery, and it ends off view.
    for (int i = 0; i < 40 && f.slots[5].live(); ++i)
        f.tick(&p);
    EXPECT_EQ(f.slots[5].layer, 0);
    EXPECT_EQ(*f.slots[5].attr_override & 0x8000, 0);
    for (int i = 0; i < 400 && f.slots[5].live(); ++i)
        f.tick(&p);
    EXPECT_FALSE(f.slots[5].live());
    EXPECT_EQ(f.parts.hit_class(f.slots[5], HYDRA_PART_TYPE, 2), 8);

    // A hidden flame is removed at its next tick.
    f.slots[6].type_state.as<HydraPartState>().hidden = true;
    f.slots[6].state = enemies::STATE_ACTIVE;
    f.slots[6].x = f.h.ctx.view().camera_x + 100;
    f.slots[6].y = f.h.ctx.view().camera_y + 100;
    f.tick(&p);
    EXPECT_FALSE(f.slots[6].live());
}

TEST(HydraHead, ComesOutLungesReturnsAndHides)
{
    Fight f;
    f.tick();
    f.hit(enemies::HIT_HURT);
    f.tick();
    std::vector<std::uint8_t> states;
    std::size_t hurt_sounds = 0;
    for (int i = 0; i < 300 && phase_of<Phase>(f.boss()) != Phase::Walk; ++i) {
        f.tick();
        auto const state = f.work().head_state;
        if (states.empty() || states.back() != state)
            states.push_back(state);
        hurt_sounds += static_cast<std::size_t>(std::ranges::count(f.sounds, f.params.hurt_sound));
    }
    EXPECT_EQ(states,
              (std::vector<std::uint8_t> { head_state::WAITING, head_state::LUNGING, head_state::RETURNING,
                                           head_state::HIDDEN }));
    EXPECT_EQ(phase_of<Phase>(f.boss()), Phase::Walk); // back to what the hit interrupted
    EXPECT_FALSE(f.work().flag(HydraWork::HEAD_BUSY));
    EXPECT_EQ(hurt_sounds, 1u);
}

TEST(HydraBreath, ChargesFiresAndDrawsTheBeam)
{
    Fight f;
    auto p = f.params;
    p.start_x = p.walk_limit;
    p.action_lists[0] = { 36, 0x80 };
    f.tick(&p);
    EXPECT_EQ(phase_of<Phase>(f.boss()), Phase::Breath);
    std::vector<std::pair<std::int32_t, bool>> charge_ops; // charge before the tick, whether line 1 was filled
    std::vector<std::pair<int, int>> bands;
    bool fired = false;
    for (int i = 0; i < 300 && f.work().breath_state != breath_state::IDLE; ++i) {
        auto const before = f.work();
        f.tick(&p);
        if (before.breath_state == breath_state::CHARGING || f.work().breath_state == breath_state::CHARGING) {
            for (auto const& s : f.of<signal::Palette>()) {
                bool const filled = std::holds_alternative<palette::FillLine>(s.op);
                if (filled || std::holds_alternative<palette::SetLine>(s.op))
                    charge_ops.push_back({ before.charge, filled });
            }
        }
        if (!fired && f.work().breath_state == breath_state::BEAM) {
            fired = true;
            EXPECT_EQ(f.count<signal::PlaneFill>(), 1u);
            auto const patches = f.patches();
            EXPECT_NE(std::ranges::find(patches, 0x2D920u), patches.end());
            EXPECT_EQ(f.work().recoil, 10);
            ASSERT_EQ(f.h.objects.front().mapping, data::BREATH_MAPPING);
            EXPECT_EQ(std::pair(f.h.objects.front().x, f.h.objects.front().y), std::pair(100, 300));
            EXPECT_EQ(f.h.objects.front().lifetime, 12);
        }
        for (auto const& s : f.of<signal::LineScrollFill>()) {
            if (s.value == 0xFF00)
                bands.push_back({ s.first_line, s.line_count });
        }
    }
    ASSERT_TRUE(fired);
    // The body's line alternates with the charge colour through the last 64 ticks only.
    ASSERT_FALSE(charge_ops.empty());
    for (auto const& [charge, filled] : charge_ops) {
        bool const charge_colour = charge < 64 && charge % 2 == 0 && charge > 0;
        if (charge <= 1)
            continue; // the firing tick pushes the health colours after the flash
        EXPECT_EQ(filled, charge_colour) << charge;
    }
    // A width of 10 fills lines 155 to 164; a width above 32 fills all 32.
    EXPECT_NE(std::ranges::find(bands, std::pair(155, 10)), bands.end());
    EXPECT_NE(std::ranges::find(bands, std::pair(144, 32)), bands.end());
    EXPECT_EQ(f.work().lift, 0);
    EXPECT_FALSE(f.work().flag(HydraWork::BREATH_WANTED));
}

TEST(HydraBreath, ARefusedBreathLowersTheNeckAtOnce)
{
    Fight f;
    f.preset_objects = 8;
    auto p = f.params;
    p.start_x = p.walk_limit;
    p.action_lists[0] = { 36, 0x80 };
    for (int i = 0; i < 200 && f.work().breath_state != breath_state::LOWERING; ++i)
        f.tick(&p);
    EXPECT_EQ(f.work().breath_state, breath_state::LOWERING);
    EXPECT_FALSE(f.work().flag(HydraWork::BREATHING));
    EXPECT_EQ(f.count<signal::PlaneFill>(), 0u);
    EXPECT_EQ(f.count<signal::LineScrollFill>(), 0u);
}

} // namespace
} // namespace quillon::bosses::hydra_parts_cases
