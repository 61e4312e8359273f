// Building a Game: every part of the substage, its checks, and the run's
// starting values; the stage advance and the continue build on it.

#include "bosses/content.h"
#include "game/game.h"
#include "game/internal.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "stage/art.h"
#include "stage/data.h"
#include "sound_ids/sound_ids.h"
#include "stage/scroll.h"

#include <algorithm>
#include <fmt/format.h>

namespace quillon::game {

Game::Game(Game const&) = default;
Game::Game(Game&&) noexcept = default;
Game& Game::operator=(Game const&) = default;
Game& Game::operator=(Game&&) noexcept = default;
Game::~Game() = default;

// When w7 bit 11 is clear, the result is a default DoorSequence whose variant is DOOR_NONE.
// Otherwise the anchor's x and y are read as signed words, and part 3 reads its own anchor pair.
Result<DoorSequence> stage_start_words(rom::RomBytes rom, StageId stage, std::uint16_t mode_flags)
{
    if (!(mode_flags & MODE_DOOR_AT_START))
        return DoorSequence {};
    std::uint64_t const at = stage.part == 3 ? START_DOOR_ANCHOR_3 : START_DOOR_ANCHOR;
    DoorSequence door;
    door.x = TRY(rom::read_signed_word(rom, at));
    door.y = TRY(rom::read_signed_word(rom, at + 2));
    door.variant = DOOR_AT_START;
    return door;
}

Result<std::optional<PartMarker>> read_part_marker(rom::RomBytes rom, StageId stage, bool skip)
{
    if (skip)
        return std::optional<PartMarker> {};
    std::uint64_t const base = TRY(rom_regions::read_pointer(rom, MARKER_BASE_POINTER));
    // The offsets table holds 4 bytes per round and 2 per substage. The part's four-byte entry
    // then lies at base + offset + 4 * part.
    std::uint16_t const offset = TRY(rom::read_word(rom, MARKER_OFFSETS + 4 * stage.round + 2 * stage.substage));
    std::uint64_t const entry = base + offset + 4 * stage.part;
    std::uint16_t const word = TRY(rom::read_word(rom, entry));
    // An entry word of $FFFF means the part has no marker, and its y word is never read.
    if (word == 0xFFFF)
        return std::optional<PartMarker> {};
    std::uint16_t const y = TRY(rom::read_word(rom, entry + 2));
    // The low 12 bits give x and the top 4 bits pick the mapping. For example, word $3123 gives x
    // 291 and mapping 935, so a mapping always falls in 932..947.
    return std::optional<PartMarker> { PartMarker { word & 0x0FFFu, y,
                                                    static_cast<std::uint16_t>(932 + (word >> 12)) } };
}

Autoscroll make_autoscroll(std::uint16_t flags, std::int32_t camera_x, std::int32_t camera_y)
{
    Autoscroll scroll;
    scroll.x = camera_x;
    scroll.y = camera_y;
    // Bit 2 turns on horizontal scrolling and bit 3 vertical scrolling. With neither set, only the
    // camera position is stored and the scroll stays idle.
    bool const horizontal = flags & 0x04, vertical = flags & 0x08;
    if (!horizontal && !vertical)
        return scroll;
    // The high byte is the speed in units of 4096 in 16.16. For example, flags $020C give 8192,
    // one eighth of a pixel per tick on both axes. Both speeds are positive because bit 5 (which
    // negates vertical) and bit 4 (which negates horizontal) are clear.
    std::int32_t const speed = (flags >> 8) * 4096;
    scroll.speed_y = vertical ? (flags & 0x20 ? -speed : speed) : 0;
    scroll.speed_x = horizontal ? (flags & 0x10 ? -speed : speed) : 0;
    scroll.vertical = vertical;
    scroll.horizontal = horizontal;
    // Bit 1 both starts the scroll at once and sets skip_once, so the two flags always start
    // equal.
    scroll.running = scroll.skip_once = (flags & 0x02) != 0;
    return scroll;
}

// The door data a tick may read: anchors, blocks, pieces, the sine table and
// the explosion sound, for every part that has a door sequence.
Result<void> check_door_data(rom::RomBytes rom, std::vector<stage::PartRecord> const& parts)
{
    // Reads every value a later door sequence needs, so a bad table fails here at load instead of
    // during a tick. The piece loop reads 34 words, which is 4 + 8 * 8 bytes of the piece table.
    auto check_door = [&](std::uint64_t anchor, std::uint64_t blocks, std::uint64_t pieces) -> Result<void> {
        TRY(rom::read_entry_list(rom, blocks));
        for (std::uint64_t at = pieces; at < pieces + 4 + 8 * DOOR_PIECE_COUNT; at += 2)
            TRY(rom::read_word(rom, at));
        TRY(rom::read_signed_word(rom, anchor));
        TRY(rom::read_signed_word(rom, anchor + 2));
        TRY(rom::read_sine_table(rom));
        TRY(sound_ids::event_sound_id(rom, EVENT_DOOR_EXPLOSION));
        return {};
    };
    // Each door kind is checked with the anchor pair it will later use, and part 3 switches to the
    // part-3 anchors just as stage_start_words does.
    for (std::size_t p = 0; p < parts.size(); ++p) {
        std::uint16_t const flags = parts[p].mode_flags;
        if (flags & MODE_DOOR_AT_START)
            TRY(check_door(p == 3 ? START_DOOR_ANCHOR_3 : START_DOOR_ANCHOR, START_DOOR_BLOCKS, START_DOOR_PIECES));
        if (flags & MODE_EXIT_DOOR)
            TRY(check_door(p == 3 ? EXIT_DOOR_ANCHOR_3 : EXIT_DOOR_ANCHOR, EXIT_DOOR_BLOCKS, EXIT_DOOR_PIECES));
    }
    return {};
}

// The boss art a part's boss asks for during its fight, loaded once now on a copy of the part's art, in the
// order the fight asks: a tick that meets it again cannot fail.
static Result<void> check_boss_art(rom::RomBytes rom, StageId part, stage::StageData const& data)
{
    auto const groups = TRY(bosses::boss_art_requests(rom, part));
    // An empty request list means the boss asks for no art, and no trial copy is made.
    if (groups.empty())
        return {};
    // The loads go into a trial copy, so the part's own data stays as loaded. The final arena is
    // written right after group FINAL_ARENA_ART, keeping the fight's order.
    stage::StageData trial = data;
    for (std::uint8_t const group : groups) {
        TRY(stage::load_boss_art(trial, rom, group));
        if (group == FINAL_ARENA_ART)
            TRY(stage::write_final_boss_arena(trial, rom));
    }
    return {};
}

static Result<std::uint8_t> stage_music(rom::RomBytes rom, StageId stage)
{
    // The horse stage rides to an event tune rather than its part's music.
    if (stage.round == 2 && stage.substage == 1)
        return sound_ids::event_sound_id(rom, EVENT_HORSE_MUSIC);
    return stage::section_music(rom, stage);
}

// Everything that can fail is read before any part becomes live: part records, each part's art
// with its boss-art trial, combat, scroll rules, camera bounds, door data and objects. Any error
// returns before a Game is handed out.
Result<Game> Game::load_stage(SharedRom shared_rom, StageId stage)
{
    rom::RomBytes const rom = *shared_rom;
    Game game;
    game.m_loaded.parts = TRY(stage::read_stage_parts(rom, stage.round_index(), stage.substage_index()));
    std::size_t const count = game.m_loaded.parts.size();
    // A part index at or past the count is an error; for example, part 4 of a four-part substage
    // fails.
    if (stage.part >= count)
        return fail(fmt::format("{}: substage has {} parts", stage::to_string(stage), count));

    auto part_id = [&](std::size_t p) { return StageId { stage.round, stage.substage, static_cast<std::uint8_t>(p) }; };
    std::vector<assets::StageAssets> loaded_assets;
    for (std::size_t p = 0; p < count; ++p) {
        loaded_assets.push_back(TRY(assets::StageAssets::load(rom, part_id(p))));
        TRY(check_boss_art(rom, part_id(p), loaded_assets.back().data));
    }
    std::vector<section_combat::CombatContext> loaded_combat;
    for (std::size_t p = 0; p < count; ++p)
        loaded_combat.push_back(
            TRY(section_combat::load_section_combat(rom, part_id(p), bosses::handler_registrations())));
    for (std::size_t p = 0; p < count; ++p)
        game.m_loaded.scroll_rules.push_back(TRY(stage::part_scroll_rule(rom, part_id(p))));
    for (auto const& part : game.m_loaded.parts)
        game.m_loaded.part_bounds.push_back(TRY(stage::read_camera_bounds(rom, part)));
    TRY(check_door_data(rom, game.m_loaded.parts));
    // Every part's objects are read now so that no later part change can fail on them.
    for (std::size_t p = 0; p < count; ++p) {
        auto objects = TRY(stage_objects::load_section_objects(rom, part_id(p)));
        if (p == stage.part)
            game.m_objects = std::move(objects);
    }

    // The live part's art and combat move out of the loaded lists. The cache keeps a null at the
    // live index and a shared const copy for every other part.
    assets::StageAssets live_assets = std::move(loaded_assets[stage.part]);
    game.m_combat = std::move(loaded_combat[stage.part]);
    for (std::size_t p = 0; p < count; ++p) {
        bool const live = p == stage.part;
        game.m_loaded.section_assets.push_back(
            live ? nullptr : std::make_shared<assets::StageAssets const>(std::move(loaded_assets[p])));
        game.m_loaded.section_combat.push_back(
            live ? nullptr : std::make_shared<section_combat::CombatContext const>(std::move(loaded_combat[p])));
    }

    game.m_loaded.player_assets
        = std::make_shared<player_assets::PlayerAssets const>(TRY(player_assets::PlayerAssets::load(rom)));
    game.m_sound.current_music = TRY(stage_music(rom, stage));
    game.m_sound.pending_music = game.m_sound.current_music;

    stage::PartRecord const& part = game.m_loaded.parts[stage.part];
    game.m_player = player::Player::make(part.player_start.x, part.player_start.y);
    // The player starts on the ground only when the assets report floor one pixel below the start
    // position.
    game.m_player.on_ground = live_assets.floor_above(part.player_start.x, part.player_start.y + 1);
    game.m_player.camera_x = part.camera_start.x;
    game.m_player.camera_y = part.camera_start.y;
    // The riding mode is read after the camera is placed, since the Rider is built from the player
    // as he now stands.
    game.m_special = TRY(riding::load_special_mode(rom, stage, part, player::Rider(game.m_player)));
    game.m_camera.autoscroll = make_autoscroll(part.words[13], game.m_player.camera_x, game.m_player.camera_y);

    // live_assets is moved into the scene here and must not be used after this line.
    game.m_scene = scene::StageScene::make(std::move(live_assets), 0);
    if (stage.round == 5 && stage.substage == 3)
        scene::reset_scene_effects(game.m_scene);
    game.m_door_sequence = TRY(stage_start_words(rom, stage, part.mode_flags));

    // Starting ammo, continues and the extra-life rule come from default options here; start_run
    // recomputes them from the chosen options.
    game_types::GameOptions const defaults;
    std::uint16_t const stars = starting_shurikens(defaults, rom);
    game.m_session.run.round_start_ammo = stars;
    game.m_session.run.initial_ammo = stars;
    // m_rom has to be set before refresh_part and the other members that read through rom_bytes().
    game.m_rom = std::move(shared_rom);

    game.m_loaded.text_art = std::make_shared<text::FontSet const>(TRY(text::load_fonts_and_hud_art(rom)));
    game.m_loaded.hud = std::make_shared<hud::Hud const>(TRY(hud::load_hud(rom)));

    game.m_session.continues_left = starting_continues(defaults, rom);
    // Both next and step start at rule.step. For example, a step of 20000 gives extra lives at
    // 20000, 40000 and so on.
    if (ExtraLifeRule const rule = extra_life_rule(defaults, rom); rule.enabled)
        game.m_session.extra_life = ExtraLife { rule.step, rule.step };
    game.m_stage = stage;

    // m_stage is already set, which refresh_part needs because it reads live_part(). camera_follow
    // runs before scroll_y is seeded, so the 16.16 scroll starts at the followed camera y with no
    // fraction.
    game.refresh_part();
    game.camera_follow();
    game.m_camera.scroll_y = std::int64_t { game.m_player.camera_y } * 65536;
    game.m_camera.last_y = game.m_player.camera_y;
    game.publish_camera();
    return game;
}

void Game::refresh_part()
{
    // The boss-part flag is passed as skip, so a boss part never adds a marker.
    auto marker = read_part_marker(rom_bytes(), m_stage, live_part().mode_flags & MODE_BOSS_PART);
    // A read error and a full list are both ignored, and markers accumulate across parts up to
    // MAX_MARKERS.
    if (marker && *marker && m_loaded.markers.size() < MAX_MARKERS)
        m_loaded.markers.push_back(**marker);
}

Result<std::optional<StageId>> Game::find_next_stage() const
{
    std::uint16_t const substages = TRY(stage::substage_count(rom_bytes(), m_stage.round));
    // Substages count from 1, since the next round starts at substage 1. For example, with 3
    // substages, round 2 substage 3 leads to round 3 substage 1, part 0. Past the last round the
    // result is empty.
    if (m_stage.substage < substages)
        return std::optional { StageId { m_stage.round, static_cast<std::uint8_t>(m_stage.substage + 1), 0 } };
    std::uint16_t const rounds = TRY(rom::read_word(rom_bytes(), stage::ROUND_COUNT));
    if (m_stage.round < rounds)
        return std::optional { StageId { static_cast<std::uint8_t>(m_stage.round + 1), 1, 0 } };
    return std::optional<StageId> {};
}

void Game::start_run(game_types::GameOptions const& chosen)
{
    std::uint16_t const stars = starting_shurikens(chosen, rom_bytes());
    m_session.run = profile::Run {};
    m_session.run.round_start_ammo = stars;
    m_session.run.initial_ammo = stars;
    // The run is marked as practice when either the infinite or the invincible option is chosen.
    m_session.run.practice = chosen.infinite || chosen.invincible;
    m_session.run.level = chosen.level;
    m_session.options = chosen;
    m_session.continues_left = starting_continues(chosen, rom_bytes());
    // apply_options reads m_session.options, so it has to run after the options are stored.
    apply_options();
}

void Game::apply_options()
{
    // Score, lives, health and game over are reset from the chosen level. apply_shuriken_options
    // may then overwrite the starting shuriken stock set below.
    LivesHealth const start = level_lives_health(m_session.options, rom_bytes());
    m_combat.run().score = 0;
    m_combat.run().displayed_score = 0;
    m_combat.run().lives = start.lives;
    m_combat.run().health = start.health;
    m_combat.run().max_health = start.health;
    m_session.game_over = false;
    m_combat.run().shurikens = starting_shurikens(m_session.options, rom_bytes());
    ExtraLifeRule const rule = extra_life_rule(m_session.options, rom_bytes());
    // The extra-life rule is replaced or cleared outright, so any progress toward the next life is
    // dropped.
    m_session.extra_life
        = rule.enabled ? std::optional<ExtraLife> { ExtraLife { rule.step, rule.step } } : std::nullopt;
    apply_shuriken_options();
}

void Game::apply_shuriken_options()
{
    // Melee-only takes precedence over infinite: it zeroes the stock and removes shuriken pickups,
    // and infinite_stars then stays false.
    bool const melee_only = m_session.options.shurikens == MELEE_ONLY_ROW;
    m_combat.weapons().melee_only = melee_only;
    m_combat.weapons().infinite_stars = m_session.options.infinite && !melee_only;
    m_objects.melee_only = melee_only;
    if (melee_only) {
        m_combat.run().shurikens = 0;
        // Shuriken pickups already out vanish too.
        std::erase_if(m_objects.pickups,
                      [](stage_objects::Pickup const& pickup) { return stage_objects::shuriken_item(pickup.item); });
    } else if (m_session.options.infinite) {
        m_combat.run().shurikens = INFINITE_SHURIKENS;
    }
}

void Game::check_extra_life()
{
    // One call grants at most one life, even when a bonus pushes the score past several
    // thresholds.
    if (!m_session.extra_life || m_combat.run().score < m_session.extra_life->next)
        return;
    if (m_combat.run().lives < 255)
        ++m_combat.run().lives;
    // The sum is taken in 64 bits and clamped, so a threshold near the top stops at $FFFFFFFF
    // instead of wrapping to a small value.
    std::uint64_t const next = std::uint64_t { m_session.extra_life->next } + m_session.extra_life->step;
    m_session.extra_life->next = static_cast<std::uint32_t>(std::min<std::uint64_t>(next, 0xFFFFFFFF));
    // When the sound byte cannot be read, the life is still given and no sound is requested.
    if (auto sound = rom::read_byte(rom_bytes(), EXTRA_LIFE_SOUND))
        request_sound(*sound);
}

// What an advance and a continue both keep of the session.
void Game::carry_session_into(Game& next) const
{
    for (std::size_t i = 0; i < scene::EFFECT_COUNT; ++i) {
        auto const effect = static_cast<scene::Effect>(i);
        next.m_scene.set_effect(effect, m_scene.effect(effect));
    }
    next.m_session.options = m_session.options;
    next.m_screens = m_screens;
    next.m_session.continues_left = m_session.continues_left;
    next.m_session.demo_counter = m_session.demo_counter;
    // The top score takes this run's score when that is higher, so a score never written back is
    // still kept.
    next.m_session.top_score = std::max(m_session.top_score, m_combat.run().score);
    next.m_session.practice_run = m_session.practice_run;
}

Result<Game> Game::advance_stage(StageId next) const
{
    // The run record is copied with its fight tracking and stage flags reset. On a new round, the
    // round counters restart and the round's starting ammo becomes the current shuriken count.
    Game game = TRY(load_stage(m_rom, next));
    bool const same_round = next.round == m_stage.round;
    game.m_session.run = m_session.run;
    game.m_session.run.fight = profile::FightTracker {};
    game.m_session.run.stage_recorded = false;
    game.m_session.run.fight_evaluated = false;
    if (!same_round) {
        game.m_session.run.round_ticks = 0;
        game.m_session.run.round_died = false;
        game.m_session.run.round_start_ammo = m_combat.run().shurikens;
    }
    // The invulnerability timer is copied separately from carry_combat_values, so a player who
    // just took a hit stays protected into the new stage.
    carry_combat_values(m_combat, game.m_combat);
    game.m_combat.run().invulnerable_timer = m_combat.run().invulnerable_timer;
    game.m_session.game_over = m_session.game_over;
    carry_session_into(game);
    game.m_session.extra_life = m_session.extra_life;
    // Requests for the stage objects raised on the last tick reach the new stage.
    game.m_deferred_signals = m_deferred_signals;
    // Within a round, the round-clear record carries over. When both stages use the same track,
    // the pending music is dropped, so the tune plays on without restarting.
    if (same_round) {
        game.m_session.round.threw = m_session.round.threw;
        game.m_session.round.used_ninjutsu = m_session.round.used_ninjutsu;
        game.m_session.round.damaged = m_session.round.damaged;
        if (game.m_sound.current_music == m_sound.current_music)
            game.m_sound.pending_music.reset();
    }
    // This runs last so that the new stage's fresh pickups and weapons follow the carried options.
    game.apply_shuriken_options();
    return game;
}

Result<Game> Game::continue_game() const
{
    // The continue goes back to part 0 of this substage and counts itself in the run stats. It
    // keeps the round record and the chosen ninjutsu, while apply_options restores the level's
    // score, lives and health and clears game over.
    Game game = TRY(load_stage(m_rom, StageId { m_stage.round, m_stage.substage, 0 }));
    game.m_session.run = m_session.run;
    ++game.m_session.run.stats.continues;
    game.m_session.run.fight = profile::FightTracker {};
    game.m_session.run.fight_evaluated = false;
    carry_session_into(game);
    game.m_session.round.threw = m_session.round.threw;
    game.m_session.round.used_ninjutsu = m_session.round.used_ninjutsu;
    game.m_session.round.damaged = m_session.round.damaged;
    game.m_combat.weapons().ninjutsu_byte = m_combat.weapons().ninjutsu_byte;
    // A practice attempt ends at its game over; a continue never carries one.
    game.m_session.practice_run.reset();
    game.apply_options();
    return game;
}

} // namespace quillon::game
