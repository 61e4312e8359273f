// The game's update and its fixed step: the run's bookkeeping around the
// step, the fades and hand-overs around the tick, and the section requests.

#include "game/game.h"
#include "game/internal.h"

#include "input/input.h"
#include "rom/reader.h"

#include <algorithm>

namespace quillon::game {

using input::Button;
using input::button_bit;

// An offset into the cartridge image; the byte read there is the sound requested when Mode steps
// the ninjutsu, and a failed read requests nothing.
static constexpr std::uint64_t MODE_BUTTON_SOUND = 0x5C06;
// A death or door fade ends on the step after its counter reaches this value; the fade-in stops as
// soon as its counter reaches it.
static constexpr std::uint8_t FADE_LAST = 14;

// Gives nothing when there is no screen set or the chosen screen member is empty, so callers fall
// through to the game's own handling.
std::optional<modes::Transition> Game::hand_over(std::function<modes::ModePtr(modes::ModePtr)> GameScreens::*screen)
{
    if (!m_screens || !(m_screens.get()->*screen))
        return std::nullopt;
    return modes::Transition { modes::transition::Map { m_screens.get()->*screen } };
}

// A death or door fade: one step, true on the update that ends it.
static bool step_fade(Fade& fade)
{
    // Traced: a counter of 13 becomes 14 and returns false; the next call finds 14, resets the
    // fade and returns true.
    if (fade.counter <= FADE_LAST - 1) {
        ++fade.counter;
        return false;
    }
    fade = Fade {};
    return true;
}

// The order decides precedence: a stage-clear hand-over first, then a running death or door fade,
// which blocks the tick until it ends, then game over, and a fresh death only starts its fade
// without ticking.
std::optional<modes::Transition> Game::update(std::uint16_t held, std::uint16_t pressed)
{
    // Without a round screen the next tick advances the stage itself.
    if ((m_requests & REQUEST_STAGE_FINISHED) && !m_session.game_complete && m_screens && m_screens->stage_clear)
        return hand_over(&GameScreens::stage_clear);
    if (m_presentation.death_fade.running()) {
        // restart_section runs when the death fade ends; only its true result hands over to the
        // game-over screen.
        if (step_fade(m_presentation.death_fade) && restart_section())
            return hand_over(&GameScreens::game_over);
        return std::nullopt;
    }
    if (m_presentation.door_fade.running()) {
        if (step_fade(m_presentation.door_fade))
            enter_door();
        return std::nullopt;
    }
    if (m_session.game_over)
        return hand_over(&GameScreens::game_over);
    if (m_requests & REQUEST_DIED) {
        m_presentation.death_fade = Fade::fade_out();
        return std::nullopt;
    }
    // The buttons are remapped by the control scheme first; the hold count is sampled before the
    // tick so a pause needs no hit freeze either before or after it.
    auto const [game_held, game_pressed] = remap_buttons(rom_bytes(), m_session.options.control, held, pressed);
    std::uint8_t const hold_before = m_hold_ticks;
    tick(game_held, game_pressed);
    // Reapplied after the tick so a star thrown this tick never shows as spent.
    if (m_session.options.infinite && m_session.options.shurikens != MELEE_ONLY_ROW)
        m_combat.run().shurikens = INFINITE_SHURIKENS;
    // A door fade starts only without a death; a death takes the death fade, and Start pauses only
    // when neither was raised and nothing else is running.
    if ((m_requests & REQUEST_DOOR) && !(m_requests & REQUEST_DIED))
        m_presentation.door_fade = Fade::fade_out();
    else if (m_requests & REQUEST_DIED)
        m_presentation.death_fade = Fade::fade_out();
    else if ((game_pressed & button_bit(Button::Start)) && !m_ninjutsu_fx && !m_death.active && hold_before == 0
             && m_hold_ticks == 0 && m_door_sequence.variant == DOOR_NONE)
        return hand_over(&GameScreens::pause);
    return std::nullopt;
}

// Six-button schemes choose between slash and throw with their own buttons and
// step the ninjutsu with Mode.
void Game::choose_weapon(std::uint16_t pressed)
{
    std::uint8_t const scheme = m_session.options.control;
    // Schemes 0 to 3 keep weapon mode 2; scheme 4 throws with X or Y, scheme 5 with X only, and
    // only schemes 4 and 5 go on to step the ninjutsu with Mode.
    if (scheme <= 3) {
        m_combat.weapons().weapon_mode = 2;
        return;
    }
    std::uint16_t throw_buttons = button_bit(Button::X) | (scheme == 4 ? button_bit(Button::Y) : 0);
    m_combat.weapons().weapon_mode = (pressed & throw_buttons) ? 1 : 0;
    if (scheme > 5)
        return;
    std::uint16_t const attack = button_bit(Button::C) | button_bit(Button::B) | button_bit(Button::A);
    // Mode must come with no attack button; the ninjutsu index cycles through 0 to 3, so 3 steps
    // to 0.
    if (m_hold_ticks == 0 && !m_ninjutsu_fx && (pressed & button_bit(Button::Mode)) && !(pressed & attack)
        && !m_death.active && m_door_sequence.variant == DOOR_NONE) {
        m_combat.weapons().ninjutsu_byte = static_cast<std::uint8_t>((m_combat.weapons().ninjutsu_byte + 1) & 3);
        if (auto sound = rom::read_byte(rom_bytes(), MODE_BUTTON_SOUND))
            request_sound(*sound);
    }
}

void Game::tick(std::uint16_t held, std::uint16_t pressed)
{
    // A door sequence does not step while the tick is held or a ninjutsu runs.
    bool const held_tick = m_hold_ticks != 0 || m_ninjutsu_fx.has_value();
    // The fight starts only while the tracker is idle, this run's fight is not yet evaluated and
    // no death is playing.
    count_run_ticks();
    if (m_session.run.fight.fight_state == profile::FightTracker::IDLE && !m_session.run.fight_evaluated
        && !m_death.active)
        start_fight();
    choose_weapon(pressed);
    apply_shuriken_options();
    // A hit freeze skips the play tick but still lets close_tick run.
    if (m_hold_ticks > 0)
        --m_hold_ticks;
    else
        play_tick(held, pressed);
    close_tick(held_tick);
}

// The requests raised on earlier ticks; true when one was served.
bool Game::serve_requests()
{
    // The flag is cleared before the next stage is sought; a lookup error records a failure, an
    // empty result completes the game, and otherwise the advanced game replaces this one
    // wholesale.
    if ((m_requests & REQUEST_STAGE_FINISHED) && !m_session.game_complete) {
        m_requests &= ~REQUEST_STAGE_FINISHED;
        auto next = find_next_stage();
        if (!next) {
            m_session.failure = next.error();
            return true;
        }
        if (!*next) {
            m_session.game_complete = true;
            return true;
        }
        auto advanced = advance_stage(**next);
        if (!advanced) {
            m_session.failure = advanced.error();
            return true;
        }
        *this = std::move(*advanced);
        return true;
    }
    // A death is served by restarting the section only while the game is not yet over.
    if ((m_requests & REQUEST_DIED) && !m_session.game_over) {
        restart_section();
        return true;
    }
    if (m_requests & REQUEST_DOOR) {
        enter_door();
        return true;
    }
    // With no request to serve, a complete or lost game still counts as served, which stops the
    // play tick.
    return m_session.game_complete || m_session.game_over;
}

// The item boxes on screen are what a sword can reach besides enemies: the
// player's attack measures them to choose between slash and throw.
static void collect_targets(section_combat::CombatContext& combat, stage_objects::StageObjects const& objects)
{
    // The targets are rebuilt from scratch each tick from the item boxes that are on screen and
    // have a parameter of at most 0xFF.
    auto& targets = combat.hand_overs().aux_pairs;
    targets.clear();
    for (stage_objects::StageDevice const& device : objects.devices)
        if (device.kind == stage_objects::ITEM_BOX && device.param <= 0xFF && !device.off_screen)
            targets.push_back({ device.x, device.y, device.layer });
}

void Game::play_tick(std::uint16_t held, std::uint16_t pressed)
{
    // The fade-in advances once per played tick and clears itself on reaching the last step.
    if (m_presentation.fade_in.running() && ++m_presentation.fade_in.counter >= FADE_LAST)
        m_presentation.fade_in = Fade {};
    // Any request bit in this mask drops the part markers collected so far.
    if (m_requests & (REQUEST_DIED | REQUEST_STAGE_FINISHED | 0x04 | REQUEST_DOOR))
        m_loaded.markers.clear();
    // The shown score climbs by at most 10 a tick: a shown 100 against a score of 125 reads 110,
    // 120, then 125.
    if (m_combat.run().displayed_score < m_combat.run().score)
        m_combat.run().displayed_score
            = std::min(m_combat.run().score,
                       m_combat.run().displayed_score
                           + std::min<std::uint32_t>(10, m_combat.run().score - m_combat.run().displayed_score));
    m_session.top_score = std::max(m_session.top_score, m_combat.run().score);
    check_extra_life();
    if (m_session.options.infinite && m_session.options.shurikens != MELEE_ONLY_ROW)
        m_combat.run().shurikens = INFINITE_SHURIKENS;
    // A recorded failure or a served request ends the tick before combat or movement runs.
    if (m_session.failure || serve_requests())
        return;
    m_combat.run().invincible = m_session.options.invincible;
    m_combat.run().difficulty = m_session.options.level & 3;
    collect_targets(m_combat, m_objects);
    m_scene.tick_effects();
    request_sounds(m_scene.sound_queue);
    m_scene.sound_queue.clear();
    bool const casting = m_ninjutsu_fx.has_value();
    // While a ninjutsu casts, a false special step ends the tick here.
    if (casting && !special_step())
        return;
    // Start is masked out so on-foot and riding code never react to it; pausing belongs to update.
    std::uint16_t const no_start = static_cast<std::uint16_t>(~button_bit(Button::Start));
    held &= no_start;
    pressed &= no_start;
    if (m_special.kind == riding::KIND_NONE)
        on_foot(held, pressed, casting);
    else
        riding(held, pressed);
}

// In the final boss's burst with its shots crowding the screen a hit freezes two ticks.
static bool final_boss_bursting(Game const& game)
{
    // The burst needs this stage, a slot of the boss type in this phase, and at least CROWD live
    // combat objects; the spawn index is bounds-checked before its record is read.
    constexpr std::uint16_t BURST_PHASE = 0x300;
    constexpr std::size_t CROWD = 6;
    if (game.stage() != StageId { 7, 3, 0 })
        return false;
    auto const& combat = game.combat();
    bool const bursting = std::ranges::any_of(combat.objects().slots, [&](enemies::EnemySlot const& slot) {
        return slot.spawn_index < combat.objects().spawn_records.size()
            && combat.objects().spawn_records[slot.spawn_index].type == combat::BOSS_TYPE && slot.phase == BURST_PHASE;
    });
    auto const live = std::ranges::count_if(combat.objects().combat_objects, [](combat::CombatObject const& object) {
        return object.holds_free_id != 0 && object.active != 0;
    });
    return bursting && static_cast<std::size_t>(live) >= CROWD;
}

void Game::close_tick(bool held_tick)
{
    apply_shuriken_options();
    if (!held_tick && !m_death.active)
        door_sequence_step();
    // The hit stop is consumed here and adds one or two held ticks, capped at 255: a count of 254
    // plus 2 gives 255.
    if (m_combat.tick().hit_stop) {
        m_combat.tick().hit_stop = false;
        unsigned const freeze = final_boss_bursting(*this) ? 2 : 1;
        m_hold_ticks = static_cast<std::uint8_t>(std::min(255u, m_hold_ticks + freeze));
    }
    // What the combat counted this tick outside its outcomes (the stars thrown,
    // the screen attacks' hits) goes into the run's statistics.
    m_session.run.stats.shurikens += m_combat.hand_overs().attack_count;
    // Cleared after being added so the next tick counts afresh.
    m_combat.hand_overs().attack_count = 0;
    count_hits(m_combat.hand_overs().screen_attack_hits);
    m_combat.hand_overs().screen_attack_hits.clear();
    track_fight();
    test_candidates();
    record_stage_result();
    find_secret_areas();
}

} // namespace quillon::game
