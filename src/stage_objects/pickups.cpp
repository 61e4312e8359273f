// Items released by item boxes, and the four pieces of a broken box.

#include "stage_objects/pass.h"

#include <algorithm>

namespace quillon::stage_objects {

namespace {

// The bytes are compared as signed, so a value of 128 or more counts as negative and wins. For
// example, min_signed8(200, 5) returns 200.
std::uint8_t min_signed8(std::uint8_t a, std::uint8_t b) { return std::int8_t(a) < std::int8_t(b) ? a : b; }

// The shift count is masked to 0..15 and the result is cut to 16 bits. A score of 500 shifted by 8
// is 128000, which is stored as 62464.
std::uint16_t shifted(std::uint16_t score, std::uint8_t n) { return std::uint16_t(std::uint32_t(score) << (n & 15)); }

// Applies item k's effect to the run and gathers at most two scores. It then adds them to the run
// score, saturating at UINT32_MAX.
void collect(Pass& pass, std::uint8_t k)
{
    Item const item { k };
    auto& combat = pass.context.combat;
    auto& bonus = pass.context.bonus;
    auto const& t = pass.objects.tables;
    std::array<std::uint16_t, 2> scores {};
    std::size_t count = 0;
    auto score = [&](std::uint16_t s) { scores[count++] = s; };
    switch (item) {
    case Item::Shurikens:
    case Item::ShurikensAlt: {
        // The count first saturates at 65535 and is then held to shuriken_cap.
        std::uint32_t sum = std::min<std::uint32_t>(std::uint32_t(combat.run.shurikens) + t.shuriken_amounts[k], 65535);
        combat.run.shurikens = std::uint16_t(std::min<std::uint32_t>(t.shuriken_cap, sum));
        score(t.item_scores[k]);
        break;
    }
    case Item::PowerUp: {
        std::uint8_t n = 0;
        // The first power-up only sets powered and resets the streak. Each later one raises
        // power_bonus, and the score doubles per level, capped by bonus_shift_cap.
        if (combat.powered) {
            bonus.power_bonus = std::uint8_t(bonus.power_bonus + 1);
            n = min_signed8(bonus.power_bonus, t.bonus_shift_cap);
        } else {
            bonus.power_bonus = 0;
            combat.powered = 1;
        }
        score(shifted(t.item_scores[k], n));
        break;
    }
    case Item::ExtraLife:
        combat.run.lives = std::uint8_t(combat.run.lives + 1);
        pass.outcome.sounds.push_back(t.extra_life_sound);
        score(t.item_scores[k]);
        break;
    case Item::Ninjutsu:
        combat.ninjutsu_stock = min_signed8(std::uint8_t(combat.ninjutsu_stock + 1), t.ninjutsu_cap);
        score(t.item_scores[k]);
        break;
    case Item::Health:
    case Item::FullHealth:
        // At full health the streak grows and scores shifted. Health also adds its plain score,
        // for two entries, while FullHealth gives only the shifted one. Below full health the
        // streak resets.
        if (combat.run.health == combat.run.max_health) {
            std::uint8_t n = bonus.full_health_bonus
                = min_signed8(std::uint8_t(bonus.full_health_bonus + 1), t.bonus_shift_cap);
            score(shifted(t.item_scores[k], n));
            if (item == Item::Health)
                score(t.item_scores[k]);
        } else {
            bonus.full_health_bonus = 0;
            // Health adds health_amount, capped first at 255 and then at max_health. FullHealth
            // goes straight to max_health.
            std::uint32_t raised = item == Item::Health
                ? std::min<std::uint32_t>(std::uint32_t(combat.run.health) + t.health_amount, 255)
                : combat.run.max_health;
            combat.run.health = std::uint8_t(std::min<std::uint32_t>(combat.run.max_health, raised));
            score(t.item_scores[k]);
        }
        break;
    // A bomb item changes nothing here and scores nothing.
    case Item::Bomb: break;
    }
    for (std::size_t i = 0; i < count; ++i)
        combat.run.score
            = std::uint32_t(std::min<std::uint64_t>(std::uint64_t(combat.run.score) + scores[i], UINT32_MAX));
}

void blink(ObjectTables const& t, Pickup& p)
{
    p.frame = 0;
    // The pickup is visible only on ticks where bit blink_stage of ticks is clear. Stage 0
    // therefore alternates every tick, and each later stage blinks half as fast. The timer counts
    // down only on visible ticks.
    if ((std::uint32_t(p.ticks) >> (std::uint32_t(p.blink_stage) & 31)) & 1)
        return;
    p.frame = p.rest_frame;
    p.timer -= 1;
    if (p.timer < 0) {
        p.timer = t.pickup_blink_time;
        p.blink_stage += 1;
        // A stage count below 1 from the cartridge would blink for ever; it counts as 1.
        if (p.blink_stage >= std::max(t.pickup_blink_stages, 1))
            p.alive = 0;
    }
}

} // namespace

// The fallthroughs let one call finish a state and run the next one's first tick.
void step_pickup(Pass& pass, Pickup& p, combat::HitBox const& body)
{
    auto const& t = pass.objects.tables;
    p.ticks = std::uint16_t(p.ticks + 1);
    // A touch needs the player's layer and non-empty boxes on both sides.
    auto touched
        = [&] { return p.layer == player_layer(pass.context) && boxes_overlap(place_box(p.box, p.x, p.y), body); };
    switch (p.state) {
    case PickupState::BreakBox:
        // The debris is spawned once; the pickup waits until the next call before setting up.
        push_box_debris(pass.objects.box_debris, p.x, p.y);
        p.state = PickupState::SetUp;
        return;
    case PickupState::SetUp:
        p.box = mapping_offset(pass.context.view.mappings, p.frame);
        p.timer = t.pickup_hold_time;
        p.rest_frame = p.frame;
        p.state = PickupState::Hold;
        [[fallthrough]];
    case PickupState::Hold:
        // A touch only marks the state. The hold countdown still runs this tick, and the item is
        // collected on the next call.
        if (touched())
            p.state = PickupState::Collected;
        p.timer -= 1;
        if (p.timer >= 0)
            return;
        p.timer = t.pickup_blink_time;
        p.blink_stage = 0;
        p.state = PickupState::Blink;
        [[fallthrough]];
    case PickupState::Blink:
        if (touched())
            p.state = PickupState::Collected;
        blink(t, p);
        return;
    case PickupState::Collected: {
        // Masking keeps k within 0..7 for the item tables.
        std::uint8_t k = p.item & 7;
        collect(pass, k);
        std::uint8_t index = t.item_sounds[k];
        // Unlike request_sound, index 0 here means no sound.
        if (index != 0 && index < t.sound_bytes.size())
            pass.outcome.sounds.push_back(t.sound_bytes[index]);
        pass.outcome.collected_items.push_back(k);
        pass.outcome.item_events.push_back({ p.x, k, p.y });
        p.frame = p.rest_frame;
        // frame_index serves as the rise countdown until Vanish reuses it as a frame index.
        p.frame_index = t.pickup_rise_time;
        p.vy = t.pickup_rise_speed;
        p.state = PickupState::Rise;
        [[fallthrough]];
    }
    case PickupState::Rise:
        p.frame_index -= 1;
        if (p.frame_index >= 0)
            return;
        p.frame_index = 0;
        p.vy = 0;
        p.state = PickupState::Vanish;
        [[fallthrough]];
    case PickupState::Vanish:
    default: {
        // Vanish shows pickup_vanish_frames in order. On the call after the last frame, or with an
        // empty table, the pickup dies.
        std::int32_t i = p.frame_index;
        if (i < 0 || std::size_t(i) >= t.pickup_vanish_frames.size())
            p.alive = 0;
        else
            p.frame = t.pickup_vanish_frames[std::size_t(i)];
        p.frame_index = i + 1;
        return;
    }
    }
}

void step_box_debris(ObjectTables const& t, BoxDebris& d)
{
    switch (d.state) {
    case BoxDebrisState::Launch: {
        // Masking keeps piece within the four entries of the per-piece tables.
        std::size_t piece = d.piece & 3;
        d.vx = d.vy = d.ax = d.ay = 0;
        d.frac_x = d.frac_y = 0;
        d.frame = t.box_debris_piece_frames[piece];
        std::int32_t c = cosine_of(t, t.box_debris_angles[piece]);
        std::int32_t s = sine_of(t, t.box_debris_angles[piece]);
        // The horizontal speed is about 17 times the cosine. For c = 256 it gives 4096 + 256 =
        // 4352, while vy = 16 * s.
        d.vx = 16 * c + 4 * (c >> 2);
        d.vy = 16 * s;
        d.ay = t.box_debris_gravity;
        d.timer = t.box_debris_flight_time;
        d.state = BoxDebrisState::Flight;
        return;
    }
    case BoxDebrisState::Flight:
        d.timer -= 1;
        if (d.timer >= 0)
            return;
        d.timer = 0;
        d.state = BoxDebrisState::Animate;
        [[fallthrough]];
    case BoxDebrisState::Animate:
    default: {
        // As with pickups, the timer becomes the frame index. The debris dies on the call after
        // the last frame in box_debris_frames.
        std::int32_t i = d.timer;
        if (i >= 0 && std::size_t(i) < t.box_debris_frames.size())
            d.frame = t.box_debris_frames[std::size_t(i)];
        else
            d.alive = 0;
        d.timer = i + 1;
        return;
    }
    }
}

} // namespace quillon::stage_objects
