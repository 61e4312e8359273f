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

static constexpr std::uint64_t MODE_BUTTON_SOUND = 0x5C06;
static constexpr std::uint8_t FADE_LAST = 14;

std::optional<modes::Transition> Game::hand_over(std::function<modes::ModePtr(modes::ModePtr)> GameScreens::*screen)
{
    if (!screens || !(screens.get()->*screen))
        return std::nullopt;
    return modes::Transition { modes::transition::Map { screens.get()->*screen } };
}

// A death or door fade: one step, true on the update that ends it.
static bool step_fade(Fade& fade)
{
    if (fade.counter <= FADE_LAST - 1) {
        ++fade.counter;
        return false;
    }
    fade = Fade {};
    return true;
}

std::optional<modes::Transition> Game::update(std::uint16_t held, std::uint16_t pressed)
{
    // Without a round screen the next tick advances the stage itself.
    if ((requests & REQUEST_STAGE_FINISHED) && !game_complete && screens && screens->stage_clear)
        return hand_over(&GameScreens::stage_clear);
    if (death_fade.running()) {
        if (step_fade(death_fade) && restart_section())
            return hand_over(&GameScreens::game_over);
        return std::nullopt;
    }
    if (door_fade.running()) {
        if (step_fade(door_fade))
            enter_door();
        return std::nullopt;
    }
    if (game_over)
        return hand_over(&GameScreens::game_over);
    if (requests & REQUEST_DIED) {
        death_fade = Fade::fade_out();
        return std::nullopt;
    }
    auto const [game_held, game_pressed] = remap_buttons(rom_bytes(), options.control, held, pressed);
    std::uint8_t const hold_before = hold_ticks;
    tick(game_held, game_pressed);
    if (options.infinite && options.shurikens != MELEE_ONLY_ROW)
        combat.run.shurikens = INFINITE_SHURIKENS;
    if ((requests & REQUEST_DOOR) && !(requests & REQUEST_DIED))
        door_fade = Fade::fade_out();
    else if (requests & REQUEST_DIED)
        death_fade = Fade::fade_out();
    else if ((game_pressed & button_bit(Button::Start)) && !ninjutsu_fx && !death.active && hold_before == 0
             && hold_ticks == 0
             && door_sequence.variant == DOOR_NONE)
        return hand_over(&GameScreens::pause);
    return std::nullopt;
}

// Six-button schemes choose between slash and throw with their own buttons and
// step the ninjutsu with Mode.
void Game::choose_weapon(std::uint16_t pressed)
{
    std::uint8_t const scheme = options.control;
    if (scheme <= 3) {
        combat.weapons.weapon_mode = 2;
        return;
    }
    std::uint16_t throw_buttons = button_bit(Button::X) | (scheme == 4 ? button_bit(Button::Y) : 0);
    combat.weapons.weapon_mode = (pressed & throw_buttons) ? 1 : 0;
    if (scheme > 5)
        return;
    std::uint16_t const attack = button_bit(Button::C) | button_bit(Button::B) | button_bit(Button::A);
    if (hold_ticks == 0 && !ninjutsu_fx && (pressed & button_bit(Button::Mode)) && !(pressed & attack)
        && !death.active && door_sequence.variant == DOOR_NONE) {
        combat.weapons.ninjutsu_byte = static_cast<std::uint8_t>((combat.weapons.ninjutsu_byte + 1) & 3);
        if (auto sound = rom::read_byte(rom_bytes(), MODE_BUTTON_SOUND))
            request_sound(*sound);
    }
}

void Game::tick(std::uint16_t held, std::uint16_t pressed)
{
    // A door sequence does not step while the tick is held or a ninjutsu runs.
    bool const held_tick = hold_ticks != 0 || ninjutsu_fx.has_value();
    count_run_ticks();
    if (run.fight.fight_state == profile::FightTracker::IDLE && !run.fight_evaluated && !death.active)
        start_fight();
    choose_weapon(pressed);
    apply_shuriken_options();
    if (hold_ticks > 0)
        --hold_ticks;
    else
        play_tick(held, pressed);
    close_tick(held_tick);
}

// The requests raised on earlier ticks; true when one was served.
bool Game::serve_requests()
{
    if ((requests & REQUEST_STAGE_FINISHED) && !game_complete) {
        requests &= ~REQUEST_STAGE_FINISHED;
        auto next = find_next_stage();
        if (!next) {
            failure = next.error();
            return true;
        }
        if (!*next) {
            game_complete = true;
            return true;
        }
        auto advanced = advance_stage(**next);
        if (!advanced) {
            failure = advanced.error();
            return true;
        }
        *this = std::move(*advanced);
        return true;
    }
    if ((requests & REQUEST_DIED) && !game_over) {
        restart_section();
        return true;
    }
    if (requests & REQUEST_DOOR) {
        enter_door();
        return true;
    }
    return game_complete || game_over;
}

// The item boxes on screen are what a sword can reach besides enemies: the
// player's attack measures them to choose between slash and throw.
static void collect_targets(Game& game)
{
    auto& targets = game.combat.hand_overs.aux_pairs;
    targets.clear();
    for (stage_objects::StageDevice const& device : game.objects.devices)
        if (device.kind == stage_objects::ITEM_BOX && device.param <= 0xFF && !device.off_screen)
            targets.push_back({ device.x, device.y, device.layer });
}

void Game::play_tick(std::uint16_t held, std::uint16_t pressed)
{
    if (fade_in.running() && ++fade_in.counter >= FADE_LAST)
        fade_in = Fade {};
    if (requests & (REQUEST_DIED | REQUEST_STAGE_FINISHED | 0x04 | REQUEST_DOOR))
        markers.clear();
    if (combat.run.displayed_score < combat.run.score)
        combat.run.displayed_score = std::min(combat.run.score,
            combat.run.displayed_score + std::min<std::uint32_t>(10, combat.run.score - combat.run.displayed_score));
    top_score = std::max(top_score, combat.run.score);
    check_extra_life();
    if (options.infinite && options.shurikens != MELEE_ONLY_ROW)
        combat.run.shurikens = INFINITE_SHURIKENS;
    if (failure || serve_requests())
        return;
    combat.run.invincible = options.invincible;
    combat.run.difficulty = options.level & 3;
    collect_targets(*this);
    scene.tick_effects();
    request_sounds(scene.sound_queue);
    scene.sound_queue.clear();
    bool const casting = ninjutsu_fx.has_value();
    if (casting && !special_step())
        return;
    std::uint16_t const no_start = static_cast<std::uint16_t>(~button_bit(Button::Start));
    held &= no_start;
    pressed &= no_start;
    if (special.kind == riding::KIND_NONE)
        on_foot(held, pressed, casting);
    else
        riding(held, pressed);
}

// In the final boss's burst with its shots crowding the screen a hit freezes two ticks.
static bool final_boss_bursting(Game const& game)
{
    constexpr std::uint16_t BURST_PHASE = 0x300;
    constexpr std::size_t CROWD = 6;
    if (game.stage != StageId { 7, 3, 0 })
        return false;
    auto const& combat = game.combat;
    bool const bursting = std::ranges::any_of(combat.objects.slots, [&](enemies::EnemySlot const& slot) {
        return slot.spawn_index < combat.objects.spawn_records.size()
            && combat.objects.spawn_records[slot.spawn_index].type == combat::BOSS_TYPE && slot.phase == BURST_PHASE;
    });
    auto const live = std::ranges::count_if(combat.objects.combat_objects, [](combat::CombatObject const& object) {
        return object.holds_free_id != 0 && object.active != 0;
    });
    return bursting && static_cast<std::size_t>(live) >= CROWD;
}

void Game::close_tick(bool held_tick)
{
    apply_shuriken_options();
    if (!held_tick && !death.active)
        door_sequence_step();
    if (combat.tick.hit_stop) {
        combat.tick.hit_stop = false;
        unsigned const freeze = final_boss_bursting(*this) ? 2 : 1;
        hold_ticks = static_cast<std::uint8_t>(std::min(255u, hold_ticks + freeze));
    }
    // What the combat counted this tick outside its outcomes (the stars thrown,
    // the screen attacks' hits) goes into the run's statistics.
    run.stats.shurikens += combat.hand_overs.attack_count;
    combat.hand_overs.attack_count = 0;
    count_hits(combat.hand_overs.screen_attack_hits);
    combat.hand_overs.screen_attack_hits.clear();
    track_fight();
    test_candidates();
    record_stage_result();
    find_secret_areas();
}

} // namespace quillon::game
