// The play half of the tick on foot: the player with his links to combat,
// the hits that reach him, the enemies, his weapons and the ambient effects,
// and the stage objects. The enemy step always runs before the weapon step,
// so it defers its hits and the weapons and effects step once per tick.

#include "game/game.h"
#include "game/internal.h"

#include "input/input.h"
#include "section_combat/ambient.h"
#include "section_combat/hits.h"
#include "section_combat/player_link.h"
#include "section_combat/step.h"
#include "section_combat/weapons.h"

#include <algorithm>

namespace quillon::game {

using input::Button;
using input::button_bit;
using player_animation::Anim;

namespace {

constexpr std::uint16_t CONTACT_DAMAGE = 1;
constexpr std::uint16_t THROW_MOMENT = 0x980;
constexpr std::uint16_t NINJUTSU_PROTECTION = 65;
constexpr std::uint8_t EVENT_JUMP = 1;

// The hit the combat settled, as the player's tick reads it. The source word
// keeps its kind in the low byte and the striker's x in the high half.
player::PlayerContact player_contact(section_combat::CombatOutcome const& outcome)
{
    player::PlayerContact contact;
    contact.side = outcome.hit_tag;
    if (outcome.hit_tag == section_combat::NO_HIT)
        return contact;
    contact.source_kind = static_cast<std::uint8_t>(outcome.hit_source & 0xFF);
    contact.source_flag = static_cast<std::uint8_t>(outcome.hit_code != 0);
    contact.source_x = static_cast<std::int32_t>(static_cast<std::uint32_t>(outcome.hit_source >> 32));
    contact.strength = outcome.hit_damage;
    return contact;
}

} // namespace

bool Game::fell_out_of_view() const
{
    auto const [px, py] = m_player.pixel_position();
    return py - m_player.camera_y >= 368 && std::abs(m_player.camera_x + 160 - px) < 256;
}

void Game::take_outcome(section_combat::CombatOutcome const& outcome)
{
    count_hits(outcome.hits);
    request_sounds(outcome.sounds);
    signals(outcome.signals);
}

void Game::start_death(std::uint8_t kind, std::uint16_t timer)
{
    if (!m_death.active) {
        m_session.run.round_died = true;
        ++m_session.run.stats.deaths;
    }
    if (m_session.run.fight.fight_state != profile::FightTracker::IDLE)
        m_session.run.fight.hurt = true;
    m_death = DeathState { true, kind, timer };
}

// The player's snapshot the combat reads this tick.
void Game::publish_player_to_combat(bool down_held)
{
    auto& block = m_combat.weapons().player_block;
    block.down_held = down_held;
    block.vertical_speed = m_player.vy;
    block.airborne = m_player.on_ground == 0;
    m_combat.tick().player_frame = m_player.animation.frame;
    m_combat.weapons().player_anim = static_cast<std::uint64_t>(m_player.animation.anim);
}

void Game::enemy_step(bool down_held)
{
    m_scene.camera_limits = camera_limits();
    auto const [least, greatest] = camera_limits();
    m_combat.tick().view_min_x = std::max<std::int32_t>(0, least);
    m_combat.tick().view_max_x = static_cast<std::int32_t>(
        std::min<std::int64_t>(m_scene.assets.data.width_px(), std::int64_t { greatest } + 320));
    publish_player_to_combat(down_held);
    // A mid-boss waits for this: the pan has stopped on the part's arena.
    m_combat.tick().enemy_tick_word = static_cast<std::uint16_t>((m_combat.tick().enemy_tick_word & 0xFF00)
                                                                 | (m_camera.pan.state == PAN_ARRIVED ? 1 : 0));
    m_presentation.mirror.on = false;
    m_presentation.mirror.aux = false;
    auto const [px, py] = m_player.pixel_position();
    auto outcome = section_combat::enemy_update_tick(m_combat, px, py, m_player.facing_left != 0, m_player.camera_x,
                                                     m_player.camera_y, m_scene.assets, true);
    // A mid-boss fight starting on a riding stage stops the mount's run.
    if (m_special.kind != riding::KIND_NONE && std::ranges::any_of(outcome.signals, [](auto const& s) {
            return std::holds_alternative<game_types::signal::FightStart>(s);
        }))
        m_special.auto_run = 0;
    take_outcome(outcome);
}

void Game::weapon_step()
{
    if (m_session.game_over)
        return;
    auto const [px, py] = m_player.pixel_position();
    section_combat::CombatOutcome outcome;
    section_combat::update_player_weapons(m_combat, px, py, m_player.facing_left != 0, m_player.camera_x,
                                          m_player.camera_y, m_scene.assets, outcome);
    section_combat::run_ambient_update(m_combat, px, py, m_player.facing_left != 0, m_player.camera_x,
                                       m_player.camera_y, m_scene.assets, outcome);
    take_outcome(outcome);
}

// Where the player met water: a splash spot on the 16-pixel row of the event.
// Entering (2) and leaving (3) the water show the first two spots, a push
// against a water wall (0 left, 1 right) the last two.
void Game::splash_terrain_events()
{
    for (player::TerrainEvent const& event : m_player.terrain_events) {
        if (event.kind == 255)
            break;
        combat::AmbientObject splash;
        splash.kind = combat::AmbientKind::SplashSpot;
        splash.x = event.x;
        splash.y = event.y & ~15;
        splash.timer = m_combat.data().tables.drip.splash_life;
        splash.step = event.kind == 2 ? 0 : event.kind == 3 ? 1 : static_cast<std::uint8_t>(event.kind | 2);
        m_combat.objects().ambient_objects.push_back(splash);
    }
    m_player.terrain_events.clear();
}

void Game::fall_to_death()
{
    m_combat.run().health = 0;
    m_combat.run().player_dead = 1;
    m_combat.weapons().shield_hits = 0;
    m_player.animation.anim = Anim { 43 };
    m_player.vx = m_player.vy = 0;
    start_death(43, 0);
}

section_combat::CombatOutcome Game::hits_on_player(std::int32_t px, std::int32_t py)
{
    section_combat::ContactHit forced;
    if (m_player.code5_contact)
        forced = section_combat::ContactHit { 0, CONTACT_DAMAGE, 0 };
    auto const hits = section_combat::resolve_player_hits(m_combat, px, py, m_player.facing_left != 0,
                                                          m_player.camera_x, m_player.camera_y, forced);
    take_outcome(hits);
    if (hits.hurt || hits.killed) {
        if (m_session.run.fight.fight_state != profile::FightTracker::IDLE)
            m_session.run.fight.hurt = true;
        m_session.round.damaged = true;
    }
    if (hits.killed) {
        m_player.animation.anim = Anim { 41 };
        m_player.vx = m_player.vy = 0;
        start_death(41, 0);
    }
    return hits;
}

// The splashes, the jump's puff and the throw the player's tick started.
void Game::player_effects()
{
    splash_terrain_events();
    // The squat that starts a jump kicks up a puff, unless the door sequence holds the player.
    if (m_player.squat_started && !(m_door_sequence.variant != DOOR_NONE && m_door_sequence.step == 0)) {
        event_sound(EVENT_JUMP);
        auto const [x, y] = m_player.pixel_position();
        section_combat::spawn_ambient_puff(m_combat, x, y - 16);
    }

    if (m_player.animation.anim == Anim { 24 } && m_player.animation.anim_pos == THROW_MOMENT)
        section_combat::request_player_throw(m_combat);
}

void Game::on_foot(std::uint16_t held, std::uint16_t pressed, bool casting)
{
    bool const down = held & button_bit(Button::Down);
    m_camera.autoscroll.step();

    if (!m_death.active && fell_out_of_view())
        fall_to_death();

    publish_player_to_combat(down);
    auto [px, py] = m_player.pixel_position();

    auto const hits = hits_on_player(px, py);

    m_presentation.mirror.apply(held, pressed);
    m_combat.tick().player_input = held;
    std::uint8_t const sequence
        = m_door_sequence.variant == DOOR_NONE ? 0 : (m_door_sequence.step == 0 ? 6 : 2 * m_door_sequence.variant + 3);
    // The lock reaches the player with or without a hit: a handler's lock walks him on while nothing touches him.
    player::PlayerContact contact = player_contact(hits);
    contact.forced_control = camera_lock(sequence, hits.player_effect);

    m_combat.weapons().queued_hit = static_cast<std::uint32_t>(
        section_combat::nearest_target_distance(m_combat, px, py, m_player.facing_left != 0));
    section_combat::ContextCombatLink link(m_combat);
    player::PlayerLinks links;
    links.start_x = px;
    links.start_y = py;
    links.combat = &link;
    std::vector<player::TerrainDevice> const devices = m_objects.terrain_devices();
    player::TerrainQuery query { &m_scene.assets, false, devices, m_combat.weapons().player_block.player_layer };
    std::uint32_t const shurikens_before = m_combat.run().shurikens;
    m_player.tick_with(*m_loaded.player_assets->tables, held, pressed, query, contact, links);
    m_combat.weapons().queued_hit.reset();
    // A hurt protects the player for as long as his knock-back asks, held while it throws him.
    if (hits.hurt)
        m_combat.run().invulnerable_timer = m_player.hurt_value;
    if (m_player.hurt_flag && m_combat.run().invulnerable_timer < UINT16_MAX)
        ++m_combat.run().invulnerable_timer;
    if (links.ninjutsu_started)
        start_ninjutsu(*links.ninjutsu_started);
    if (links.game_flags[0] && m_combat.run().shurikens < shurikens_before)
        m_session.round.threw = true;

    if (m_player.animation.anim == Anim { 46 } && !m_death.active)
        start_death(46, m_player.animation.anim_pos);
    sound_cues(pressed);
    request_sounds(m_combat.weapons().weapon_sounds);
    m_combat.weapons().weapon_sounds.clear();

    player_effects();

    camera_follow();
    if (m_camera.pan.state == PAN_NONE && ((live_part().view_flags & VIEW_CAMERA_PAN) || live_rule().confine_player))
        keep_player_in_view();

    // The tick that ends a ninjutsu moves only the player; he stays protected.
    if (casting) {
        m_combat.run().invulnerable_timer = NINJUTSU_PROTECTION;
        publish_camera();
        return;
    }
    std::uint32_t contact_bits = query.touched;
    if (!m_death.active) {
        std::uint8_t const part_before = m_stage.part;
        // A walk into a part with devices of its own leaves the old part's contacts behind.
        if (!check_exit() && m_stage.part != part_before)
            contact_bits = 0;
        camera_clamp(hits.player_effect);
    }
    enemy_step(down);
    // The stage objects meet the attacks of this tick, so the weapons step first.
    weapon_step();
    stage_signals(contact_bits);
    publish_camera();
}

void Game::riding(std::uint16_t held, std::uint16_t pressed)
{
    bool const down = held & button_bit(Button::Down);
    section_combat::ContextCombatLink link(m_combat);
    if (m_death.active) {
        riding::RideOutcome const outcome = m_special.tick_dying(held, pressed, player::Rider(m_player), link);
        signals(outcome.signals);
        request_sounds(outcome.sounds);
        sound_cues(pressed);
        enemy_step(false);
        weapon_step();
        stage_signals(0);
        follow_player_effects();
        publish_camera();
        return;
    }

    auto const [px, py] = m_player.pixel_position();
    m_combat.weapons().queued_hit = static_cast<std::uint32_t>(
        section_combat::nearest_target_distance(m_combat, px, py, m_player.facing_left != 0));
    std::uint16_t const shurikens_before = m_combat.run().shurikens;
    auto const thrown_before = m_combat.hand_overs().attack_count;
    riding::RideOutcome const outcome = m_special.tick(held, pressed, player::Rider(m_player), link);
    if (outcome.cast != riding::NO_CAST)
        start_ninjutsu(outcome.cast);
    signals(outcome.signals);
    if (outcome.hit) {
        m_session.round.damaged = true;
        if (m_session.run.fight.fight_state != profile::FightTracker::IDLE)
            m_session.run.fight.hurt = true;
    } else if (m_combat.run().shurikens < shurikens_before || m_combat.hand_overs().attack_count > thrown_before) {
        m_session.round.threw = true;
    }
    request_sounds(outcome.sounds);
    if (outcome.died) {
        // Thrown from the mount: 54 off the horse, 62 off the board.
        std::uint8_t const kind = static_cast<std::uint8_t>(54 + 8 * m_special.surf);
        m_player.animation.anim = Anim { kind };
        m_player.vx = m_player.vy = 0;
        start_death(kind, 0);
        m_player.animation.frame = player_animation::tick(*m_loaded.player_assets->tables, m_player.animation,
                                                          player_animation::AnimInput {});
        sound_cues(pressed);
    }
    m_combat.weapons().queued_hit.reset();
    enemy_step(down);
    weapon_step();
    stage_signals(0);
    follow_player_effects();
    publish_camera();
}

} // namespace quillon::game
