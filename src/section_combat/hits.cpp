/*
 * Settles, once per tick, what touches the player and what the player's attacks strike.
 * resolve_player_hits takes the hand-overs the combat step left (a contact hit, a hurt kind,
 * hazard damage), counts the invulnerability timer down and picks at most one hit in a fixed
 * order: contact, forced hit, a touching hostile object, then the previous contact. That hit can
 * be absorbed or applied. player_attack_boxes lists the player's attacks, and the strike functions
 * match each target to the first unused overlapping attack on its layer. Spent stars are erased
 * only once all index-based work is done.
 */
#include "section_combat/hits.h"

#include "enemies/spawners.h"
#include "section_combat/object_steps.h"
#include "section_combat/projectiles.h"
#include "section_combat/step.h"
#include "section_combat/swing_kinds.h"

#include <algorithm>
#include <utility>

namespace quillon::section_combat {

using combat::AmbientKind;
using combat::AmbientObject;
using combat::CombatObject;

namespace {

// Event sounds of the combat tables.
constexpr std::size_t SOUND_SHIELD = 6;
constexpr std::size_t SOUND_FOLLOW_UP_HURT = 32;
constexpr std::size_t SOUND_STAR_HIT = 39;

// Kinds 1 and 2 count as a hurt but never take health. Kind 10 drains one point per call while the
// player lives and is not invincible. Kind 11 becomes a one-point contact when no other contact is
// pending.
constexpr std::uint8_t HURT_KIND_NO_DAMAGE_A = 1;
constexpr std::uint8_t HURT_KIND_NO_DAMAGE_B = 2;
constexpr std::uint8_t HURT_KIND_DRAIN = 10;
constexpr std::uint8_t HURT_KIND_TOUCH = 11;
// A hit with this tag plays the follow-up hurt sound instead of the tick's sound event 31.
constexpr std::uint8_t TAG_FOLLOW_UP = 1;

// Timers are counted down by one per call of resolve_player_hits.
constexpr std::uint16_t ABSORBED_INVULNERABILITY = 64;
// Used only on foot and for kinds that spend health: damage 0 gives 48, damage 1 gives 80, and
// larger damage leaves the timer as it was.
constexpr std::uint16_t HURT_INVULNERABILITY_NO_DAMAGE = 48;
constexpr std::uint16_t HURT_INVULNERABILITY_ONE = 80;

// The horse's rider is only reached from above this line.
constexpr std::int32_t HORSE_REACH = 32;
// A standing box whose top is here lets the guard cover down to the feet.
constexpr std::int32_t STANDING_TOP = 38;
// When the player is not standing or rides the horse, the object's centre must be at least this
// far above the player's y to be covered. Standing, the threshold is 0, so anything at or above
// the feet is covered.
constexpr std::int32_t GUARD_LOW = 32;
// Sounds of sparks farther from the camera than this are not played.
constexpr std::int64_t SPARK_HEARING = 352;

// Objects with these codes are marked touched and harmless on contact or strike, instead of being
// deactivated.
bool guard_coded(CombatObject const& object) { return object.guard_code == 0 || object.guard_code == 1; }

// Only the NO_HIT tag means no hit; tag 0 is a real hit, as touch_player sets it.
bool is_hit(ContactHit const& hit) { return hit.tag != NO_HIT; }

bool spends_health(std::uint8_t hurt_kind)
{
    return hurt_kind != HURT_KIND_NO_DAMAGE_A && hurt_kind != HURT_KIND_NO_DAMAGE_B;
}

bool breaks(CombatObject const& object) { return object.break_effect.present(); }

// What is left when an object breaks: one piece dropping away, or a scatter from the random word (read, not
// stepped).
AmbientObject break_piece(combat::BreakEffect const& effect, std::int32_t x, std::int32_t y, std::uint16_t random)
{
    // Style 1 makes a falling shard: drop_speed moves into the upper 16 bits of vy (2 gives
    // 0x20000), the horizontal flip bit moves from attr into flip, and the priority bit becomes
    // the layer.
    AmbientObject piece;
    piece.x = x;
    piece.y = y;
    piece.mapping = effect.effect_mapping;
    if (effect.style == 1) {
        piece.kind = AmbientKind::Shard;
        piece.vx = -0x80000;
        piece.vy = wrap32(std::int64_t { effect.drop_speed } * 65536);
        piece.ay = effect.effect_gravity;
        piece.attr = static_cast<std::uint16_t>(effect.effect_attr & ~ATTR_HFLIP);
        piece.flip = (effect.effect_attr & ATTR_HFLIP) != 0;
        piece.layer = (effect.effect_attr & ATTR_PRIORITY) != 0;
        piece.age = 1;
        piece.counted = (random >> 8) & 1;
    } else {
        // Both bytes with the top bit set: the scatter flies up and to the left.
        piece.kind = AmbientKind::SpinningPiece;
        // Forcing bit 7 makes both bytes negative as int8. For random 0x1234, the low byte 0xB4 is
        // -76, giving vx -77824, and the high byte 0x92 is -110, giving vy -112640.
        piece.vx = static_cast<std::int8_t>((random & 0xFF) | 0x80) * 1024;
        piece.vy = static_cast<std::int8_t>((random >> 8) | 0x80) * 1024;
        piece.timer = effect.effect_timer;
        piece.frame_div = effect.effect_timer;
        piece.step = effect.effect_landed;
    }
    return piece;
}

// Explosion pieces go to the ambient list and their sounds to the outcome, drawing on the tick's
// random source.
void explode(CombatContext& context, std::int32_t x, std::int32_t y, combat::ExplosionParams const& params,
             std::uint8_t layer, CombatOutcome& outcome)
{
    enemies::spawn_explosion(context.data().tables, context.tick().random, context.objects().ambient_objects,
                             outcome.sounds, x, y, params, layer);
}

// A hostile object's box: the explicit one, or its mapping's in the pose of this tick.
std::optional<combat::HitBox> hostile_box(CombatData const& context, CombatObject const& object)
{
    // An explicit box is offset from the object's position, with the sums wrapped to 32 bits.
    if (object.box_mode == combat::BoxMode::Explicit)
        return combat::HitBox { wrap32(std::int64_t { object.x } + object.box_dx),
                                wrap32(std::int64_t { object.y } + object.box_dy), object.box_half_w,
                                object.box_half_h };
    // A stored pose is used unless it is absent or its flip is 2; in those cases the pose is
    // worked out for this tick.
    auto const pose = object.pose && object.pose->flip != 2 ? *object.pose : current_pose(object);
    // This may yield no box. Callers then skip the object or fall back to its y.
    return placed_mapping_box(context.mappings, pose.mapping, object.x, object.y, pose.flip != 0, pose.vflip != 0);
}

std::int32_t hostile_centre_y(CombatContext const& context, CombatObject const& object)
{
    // Gives the box's centre y, or the object's own y when it has no box.
    auto const box = hostile_box(context.data(), object);
    return box ? box->y : object.y;
}

// What a touching hostile object does to the player this tick.
struct ObjectTouch {
    // An index into combat_objects, used again after touch_player returns.
    std::size_t index = 0;
    bool ignored = false; // too low to reach the rider of the horse
    // Set only when no rebound, puff, guard code or break piece handled the touch and the object
    // was active without having hit terrain. resolve_player_hits then spawns an explosion or a
    // spark.
    bool impact_due = false;
    bool blocked = false;
    ContactHit hit;
};

// Gives the first object in list order that is hostile, touching and without body contact, so at
// most one object touches per tick.
std::optional<std::size_t> touching_object(PartObjects const& context)
{
    for (std::size_t i = 0; i < context.combat_objects.size(); ++i) {
        auto const& object = context.combat_objects[i];
        if (object.hostile == 1 && object.touching_player != 0 && object.body_contact == 0)
            return i;
    }
    return std::nullopt;
}

ObjectTouch touch_player(CombatContext& context, std::size_t index, std::int32_t player_x, std::int32_t player_y,
                         bool facing_left, CombatOutcome& outcome)
{
    ObjectTouch touch { index };
    auto& object = context.objects().combat_objects[index];
    auto const centre_y = hostile_centre_y(context, object);
    // Too low to reach the rider: the touch is dropped before any state on the object changes.
    if (context.tick().riding == RIDING_HORSE && centre_y > std::int64_t { player_y } - HORSE_REACH) {
        touch.ignored = true;
        return touch;
    }

    auto const player_box = player_hit_box(context, player_x, player_y, facing_left);
    // The player counts as standing when the top of the player box lies exactly 38 above player_y.
    bool const standing = std::int64_t { player_box.y } - player_box.half_h == std::int64_t { player_y } - STANDING_TOP;
    std::int64_t const low = !standing || context.tick().riding == RIDING_HORSE ? GUARD_LOW : 0;
    bool const covered = centre_y <= std::int64_t { player_y } - low;
    // Guarding faces the object: facing left with the object to the left (x below player_x), or
    // facing right with x at or beyond player_x.
    bool guard = context.weapons().player_block.guarding != 0 && (facing_left != (object.x >= player_x));

    if (object.player_hit_note != combat::PLAYER_HIT_UNTRACKED)
        object.player_hit_note = 1;
    // This is only staged; resolve_player_hits copies it to tick_handoff after a spark impact,
    // with no shield and no block.
    context.hand_overs().tick_handoff_next = object.parent;

    // Power is read before the returning-blade branch clears it, so the hit and blocked_power keep
    // the original value.
    auto const power = object.power;
    bool const rebound_now = power != 0 && object.rebounds != 0;
    bool const rebounded_before = object.rebounded != 0;
    if (rebound_now)
        start_rebound(object);
    bool const rebounding = rebound_now || rebounded_before;

    bool const was_active = object.active != 0;
    bool const clean = was_active && object.hit_terrain == 0;
    bool spent = false;
    // Guard-coded objects turn harmless and force a guard, so the block then hinges only on being
    // covered.
    if (guard_coded(object)) {
        object.touched_code = 1;
        object.harmless = 1;
        guard = true;
    } else if (object.return_x) {
        // A returning blade turns back but still carries its power.
        object.power = 0;
        object.harmless = 1;
        object.vx = wrap32(-std::int64_t { object.vx });
    } else if (!rebounding && object.hit_terrain == 0) {
        object.active = 0;
        spent = was_active;
    }

    bool const leaves_break = object.effect_on_touch != 0 && breaks(object);
    // A break piece is left only by an object that was active and had not hit terrain.
    if (leaves_break && clean)
        context.objects().ambient_objects.push_back(
            break_piece(object.break_effect, object.x, object.y, context.tick().random.word()));
    if (object.puff_on_touch != 0)
        spawn_ambient_puff(context, object.x, object.y);
    touch.impact_due = !rebounding && object.puff_on_touch == 0 && clean && !guard_coded(object) && !leaves_break;

    // A block records the power and yields no hit, though impact_due may still bring a spark, a
    // strong one because blocked_power is nonzero.
    if (guard && covered) {
        touch.blocked = true;
        outcome.blocked_power = power;
        return touch;
    }
    touch.hit.tag = 0;
    touch.hit.damage = power;
    // The low word is 2 and the upper 32 bits hold the object's x as unsigned: x = -1 gives
    // 0xFFFFFFFF00000002.
    touch.hit.source = 2 + (std::uint64_t { static_cast<std::uint32_t>(object.x) } << 32);
    // The break effect's landed value when this touch spent the object and touches leave effects;
    // otherwise 1 when rebounding and 0 when not.
    touch.hit.code = spent && object.effect_on_touch != 0 ? object.break_effect.effect_landed : rebounding;
    return touch;
}

// True when the loss killed the player.
bool lose_health(CombatContext& context, std::uint8_t amount, CombatOutcome& outcome)
{
    // Health clamps at zero: health 3 losing 5 ends at 0, and the player dies and loses all shield
    // hits.
    context.run().health = static_cast<std::uint8_t>(context.run().health > amount ? context.run().health - amount : 0);
    if (context.run().health != 0)
        return false;
    context.run().player_dead = 1;
    context.weapons().shield_hits = 0;
    outcome.killed = 1;
    return true;
}

void take_hit(CombatContext& context, ContactHit const& hit, std::uint8_t hurt_kind, CombatOutcome& outcome)
{
    auto damage = hit.damage;
    // Any nonzero damage clears the power-up, and a held power-up turns the damage to zero.
    if (damage != 0) {
        context.tick().damaged_this_tick = 1;
        // The power-up takes the hit.
        if (context.weapons().player_block.powered != 0)
            damage = 0;
        context.weapons().player_block.powered = 0;
    }
    // A fatal loss returns early, so the outcome then carries killed but no hurt fields or hurt
    // sound.
    if (spends_health(hurt_kind) && damage != 0 && lose_health(context, damage, outcome))
        return;
    outcome.hurt = 1;
    outcome.hit_source = hit.source;
    outcome.hit_damage = damage;
    outcome.hit_tag = hit.tag;
    outcome.hit_code = hit.code;
    if (spends_health(hurt_kind) && context.tick().riding == ON_FOOT) {
        if (damage == 0)
            context.run().invulnerable_timer = HURT_INVULNERABILITY_NO_DAMAGE;
        if (damage == 1)
            context.run().invulnerable_timer = HURT_INVULNERABILITY_ONE;
    }
    outcome.sounds.push_back(hit.tag == TAG_FOLLOW_UP ? context.data().tables.event_sounds[SOUND_FOLLOW_UP_HURT]
                                                      : context.tick().sound_event_31);
}

std::uint8_t attack_power(CombatContext const& context, PlayerAttackBox const& attack)
{
    switch (attack.kind) {
    case AttackSource::Object: return context.objects().combat_objects[attack.index].power;
    case AttackSource::Star: return context.weapons().thrown_stars[attack.index].power;
    case AttackSource::Swing: break;
    }
    // A swing that is not under way strikes for 1, and otherwise for its shape's damage.
    return context.weapons().swing.state == SWING_NONE ? 1 : swing_shape(context.weapons().swing.kind).damage;
}

// A weak point takes the attack's power straight off its instance, without the instance's own hit rules.
void damage_weak_point(CombatContext& context, std::size_t slot_index, PlayerAttackBox const& attack,
                       CombatOutcome& outcome)
{
    auto& slot = context.objects().slots[slot_index];
    // A slot that is not fighting, or has no spawn record, is left untouched.
    if (!slot.fighting() || slot_index >= context.objects().spawn_records.size())
        return;
    auto const& record = context.objects().spawn_records[slot_index];
    auto const power = attack_power(context, attack);
    slot.hit_from_set = 0;
    auto const hit_class = context.data().registry.hit_class(record.type, slot, power);
    // Classes 0, 1, 5, 7 and 8 ignore the attack. Classes 3, 4 and 6 take damage. Any other class
    // is stored as the pending hit unchanged.
    switch (hit_class) {
    case 0:
    case 1:
    case 5:
    case 7:
    case 8: return;
    case 3:
    case 4:
    case 6: break;
    default: slot.pending_hit = hit_class; return;
    }
    auto const health = slot.health;
    // Health drops by at most what is left, and damage_taken saturates at 0xFFFF. Health 5 hit for
    // 3 leaves 2 and a hurt; health 3 hit for 3 is a defeat.
    auto const taken = std::min<std::uint16_t>(power, health);
    slot.health = static_cast<std::uint16_t>(health - taken);
    slot.damage_taken = static_cast<std::uint16_t>(std::min<std::uint32_t>(slot.damage_taken + taken, 0xFFFF));
    bool const defeated = health <= power;
    if (!defeated) {
        slot.state = enemies::STATE_HURT;
        slot.pending_hit = enemies::HIT_HURT;
    } else {
        slot.state = enemies::STATE_DEFEATED;
        slot.defeat_running = 1;
        // Class 6 defeats without the defeat effect.
        slot.defeat_effect = hit_class != 6;
        slot.pending_score = bcd_score(record.score_bcd);
        slot.pending_hit = enemies::HIT_DEFEATED;
    }
    // A hit is reported only when health actually fell, carrying whether the swing dealt it and
    // whether it defeated.
    if (taken > 0)
        outcome.hits.push_back({ record.type, static_cast<std::uint8_t>(attack.kind == AttackSource::Swing),
                                 static_cast<std::uint8_t>(defeated) });
}

// The first attack box not yet used, on the layer, that overlaps the box.
std::optional<std::size_t> first_attack_on(std::vector<PlayerAttackBox> const& attacks, std::vector<bool> const& used,
                                           combat::HitBox const& box, std::uint8_t layer)
{
    // The lowest index wins, so friendly objects are used before stars, and stars before the
    // swing.
    for (std::size_t i = 0; i < attacks.size(); ++i)
        if (!used[i] && attacks[i].layer == layer && combat::overlaps(attacks[i].box, box))
            return i;
    return std::nullopt;
}

void drop_ended_stars(Weapons& context)
{
    // Erasing shifts star indices, so this runs only after every index-based attack reference has
    // been used.
    std::erase_if(context.thrown_stars, [](ThrownStar const& star) { return star.age == STAR_GONE; });
}

bool breakable(CombatObject const& object)
{
    // Only objects with active equal to 1 can break. Guard code 1 also needs hostile to be exactly
    // 1 and either a break effect or no earlier touch; other objects need any nonzero hostile and
    // a break effect.
    if (object.active != 1)
        return false;
    if (object.guard_code == 1)
        return object.hostile == 1 && (breaks(object) || object.touched_code == 0);
    return object.hostile != 0 && breaks(object);
}

void break_object(CombatContext& context, CombatObject& object, CombatOutcome& outcome)
{
    auto const& effect = object.break_effect;
    switch (effect.effect_kind) {
    case combat::BreakKind::Debris:
        // Debris leaves a piece only when its landed value is nonzero or its style is 1.
        if (effect.effect_landed != 0 || effect.style == 1)
            context.objects().ambient_objects.push_back(
                break_piece(effect, object.x, object.y, context.tick().random.word()));
        if (effect.effect_sound_flag == 1)
            outcome.sounds.push_back(effect.effect_sound);
        break;
    case combat::BreakKind::Explosion:
        explode(context, object.x, object.y, effect.effect_explosion, object.layer, outcome);
        break;
    case combat::BreakKind::None: break;
    }
}

// A shield or invincibility takes the hit: a moment of protection and the shield's sound.
bool absorb_hit(CombatContext& context, CombatOutcome& outcome)
{
    // Shield hits are spent one per absorbed hit first; invincibility absorbs without being used
    // up.
    if (context.weapons().shield_hits > 0)
        context.weapons().shield_hits -= 1;
    else if (context.run().invincible == 0)
        return false;
    context.run().invulnerable_timer = ABSORBED_INVULNERABILITY;
    outcome.sounds.push_back(context.data().tables.event_sounds[SOUND_SHIELD]);
    return true;
}

} // namespace

CombatOutcome resolve_player_hits(CombatContext& context, std::int32_t player_x, std::int32_t player_y,
                                  bool facing_left, std::int32_t camera_x, std::int32_t camera_y,
                                  ContactHit const& forced_hit)
{
    CombatOutcome outcome;
    // A paused combat leaves every hand-over in place for a later call.
    if (context.tick().combat_paused != 0)
        return outcome;

    // The hand-over the combat step left.
    outcome.player_event = std::exchange(context.hand_overs().pending_player_event, std::nullopt);
    auto contact = context.hand_overs().contact_hit;
    context.hand_overs().contact_hit.tag = NO_HIT;
    context.hand_overs().contact_hit.weapon_flags = 0;
    context.hand_overs().contact_hit.hurt_kind = 0;
    // The contact's own hurt kind wins over the tick's, and both sources are cleared.
    auto const hurt_kind = contact.hurt_kind != 0 ? contact.hurt_kind : context.tick().hurt_kind;
    context.tick().hurt_kind = 0;
    outcome.weapon_flags = contact.weapon_flags;
    outcome.player_effect = hurt_kind;

    // Vulnerability uses the timer as it was before counting down, so a timer of 1 still protects
    // on the tick it reaches 0.
    auto const timer = context.run().invulnerable_timer;
    if (timer != 0)
        context.run().invulnerable_timer = static_cast<std::uint16_t>(timer - 1);

    auto const hazard = std::exchange(context.tick().hazard_damage, std::uint8_t { 0 });
    // Hazard damage and a touch kind only stand in when the step left no real contact, and the
    // hazard is consumed either way.
    if (!is_hit(contact)) {
        if (hazard != 0)
            contact = { 0, hazard, 0 };
        else if (hurt_kind == HURT_KIND_TOUCH)
            contact = { 0, 1, 0 };
    }
    // The previous contact is taken and cleared on every call, even when a newer source wins.
    auto const previous = context.hand_overs().contact_hit_prev;
    context.hand_overs().contact_hit_prev.tag = NO_HIT;

    context.tick().vulnerable = timer == 0 && context.run().player_dead == 0;
    std::optional<ContactHit> hit;
    std::optional<ObjectTouch> touch;
    if (context.tick().vulnerable != 0) {
        if (is_hit(contact)) {
            hit = contact;
        } else if (is_hit(forced_hit)) {
            hit = forced_hit;
        } else if (context.weapons().player_block.projectile_immune == 0) {
            if (auto const index = touching_object(context.objects())) {
                touch = touch_player(context, *index, player_x, player_y, facing_left, outcome);
                if (!touch->ignored && !touch->blocked)
                    hit = touch->hit;
            } else if (is_hit(previous)) {
                hit = previous;
            }
        }
    }

    // Absorbing happens only when there is a hit; impacts and drain below still run for an
    // absorbed hit.
    bool const absorbed = hit && absorb_hit(context, outcome);

    if (touch && touch->impact_due) {
        auto const& object = context.objects().combat_objects[touch->index];
        // An impact explosion is placed on the player's layer, not the object's.
        if (object.impact_kind == combat::ImpactKind::Explosion) {
            explode(context, object.x, object.y, object.impact_explosion, context.weapons().player_block.player_layer,
                    outcome);
        } else {
            spawn_player_hit_spark(context, object.x, object.y, outcome.blocked_power != 0, camera_x, camera_y,
                                   outcome);
            // The enemy step learns whose object hit the player.
            if (context.weapons().shield_hits == 0 && !touch->blocked)
                context.hand_overs().tick_handoff = context.hand_overs().tick_handoff_next;
        }
    }

    // The drain is applied apart from any hit, even during invulnerability.
    if (hurt_kind == HURT_KIND_DRAIN && context.run().player_dead == 0 && context.run().invincible == 0)
        lose_health(context, 1, outcome);

    if (hit && !absorbed)
        take_hit(context, *hit, hurt_kind, outcome);

    // Clears out objects the touch deactivated before the outcome returns.
    context.objects().retain_live_combat_objects(false);
    return outcome;
}

std::vector<PlayerAttackBox> player_attack_boxes(CombatContext const& context)
{
    std::vector<PlayerAttackBox> attacks;
    for (std::size_t i = 0; i < context.objects().combat_objects.size(); ++i) {
        auto const& object = context.objects().combat_objects[i];
        // Only friendly, active objects attack. A missing mapping box becomes a default HitBox
        // instead of being skipped.
        if (object.hostile != 0 || object.active == 0)
            continue;
        auto const box = placed_mapping_box(context.data().mappings, object.mapping, object.x, object.y,
                                            object.drawn_mirrored(), (object.attr & ATTR_VFLIP) != 0);
        attacks.push_back({ AttackSource::Object, i, box.value_or(combat::HitBox {}), object.layer });
    }
    for (std::size_t i = 0; i < context.weapons().thrown_stars.size(); ++i) {
        auto const& star = context.weapons().thrown_stars[i];
        // Stored flip bits decide mirroring when present; otherwise the star's facing does, and it
        // is never flipped vertically.
        bool const mirrored = star.has_flip_bits != 0 ? (star.flip_bits & ATTR_HFLIP) != 0 : star.facing_left != 0;
        bool const vflip = star.has_flip_bits != 0 && (star.flip_bits & ATTR_VFLIP) != 0;
        // Star positions keep a 16-bit fraction, so shifting by 16 gives whole pixels.
        auto const box
            = placed_mapping_box(context.data().mappings, star.mapping, star.x >> 16, star.y >> 16, mirrored, vflip);
        attacks.push_back({ AttackSource::Star, i, box.value_or(combat::HitBox {}), star.layer });
    }
    if (context.weapons().swing_box_valid == 1)
        attacks.push_back(
            { AttackSource::Swing, 0, context.weapons().swing_box, context.weapons().player_block.player_layer });
    return attacks;
}

void strike_target_boxes(CombatContext& context, std::int32_t camera_x, std::int32_t camera_y, CombatOutcome& outcome)
{
    auto const attacks = player_attack_boxes(context);
    std::vector<bool> used(attacks.size(), false);
    for (std::size_t t = 0; t < context.hand_overs().aux_list.size(); ++t) {
        auto const target = context.hand_overs().aux_list[t];
        // Each target takes at most one attack, and an attack marked used cannot strike a later
        // target.
        auto const found = first_attack_on(attacks, used, target.box, target.layer);
        if (!found)
            continue;
        auto const& attack = attacks[*found];
        // A guard stops the attack with a strong spark at the guard box's centre.
        if (target.kind == enemies::TargetKind::Guard) {
            end_player_attack(context, attack.kind, attack.index, outcome);
            spawn_player_hit_spark(context, target.box.x, target.box.y, true, camera_x, camera_y, outcome);
            used[*found] = true;
            continue;
        }
        // A weak point counts only where the attack misses the instance's own box.
        if (target.slot >= context.objects().slots.size())
            continue;
        // When the attack also overlaps the slot's own box, it is left for the normal hit and
        // stays unused for later targets.
        if (combat::overlaps(attack.box, slot_hit_box(context.data().mappings, context.objects().slots[target.slot])))
            continue;
        damage_weak_point(context, target.slot, attack, outcome);
        end_player_attack(context, attack.kind, attack.index, outcome);
        used[*found] = true;
    }
    drop_ended_stars(context.weapons());
}

void strike_hostile_objects(CombatContext& context, CombatOutcome& outcome)
{
    auto const attacks = player_attack_boxes(context);
    std::vector<bool> used(attacks.size(), false);
    // The count is fixed before the loop; breaking only adds ambient objects, so the list of
    // combat objects keeps its size.
    auto const count = context.objects().combat_objects.size();
    for (std::size_t i = 0; i < count; ++i) {
        auto& object = context.objects().combat_objects[i];
        if (!breakable(object))
            continue;
        auto const box = hostile_box(context.data(), object);
        if (!box)
            continue;
        auto const found = first_attack_on(attacks, used, *box, object.layer);
        if (!found)
            continue;
        used[*found] = true;
        // Guard-coded objects become harmless and touched; others are deactivated. In both cases
        // they stop touching the player.
        if (guard_coded(object)) {
            object.touched_code = 1;
            object.harmless = 1;
        } else {
            object.active = 0;
        }
        object.touching_player = 0;
        end_player_attack(context, attacks[*found].kind, attacks[*found].index, outcome);
        break_object(context, context.objects().combat_objects[i], outcome);
    }
    drop_ended_stars(context.weapons());
}

void end_player_attack(CombatContext& context, AttackSource kind, std::uint64_t index, CombatOutcome& outcome)
{
    auto const star_hit = context.data().tables.event_sounds[SOUND_STAR_HIT];
    switch (kind) {
    case AttackSource::Swing: {
        auto& swing = context.weapons().swing;
        // Without a swing under way there is nothing to end and no sound.
        if (swing.state == SWING_NONE)
            return;
        outcome.sounds.push_back(context.data().tables.event_sounds[swing_shape(swing.kind).hit_sound]);
        // Kicks set bit 0 of the outcome's weapon flags.
        if (is_kick(swing.kind))
            outcome.weapon_flags |= 1;
        // Clearing the box keeps the swing out of later attack lists this tick.
        context.weapons().swing_box_valid = 0;
        // The heaviest swing cuts through.
        if (swing.kind != SwingKind::RunningSlash)
            swing.state = SWING_NONE;
        return;
    }
    case AttackSource::Star:
        if (index >= context.weapons().thrown_stars.size())
            return;
        // Marked gone here and erased later by drop_ended_stars, so indices stay valid meanwhile.
        context.weapons().thrown_stars[index].age = STAR_GONE;
        outcome.sounds.push_back(star_hit);
        return;
    case AttackSource::Object:
        if (index >= context.objects().combat_objects.size())
            return;
        context.objects().combat_objects[index].active = 0;
        outcome.sounds.push_back(star_hit);
        return;
    }
}

// Unlike end_player_attack, this queues no sound: it returns whether an object or star was found,
// along with the strike sound. A swing, or an index out of range, gives false and no sound.
std::pair<bool, std::optional<std::uint8_t>> deactivate_combat_target(CombatContext& context, AttackSource kind,
                                                                      std::uint64_t index)
{
    auto const star_hit = stage_strike_sound(context);
    if (kind == AttackSource::Object && index < context.objects().combat_objects.size()) {
        context.objects().combat_objects[index].active = 0;
        return { true, star_hit };
    }
    if (kind == AttackSource::Star && index < context.weapons().thrown_stars.size()) {
        context.weapons().thrown_stars[index].age = STAR_GONE;
        return { true, star_hit };
    }
    return { false, std::nullopt };
}

std::uint8_t stage_strike_sound(CombatContext const& context)
{
    return context.data().tables.event_sounds[SOUND_STAR_HIT];
}

// Return values are ignored, and cleanup of dead objects and spent stars follows the whole batch.
void end_stage_strikes(CombatContext& context, std::span<AttackRef const> struck)
{
    for (AttackRef const& attack : struck)
        deactivate_combat_target(context, attack.kind, attack.index);
    context.objects().retain_live_combat_objects(false);
    drop_ended_stars(context.weapons());
}

void spawn_player_hit_spark(CombatContext& context, std::int32_t x, std::int32_t y, bool strong, std::int32_t camera_x,
                            std::int32_t camera_y, CombatOutcome& outcome)
{
    auto const& tables = context.data().tables;
    // A strong hit, or any shield hit held, makes a shield spark. Otherwise the spark is a defeat
    // spark.
    bool const shield = strong || context.weapons().shield_hits != 0;
    if (shield) {
        auto const dx = std::int64_t { x } - camera_x;
        auto const dy = std::int64_t { y } - camera_y;
        // The deflect sound plays only within 0 to 351 pixels right of and below the camera: x at
        // camera_x + 400 stays silent.
        if (dx >= 0 && dx < SPARK_HEARING && dy >= 0 && dy < SPARK_HEARING)
            outcome.sounds.push_back(tables.deflect_sound);
    }
    auto const& mappings = shield ? tables.shield_spark_frames : tables.defeat_spark_frames;
    // With no frames for the kind, the spark is skipped, but the sound has already been queued.
    if (mappings.empty())
        return;
    AmbientObject spark;
    spark.kind = shield ? AmbientKind::ShieldSpark : AmbientKind::DefeatSpark;
    spark.x = x;
    spark.y = y;
    spark.mapping = mappings.front();
    auto const layer = context.weapons().player_block.player_layer;
    // Layer 1 sets the priority bit and layer 0 leaves it clear.
    spark.attr = static_cast<std::uint16_t>(ATTR_PRIORITY * layer);
    spark.layer = layer;
    context.objects().ambient_objects.push_back(spark);
}

void spawn_ambient_puff(CombatContext& context, std::int32_t x, std::int32_t y)
{
    // With no sparkle frames no puff is made; otherwise it rises at a fixed speed and flickers.
    if (context.data().tables.sparkle_frames.empty())
        return;
    AmbientObject puff;
    puff.x = x;
    puff.y = y;
    puff.vy = -0x10000;
    puff.mapping = context.data().tables.sparkle_frames.front();
    puff.flicker = 1;
    context.objects().ambient_objects.push_back(puff);
}

} // namespace quillon::section_combat
