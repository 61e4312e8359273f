// Bombs and the walkers their blasts send along rows of breakable blocks.

#include "stage_objects/pass.h"

#include "enemies/spawners.h"

#include <algorithm>

namespace quillon::stage_objects {

namespace {

// Block writes made earlier this tick are checked newest first, by 16-pixel cell, before the
// terrain. A block cleared this tick therefore reads as 0 straight away.
std::optional<std::uint8_t> block_at(Pass const& pass, std::int32_t x, std::int32_t y)
{
    auto const& writes = pass.outcome.block_writes;
    for (auto w = writes.rbegin(); w != writes.rend(); ++w)
        if ((w->x >> 4) == (x >> 4) && (w->y >> 4) == (y >> 4))
            return w->block;
    return pass.context.terrain.block_at(x, y);
}

// A block is breakable when it exists, is not 0 and appears in blast_cells.
bool breakable(Pass const& pass, std::int32_t x, std::int32_t y)
{
    auto block = block_at(pass, x, y);
    return block && *block != 0
        && std::ranges::find(pass.objects.blast_cells, *block) != pass.objects.blast_cells.end();
}

} // namespace

// Start falls into Delay on its first tick. Delay counts below 0 and then starts the fuse. For
// example, a bomb_delay of 2 gives timer 1, 0, -1, and the fuse begins on the third tick.
void step_bomb(Pass& pass, Bomb& bomb, combat::HitBox const& body, std::vector<Walker>& started)
{
    auto const& t = pass.objects.tables;
    auto box = place_box(mapping_offset(pass.context.view.mappings, bomb.frame), bomb.x, bomb.y);
    switch (bomb.state) {
    case BombState::Start:
        bomb.frame = t.bomb_frame;
        bomb.timer = t.bomb_delay;
        bomb.state = BombState::Delay;
        [[fallthrough]];
    case BombState::Delay:
        bomb.timer -= 1;
        if (bomb.timer < 0) {
            bomb.timer = bomb.period = t.fuse_period;
            bomb.count = 5;
            bomb.state = BombState::Fuse;
        }
        break;
    case BombState::Fuse: {
        // A player on the bomb's layer touching it shortens the fuse period once. The check
        // against the touched period stops the timer from being reset every tick.
        if (bomb.layer == player_layer(pass.context) && boxes_overlap(box, body)
            && bomb.period != t.fuse_period_touched)
            bomb.period = bomb.timer = t.fuse_period_touched;
        // A strike ends the attack and jumps to Blink with timer 0. Blink then shows blink_frame
        // once and explodes on that same tick.
        if (auto const* attack = first_strike(pass, box, bomb.layer)) {
            end_strike(pass, *attack);
            bomb.timer = 0;
            bomb.state = BombState::Blink;
            break;
        }
        // count runs 5 down to 0 and picks the fuse frame, clamped to the table. One more period
        // after count 0 sends the bomb into Blink.
        bomb.frame = t.fuse_frames[std::clamp(bomb.count, 0, 5)];
        bomb.timer -= 1;
        if (bomb.timer < 0) {
            bomb.timer = bomb.period;
            bomb.count -= 1;
            if (bomb.count < 0) {
                bomb.timer = t.bomb_blink_time;
                bomb.state = BombState::Blink;
            }
        }
        break;
    }
    case BombState::Blink:
        bomb.frame = (bomb.timer & 1) ? 0 : t.bomb_blink_frame;
        bomb.timer -= 1;
        if (bomb.timer >= 0)
            break;
        bomb.state = BombState::Explode;
        [[fallthrough]];
    case BombState::Explode:
        // With no blast cells the bomb dies after its debris. Otherwise it checks for blocks to
        // walk along.
        if (pass.objects.blast_cells.empty())
            bomb.alive = 0;
        else
            bomb.state = BombState::WalkRight;
        spawn_block_debris(pass.objects, bomb.x, bomb.y, bomb.layer, pass.context.camera_x, pass.context.camera_y,
                           pass.outcome.sounds);
        break;
    case BombState::WalkRight: {
        std::int32_t y = bomb.y + t.blast_dy;
        // The rightward walker starts one step to the right. On the next tick WalkLeft starts the
        // leftward walker at the bomb's own column. If the row under the bomb is not breakable,
        // neither walker starts.
        if (breakable(pass, bomb.x, y)) {
            started.push_back(
                Walker { .x = bomb.x + t.walker_step, .y = y, .step = t.walker_step, .timer = t.first_walker_delay });
            bomb.state = BombState::WalkLeft;
        } else {
            bomb.alive = 0;
        }
        break;
    }
    case BombState::WalkLeft:
        started.push_back(
            Walker { .x = bomb.x, .y = bomb.y + t.blast_dy, .step = -t.walker_step, .timer = t.first_walker_delay });
        bomb.state = BombState::Spent;
        break;
    case BombState::Spent:
    default: bomb.alive = 0; break;
    }
}

void step_walker(Pass& pass, std::size_t index)
{
    auto const& t = pass.objects.tables;
    // The list may grow below; work on a copy and write it back.
    Walker w = pass.objects.walkers[index];
    switch (w.state) {
    case WalkerState::Wait:
        w.timer -= 1;
        if (w.timer >= 0)
            break;
        // The timer restarts at 0 to serve as the frame index, so Animate shows the first frame on
        // this same tick.
        w.timer = 0;
        w.state = WalkerState::Animate;
        [[fallthrough]];
    case WalkerState::Animate:
        if (w.timer >= 0 && std::size_t(w.timer) < t.walker_frames.size()) {
            w.frame = t.walker_frames[std::size_t(w.timer)];
            w.timer += 1;
            w.state = WalkerState::Animate;
        } else if (breakable(pass, w.x, w.y)) {
            pass.outcome.block_writes.push_back({ w.x, w.y, 0 });
            w.x += w.step;
            w.state = WalkerState::HandOver;
        } else {
            w.alive = 0;
        }
        break;
    case WalkerState::HandOver:
        // The new walker continues from the stepped position. This walker then bursts at that
        // position on the next tick and dies.
        pass.objects.walkers.push_back(Walker { .x = w.x, .y = w.y, .step = w.step, .timer = t.walker_delay });
        w.state = WalkerState::Burst;
        break;
    case WalkerState::Burst:
    default: {
        auto& c = pass.context;
        enemies::spawn_debris_burst(c.view.tables, c.combat.random, c.combat.ambient, pass.outcome.sounds,
                                    pass.context.camera_x, pass.context.camera_y, w.x, w.y);
        w.alive = 0;
        break;
    }
    }
    pass.objects.walkers[index] = w;
}

// Three pieces are made, for angles 2, 1, 0 in that order. vx is about 8.5 times the cosine: a
// cosine of 256 gives 2048 + 128 = 2176. vy is 16 times the sine.
void spawn_block_debris(StageObjects& objects, std::int32_t x, std::int32_t y, std::uint8_t layer,
                        std::int32_t camera_x, std::int32_t camera_y, std::vector<std::uint8_t>& sounds)
{
    auto const& t = objects.tables;
    for (std::size_t k = 3; k-- > 0;) {
        std::int32_t c = cosine_of(t, t.block_debris_angles[k]);
        std::int32_t s = sine_of(t, t.block_debris_angles[k]);
        BlockDebris piece;
        piece.x0 = piece.x = x;
        piece.y = y + t.block_debris_dy;
        piece.vx = 8 * c + 2 * (c >> 2);
        piece.vy = 16 * s;
        piece.ay = t.block_debris_gravity;
        piece.spread_speed = piece.vx;
        piece.layer = layer;
        objects.block_debris.push_back(piece);
    }
    // Unsigned subtraction makes positions left of or above the camera wrap large. The sound
    // therefore plays only within 352 pixels right of and below the camera.
    if (std::uint32_t(x) - std::uint32_t(camera_x) < 352 && std::uint32_t(y) - std::uint32_t(camera_y) < 352)
        sounds.push_back(t.block_debris_sound);
}

// Each tick the spread grows by spread_speed, and x swings about x0 by its whole part: left on
// even ticks and right on odd ones. The sprite flips every tick. Every fourth tick the frame
// advances, and the debris dies once the frame table is used up.
void step_block_debris(ObjectTables const& tables, BlockDebris& d)
{
    std::uint16_t t = d.ticks;
    d.ticks = std::uint16_t(t + 1);
    d.spread = std::int32_t(std::uint32_t(d.spread) + std::uint32_t(d.spread_speed));
    std::int32_t off = d.spread >> 16;
    d.x = (t & 1) ? d.x0 + off : d.x0 - off;
    d.flip ^= 1;
    if (d.ticks % 4 == 0) {
        if (d.frame_index < tables.block_debris_frames.size())
            d.frame = tables.block_debris_frames[d.frame_index];
        else
            d.alive = 0;
        d.frame_index += 1;
    }
}

} // namespace quillon::stage_objects
