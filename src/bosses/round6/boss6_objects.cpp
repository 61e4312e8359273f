// What the round-6 boss throws and leaves: petals, orbs, pillars, sparks and smoke.

#include "bosses/round6/boss6_fight.h"

#include "bosses/kit/owned_objects.h"

namespace quillon::bosses::boss6 {

using combat::AmbientKind;

// Only an undefeated second form outside Change drops petals, one every 32 calls: the counter
// reaches 32 and then resets to 0.
void Fight::petals()
{
    if (first_form() || defeated() || phase() == Phase::Change)
        return;
    auto counter = s.petal_counter + 1;
    if (counter < 32) {
        s.petal_counter = counter;
        return;
    }
    s.petal_counter = 0;
    // Each petal takes three slow random steps, so changing their count shifts every later random
    // value. The word before stepping picks the fall speed, and the second step picks x and the
    // sway phase.
    auto const before = ctx.random().word();
    ctx.random().step_slow();
    auto const r2 = ctx.random().step_slow();
    ctx.random().step_slow();
    AmbientObject petal;
    petal.vy = (before & 1) != 0 ? 0x14000 : 0xA000;
    // x spans the 320 pixels right of the camera's left edge. The petal starts at the camera's top
    // edge.
    petal.x = wrap32(std::int64_t { r2 % 320 } + ctx.view().camera_x);
    petal.y = ctx.view().camera_y;
    petal.origin_x = petal.x;
    petal.origin_y = petal.y;
    petal.mapping = PETAL_MAPPING;
    petal.attr = 0x4000;
    petal.phase_word = (r2 & 1) == 0 ? 64 : 0;
    petal.kind = AmbientKind::RisingSway;
    enemies::push_ambient_object(ctx, petal);
}

void Fight::aim_orb(CombatObject& orb) const
{
    // Aims at a point 16 pixels above the player, with the ratio's components scaled by four.
    auto const d = enemies::direction_ratio(orb.x, orb.y, ctx.view().player_x,
                                            wrap32(std::int64_t { ctx.view().player_y } - 16));
    orb.vx = wrap32(std::int64_t { d.ux } * 4);
    orb.vy = wrap32(std::int64_t { d.uy } * 4);
}

void Fight::steer_rising_orb(CombatObject& o, Boss6Object& mark)
{
    // Six frames, each held for two ticks: ages 0-1 show frame 0, ages 2-3 show frame 1, and age
    // 12 starts over.
    o.mapping = p.orb_frames[(o.age / 2u) % 6];
    // The stop line lies 160 above the boss. The next position is predicted from the 16.16 y, its
    // fraction, the velocity and the acceleration. Both are compared as unsigned 16-bit values,
    // and the orb stops once the prediction reaches the line.
    auto const top = static_cast<std::uint16_t>(slot.y - 160);
    auto const next
        = static_cast<std::uint16_t>((std::int64_t { o.y } * 65536 + o.y_frac + std::int64_t { o.vy } + o.ay) >> 16);
    if (next > top)
        return;
    o.y = wrap32(std::int64_t { slot.y } - 160);
    o.vx = o.vy = o.ax = o.ay = 0;
    o.x_frac = o.y_frac = 0;
    mark.stopped = true;
    // The wait is the stopping age capped at 1000. The lifetime is 4000 + 3*wait + index, so age
    // 50 with index 2 gives 4152.
    mark.wait = std::min<std::uint16_t>(o.age, 1000);
    o.lifetime = static_cast<std::uint16_t>(ORB_STOPPED_LIFETIME + 3 * mark.wait + mark.orb_index);
}

void Fight::steer_stopped_orb(CombatObject& o, Boss6Object const& mark, std::vector<std::uint8_t>& sounds)
{
    // Times run from wait q. At q+1, orb 0 drifts left one pixel a tick, orb 1 stays and orb 2
    // drifts right. At q+70 all of them stop. Orb 1 then aims at q+72, orb 2 at q+101 and orb 0 at
    // q+131.
    std::int32_t const j = mark.orb_index, q = mark.wait;
    o.mapping = p.orb_frames[(o.age / 2u) % 6];
    static constexpr std::array<int, 3> AIM_DELAY = { 60, 1, 30 };
    // Drift apart, hover, then home in one after another.
    if (o.age == static_cast<std::uint16_t>(q + 1)) {
        o.vx = (j - 1) * 0x10000;
        o.vy = o.ay = 0;
        o.x_frac = 1;
        o.y_frac = 0;
    }
    if (o.age == static_cast<std::uint16_t>(q + 70)) {
        o.vx = o.vy = o.ax = o.ay = 0;
        o.x_frac = 1;
        o.y_frac = 0;
    }
    // Each aim adds the aim sound and then the orb sound to the list that steer_objects queues.
    if (o.age == static_cast<std::uint16_t>(q + AIM_DELAY[static_cast<std::size_t>(j % 3)] + 71)) {
        aim_orb(o);
        o.ax = o.ay = 0;
        o.x_frac = o.y_frac = 0;
        sounds.push_back(p.aim_sound);
        sounds.push_back(p.orb_sound);
    }
}

void Fight::steer_pillar(CombatObject& o, Boss6Object const& mark)
{
    // A pillar waits until its age reaches wait. Once it has a vertical speed it is no longer
    // placed here.
    auto const delay = mark.wait;
    if (o.age < delay || o.vy != 0)
        return;
    auto const n = o.age - delay;
    // n ticks after the wait the pillar stands at camera_y + 288 - 10n, clamped to 216: n 7 gives
    // 218 and n 8 gives 216. At n 38 it takes a downward speed of 0x12000.
    o.x_frac = 1;
    // Up from below the stage ten pixels a tick, to stand at 216, then sink.
    o.y = wrap32(std::max<std::int64_t>(std::int64_t { ctx.view().camera_y } + 216,
                                        std::int64_t { ctx.view().camera_y } + 288 - 10 * n));
    if (n >= 38)
        o.vy = 0x12000;
}

// Walks only the objects this instance owns. Pieces are freed from terrain in screen rows
// 104..127, and orbs and pillars are steered by their marks. Decoys need nothing here.
void Fight::steer_objects()
{
    std::vector<std::uint8_t> sounds;
    for (auto& o : ctx.combat_objects()) {
        if (!owned::by_current(ctx, o))
            continue;
        auto const screen_y = std::int64_t { o.y } - ctx.view().camera_y;
        // A piece is recognised only by its mapping being one of the 16 piece mappings.
        bool const piece
            = std::find(p.piece_mappings.begin(), p.piece_mappings.end(), o.mapping) != p.piece_mappings.end();
        // Pieces fly through the band of the door sills.
        if (piece && screen_y >= 104 && screen_y <= 127)
            o.hit_terrain = 0;
        auto* mark = o.kind_state.find<Boss6Object>();
        if (mark == nullptr)
            continue;
        switch (mark->kind) {
        case Boss6ObjectKind::Orb:
            if (mark->stopped)
                steer_stopped_orb(o, *mark, sounds);
            else
                steer_rising_orb(o, *mark);
            break;
        case Boss6ObjectKind::Pillar: steer_pillar(o, *mark); break;
        case Boss6ObjectKind::Decoy: break;
        }
    }
    // Sounds gathered while steering are queued after the walk, in the order the orbs were
    // reached.
    for (auto s : sounds)
        queue(s);
}

// Throws three orbs 32 pixels to one side of the boss, each moving at two pixels a tick away from
// that side. Spawning stops at the first orb refused under BOSS6_OBJECT_LIMIT, and that orb gets
// no sound.
void Fight::throw_orbs()
{
    std::int32_t const d = slot.facing_left == 1 ? 1 : -1;
    // A boss standing too high for the rise starts its orbs stopped.
    bool const rising = static_cast<std::uint16_t>(slot.y - 160) < static_cast<std::uint16_t>(slot.y - 57);
    for (std::uint16_t j = 0; j < 3; ++j) {
        auto orb = owned::object(ctx, wrap32(std::int64_t { slot.x } + 32 * d), 0);
        orb.kind_state.start(Boss6Object {
            .kind = Boss6ObjectKind::Orb, .orb_index = static_cast<std::uint8_t>(j), .stopped = !rising, .wait = 0 });
        if (rising) {
            // A rising orb starts 56 above the boss and accelerates upward. Each orb's lifetime is
            // offset by its index.
            orb.lifetime = static_cast<std::uint16_t>(ORB_RISING_LIFETIME + j);
            orb.y = wrap32(std::int64_t { slot.y } - 56);
            orb.vx = -d * 0x20000;
            orb.ay = -0x2000;
        } else {
            orb.lifetime = static_cast<std::uint16_t>(ORB_STOPPED_LIFETIME + j);
            orb.y = wrap32(std::int64_t { slot.y } - 160);
        }
        orb.mapping = p.orb_frames[0];
        orb.attr = 0x4000;
        orb.power = p.orb_power;
        orb.box_mode = combat::BoxMode::CurrentPose;
        if (!enemies::spawn_combat_object(ctx, orb, BOSS6_OBJECT_LIMIT))
            return;
        queue(p.orb_sound);
    }
}

// Raises one pillar under each of doors 0, 1 and 2, starting 288 below the camera top. The delays
// are 20, 70 and 120 in door order when the boss faces left, and reversed otherwise. A pillar
// refused under the object limit does not stop the others.
void Fight::raise_pillars()
{
    static constexpr std::array<std::uint16_t, 3> DELAYS = { 20, 70, 120 };
    for (std::size_t i = 0; i < 3; ++i) {
        auto pillar = owned::object(ctx, door_x(static_cast<std::int32_t>(i)),
                                    wrap32(std::int64_t { ctx.view().camera_y } + 288));
        auto const delay = slot.facing_left != 0 ? DELAYS[i] : DELAYS[2 - i];
        pillar.lifetime = static_cast<std::uint16_t>(PILLAR_LIFETIME + delay);
        pillar.kind_state.start(Boss6Object { .kind = Boss6ObjectKind::Pillar, .wait = delay });
        pillar.mapping = p.pillar_mapping;
        pillar.attr = 0x2000;
        pillar.power = p.pillar_power;
        pillar.deflected = 1;
        enemies::spawn_combat_object(ctx, pillar, BOSS6_OBJECT_LIMIT);
    }
}

void Fight::spark()
{
    // The word before stepping picks left or right. The spark flies up at 8 pixels a tick under
    // gravity, with a timer of 80.
    auto const before = ctx.random().word();
    ctx.random().step_slow();
    AmbientObject s;
    s.x = slot.x;
    s.y = wrap32(std::int64_t { slot.y } - 24);
    s.vx = (before & 1) != 0 ? 0x40000 : -0x40000;
    s.vy = -0x80000;
    s.ay = 0x3000;
    s.timer = 80;
    s.mapping = SPARK_MAPPING;
    s.attr = 0x4000;
    s.kind = AmbientKind::BouncingPiece;
    enemies::push_ambient_object(ctx, s);
}

void Fight::smoke_puff()
{
    // Two slow steps place the puff within -16..15 pixels of the boss's x and up to 63 above its
    // y.
    auto const r1 = ctx.random().step_slow();
    auto const r2 = ctx.random().step_slow();
    AmbientObject puff;
    puff.x = wrap32(std::int64_t { slot.x } + (r1 % 32) - 16);
    puff.y = wrap32(std::int64_t { slot.y } - (r2 % 64));
    puff.vy = -0x8000;
    puff.kind = AmbientKind::Debris;
    enemies::push_ambient_object(ctx, puff);
}

void Fight::dying_puffs(std::int32_t t)
{
    std::int32_t cx = slot.x, cy = wrap32(std::int64_t { slot.y } - 16);
    // Centres on the boss's hit box when it has one, otherwise 16 pixels above its position.
    if (slot.explicit_box || ctx.mappings().contains(slot.box_id)) {
        auto const centre = combat::object_hit_box(ctx.mappings(),
                                                   { .x = slot.x,
                                                     .y = slot.y,
                                                     .facing = facing() ? combat::Facing::Left : combat::Facing::Right,
                                                     .box_id = slot.box_id,
                                                     .explicit_box = slot.explicit_box,
                                                     .attr_override = slot.attr_override });
        cx = centre.x;
        cy = centre.y;
    }
    // t picks one of the 13 debris offsets in turn. Each offset gives a pair of puffs, the second
    // one flipped.
    auto const [dx, dy] = p.debris_offsets[static_cast<std::size_t>(t % 13)];
    AmbientObject puff;
    puff.x = wrap32(std::int64_t { cx } + dx);
    puff.y = wrap32(std::int64_t { cy } + dy);
    puff.vy = -0x10000;
    puff.kind = AmbientKind::Debris;
    enemies::push_ambient_object(ctx, puff);
    puff.flip = 1;
    enemies::push_ambient_object(ctx, puff);
}

void Fight::cloud()
{
    // Falls back to mapping 0 when the debris frame table is empty.
    auto const mapping = ctx.tables().debris_frames.empty() ? std::uint16_t { 0 } : ctx.tables().debris_frames[0];
    for (int i = 0; i < 20; ++i) {
        AmbientObject puff;
        // Twenty puffs in a 5 by 4 grid. x runs from 24 left to 24 right in steps of 12, and y
        // from 48 to 18 above in steps of 10. Puffs with odd indices are flipped.
        puff.x = wrap32(std::int64_t { slot.x } - 24 + 12 * (i % 5));
        puff.y = wrap32(std::int64_t { slot.y } - 48 + 10 * (i / 5));
        puff.mapping = mapping;
        puff.kind = AmbientKind::Debris;
        puff.flip = static_cast<std::uint8_t>(i % 2);
        enemies::push_ambient_object(ctx, puff);
    }
}

} // namespace quillon::bosses::boss6
