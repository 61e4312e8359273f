// Changing the live part: doors, respawns and the section cache.

#include "bosses/content.h"
#include "game/game.h"
#include "game/internal.h"

#include "stage/scroll.h"

#include <algorithm>

namespace quillon::game {

// Moves the player's power, shield, ninjutsu, view width, tick counters and run totals (score,
// time, shurikens, health and lives) into a fresh context. Everything else in `into` keeps what it
// was loaded with. The invulnerability timer is left to replace_combat.
void carry_combat_values(section_combat::CombatContext const& from, section_combat::CombatContext& into)
{
    into.weapons().player_block.powered = from.weapons().player_block.powered;
    into.weapons().shield_hits = from.weapons().shield_hits;
    into.weapons().ninjutsu_stock = from.weapons().ninjutsu_stock;
    into.weapons().ninjutsu_byte = from.weapons().ninjutsu_byte;
    into.weapons().ninjutsu_bytes = from.weapons().ninjutsu_bytes;
    into.tick().view_width = from.tick().view_width;
    into.tick().tick_count = from.tick().tick_count;
    into.tick().player_frame = from.tick().player_frame;
    into.run().score = from.run().score;
    into.run().displayed_score = from.run().displayed_score;
    into.run().seconds = from.run().seconds;
    into.run().shurikens = from.run().shurikens;
    into.run().health = from.run().health;
    into.run().max_health = from.run().max_health;
    into.run().lives = from.run().lives;
}

void drop_removed(std::vector<combat::CombatObject>& objects)
{
    std::erase_if(objects, [](combat::CombatObject const& object) { return object.active == 0; });
}

// An enemy slot stays only if its spawn index names an existing record of type 0x40; an index past
// the records is dropped too.
void practice_filter(std::vector<enemies::EnemySlot>& slots, std::vector<combat::SpawnRecord> const& records)
{
    std::erase_if(slots, [&](enemies::EnemySlot const& slot) {
        return slot.spawn_index >= records.size() || records[slot.spawn_index].type != 0x40;
    });
}

// Prefers the cached assets and combat for the part and takes them out of the cache, so a second
// take of the same part reloads from the ROM. A reload that fails stops the game.
Game::Section Game::take_section(std::size_t part)
{
    StageId const id { m_stage.round, m_stage.substage, static_cast<std::uint8_t>(part) };
    // Copies the cached value, then empties its slot.
    auto take = [](auto& slot) {
        auto value = *slot;
        slot.reset();
        return value;
    };
    Section section;
    if (m_loaded.section_assets[part]) {
        section.assets = take(m_loaded.section_assets[part]);
    } else {
        auto loaded = assets::StageAssets::load(rom_bytes(), id);
        if (!loaded)
            stop("previously validated section");
        section.assets = std::move(*loaded);
    }
    if (m_loaded.section_combat[part]) {
        section.combat = take(m_loaded.section_combat[part]);
    } else {
        auto loaded = section_combat::load_section_combat(rom_bytes(), id, bosses::handler_registrations());
        if (!loaded)
            stop("previously validated section combat");
        section.combat = std::move(*loaded);
    }
    // An attempt without enemies never meets them, not even on the tick it walks into the part.
    if (m_session.practice_run && m_session.practice_run->kind == modes::PracticeKind::Explore)
        practice_filter(section.combat.objects().slots, section.combat.objects().spawn_records);
    return section;
}

// The values are carried before the move, while m_combat still holds the old context; the view
// lock is released with every replacement.
void Game::replace_combat(section_combat::CombatContext fresh, bool keep_protection)
{
    carry_combat_values(m_combat, fresh);
    fresh.run().invulnerable_timer = keep_protection ? m_combat.run().invulnerable_timer : 0;
    m_combat = std::move(fresh);
    m_camera.view_locked = false;
}

// A player placed at the live part's start, with its camera, autoscroll and
// floor test.
void Game::place_player(player::Player fresh)
{
    stage::PartRecord const& part = live_part();
    m_player = std::move(fresh);
    m_player.camera_x = part.camera_start.x;
    m_player.camera_y = part.camera_start.y;
    // The autoscroll is built from the part's word 13 at the camera start, and the floor is tested
    // one pixel below the player's start.
    m_camera.autoscroll = make_autoscroll(part.words[13], m_player.camera_x, m_player.camera_y);
    m_player.on_ground = m_scene.assets.floor_above(part.player_start.x, part.player_start.y + 1);
}

// The live part's objects built afresh.
void Game::load_part_objects()
{
    auto loaded = stage_objects::load_section_objects(rom_bytes(), m_stage);
    if (!loaded)
        stop("previously validated section objects");
    m_objects = std::move(*loaded);
}

// Clears everything tied to the part just left: the fight tracker, the ninjutsu effect, camera
// pan, death, hold ticks and the death fade.
void Game::reset_part_state()
{
    m_session.run.fight = profile::FightTracker {};
    m_session.run.fight_evaluated = false;
    m_ninjutsu_fx.reset();
    m_camera.pan = CameraPan {};
    m_death = DeathState {};
    m_hold_ticks = 0;
    m_presentation.death_fade = Fade {};
}

// The part's own records: its door sequence, riding state and marker.
void Game::renew_part_records()
{
    stage::PartRecord const& part = live_part();
    auto door = stage_start_words(rom_bytes(), m_stage, part.mode_flags);
    if (!door)
        stop("validated door script");
    m_door_sequence = *door;
    // The riding state is built from the player, so place_player must run before this, as it does
    // in enter_door and restart_section.
    auto riding = riding::load_special_mode(rom_bytes(), m_stage, part, player::Rider(m_player));
    if (!riding)
        stop("previously validated section");
    m_special = std::move(*riding);
    m_loaded.markers.clear();
    refresh_part();
}

// The vertical scroll starts afresh at the camera, which the scene takes, and
// the picture fades in.
void Game::settle_camera()
{
    // scroll_y is 16.16 fixed point: a camera_y of 200 becomes 13107200.
    m_camera.scroll_y = std::int64_t { m_player.camera_y } * 65536;
    m_camera.last_y = m_player.camera_y;
    publish_camera();
    m_presentation.fade_in = Fade::fade_in();
}

// Clears the door request even when no door is pending. The part number is set before live_part
// and load_part_objects read the stage. Only high_jump carries over to the new player. Music
// restarts only when the part's music differs from the one playing.
void Game::enter_door()
{
    m_requests &= ~REQUEST_DOOR;
    if (!m_pending_door)
        return;
    std::size_t const target = *m_pending_door;
    m_pending_door.reset();
    Section section = take_section(target);
    replace_combat(std::move(section.combat), false);
    m_stage.part = static_cast<std::uint8_t>(target);

    m_scene.assets = std::move(section.assets);
    load_part_objects();
    m_scene.scroll.event_ticks.reset();
    m_scene.scroll.scroll_x_offset = 0;
    m_scene.backdrop = 0;

    stage::PartRecord const& part = live_part();
    auto fresh = player::Player::make(part.player_start.x, part.player_start.y);
    fresh.high_jump = m_player.high_jump;
    place_player(std::move(fresh));
    reset_part_state();
    m_presentation.door_fade = Fade {};
    renew_part_records();
    // The camera follows the player first, so settle_camera resets the scroll at the followed
    // position.
    camera_follow();
    settle_camera();
    if (auto music = stage::section_music(rom_bytes(), m_stage); music && *music != m_sound.current_music)
        play_music(*music);
}

// Returns true, with nothing reloaded, when no lives are left. Otherwise it spends a life and
// rebuilds the part. A pending door is dropped, so a death cancels it. Unlike at a door, high_jump
// is not carried over, and the shurikens are reset to the starting count.
bool Game::restart_section()
{
    m_requests &= ~REQUEST_DIED;
    if (m_combat.run().lives == 0) {
        m_session.game_over = true;
        return true;
    }
    --m_combat.run().lives;
    m_requests &= ~(REQUEST_DIED | REQUEST_DOOR);
    m_pending_door.reset();

    auto fresh_combat = section_combat::load_section_combat(rom_bytes(), m_stage, bosses::handler_registrations());
    if (!fresh_combat)
        stop("previously validated section combat");
    // The part's handlers never change: sharing them keeps a respawned game equal to its replay.
    fresh_combat->data().registry = m_combat.data().registry;
    replace_combat(std::move(*fresh_combat), false);
    // Runs after the replacement, so it acts on the context that already holds the carried values.
    section_combat::reset_section_combat(m_combat);

    // Block edits made on the part, such as an opened door, are undone before the part is rebuilt.
    m_scene.assets.data.undo_edits();
    // This one part (round 7, substage 3, part 0) has its assets loaded afresh instead of only
    // undoing edits.
    if (m_stage.round == 7 && m_stage.substage == 3 && m_stage.part == 0) {
        auto arena = assets::StageAssets::load(rom_bytes(), m_stage);
        if (!arena)
            stop("previously validated final arena");
        m_scene.assets = std::move(*arena);
    }
    scene::reset_scene_effects(m_scene);
    load_part_objects();
    m_combat.run().shurikens = starting_shurikens(m_session.options, rom_bytes());

    stage::PartRecord const& part = live_part();
    place_player(player::Player::make(part.player_start.x, part.player_start.y));
    reset_part_state();
    renew_part_records();
    // The camera starts where the part says, without following the player.
    settle_camera();
    // The part's music starts again, even when it already plays.
    if (auto music = stage::section_music(rom_bytes(), m_stage))
        play_music(*music);
    return false;
}

} // namespace quillon::game
