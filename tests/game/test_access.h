/*
 * Gives the game module's tests direct reach into a Game. A TestAccess holds a reference to one
 * Game and hands back its members as mutable references, so a test can write a situation straight
 * into the game or read what a step left there. It also forwards calls to the game's individual
 * tick steps, so one step can run alone. inside() builds the wrapper in one expression, as in
 * inside(game).requests() = REQUEST_DIED. The wrapper keeps no state of its own, so every call
 * acts on the Game it was built on, and that Game must outlive it.
 */
#pragma once

// The one way the game module's tests reach past Game's interface: its data,
// to set a situation up or look at what a step left, and the tick's steps, to
// run them one at a time. Only tests include this.

#include "game/game.h"

namespace quillon::game {

class TestAccess {
public:
    // Only the reference is stored. Copying a TestAccess copies that reference, so both copies act
    // on the same game.
    explicit TestAccess(Game& game)
        : m_game(game)
    {
    }

    // Every accessor returns a reference into the game rather than a value. Assignments through it
    // change the game itself, which is how the tests' setup lines take effect.
    Session& session() const { return m_game.m_session; }
    Presentation& presentation() const { return m_game.m_presentation; }
    CameraState& camera() const { return m_game.m_camera; }
    LoadedStage& loaded() const { return m_game.m_loaded; }
    SoundState& sound() const { return m_game.m_sound; }
    section_combat::CombatContext& combat() const { return m_game.m_combat; }
    scene::StageScene& scene() const { return m_game.m_scene; }
    DeathState& death() const { return m_game.m_death; }
    riding::SpecialState& special() const { return m_game.m_special; }
    std::optional<ninjutsu_fx::NinjutsuFx>& ninjutsu_fx() const { return m_game.m_ninjutsu_fx; }
    std::vector<StageSignal>& deferred_signals() const { return m_game.m_deferred_signals; }
    player::Player& player() const { return m_game.m_player; }
    stage_objects::StageObjects& objects() const { return m_game.m_objects; }
    stage_objects::BonusCounts& bonus() const { return m_game.m_bonus; }
    DoorSequence& door_sequence() const { return m_game.m_door_sequence; }
    SharedRom& rom() const { return m_game.m_rom; }
    StageId& stage() const { return m_game.m_stage; }
    std::optional<std::size_t>& pending_door() const { return m_game.m_pending_door; }
    std::uint8_t& requests() const { return m_game.m_requests; }
    std::uint8_t& hold_ticks() const { return m_game.m_hold_ticks; }
    std::shared_ptr<GameScreens const>& screens() const { return m_game.m_screens; }

    // Run record and sections.
    void check_extra_life() const { m_game.check_extra_life(); }
    // Declaring the return type auto passes back whatever take_section returns, so tests see the
    // game's own result type unchanged.
    auto take_section(std::size_t part) const { return m_game.take_section(part); }
    void enter_door() const { m_game.enter_door(); }
    bool restart_section() const { return m_game.restart_section(); }
    void count_hits(std::span<section_combat::HitEntry const> hits) const { m_game.count_hits(hits); }
    void count_run_ticks() const { m_game.count_run_ticks(); }
    void start_fight() const { m_game.start_fight(); }
    void track_fight() const { m_game.track_fight(); }
    void test_candidates() const { m_game.test_candidates(); }
    void record_stage_result() const { m_game.record_stage_result(); }
    void find_secret_areas() const { m_game.find_secret_areas(); }

    // Sounds.
    void request_sound(std::uint8_t command) const { m_game.request_sound(command); }
    void request_sounds(std::span<std::uint8_t const> commands) const { m_game.request_sounds(commands); }
    void sound_cues(std::uint16_t pressed) const { m_game.sound_cues(pressed); }

    // Camera and exits.
    void camera_follow() const { m_game.camera_follow(); }
    std::pair<std::int32_t, std::int32_t> camera_limits() const { return m_game.camera_limits(); }
    void publish_camera() const { m_game.publish_camera(); }
    void keep_player_in_view() const { m_game.keep_player_in_view(); }
    std::uint8_t camera_lock(std::uint8_t sequence, std::uint8_t lock_request) const
    {
        return m_game.camera_lock(sequence, lock_request);
    }
    void camera_clamp(std::uint8_t lock_request) const { m_game.camera_clamp(lock_request); }
    bool check_exit() const { return m_game.check_exit(); }
    bool walk_to_next_part() const { return m_game.walk_to_next_part(); }
    void start_door_sequence() const { m_game.start_door_sequence(); }
    void door_sequence_step() const { m_game.door_sequence_step(); }
    void splash_terrain_events() const { m_game.splash_terrain_events(); }
    void follow_player_effects() const { m_game.follow_player_effects(); }

    // Ninjutsu.
    bool special_step() const { return m_game.special_step(); }
    void start_ninjutsu(std::uint8_t kind) const { m_game.start_ninjutsu(kind); }

    // Signals.
    void signals(std::span<game_types::GameSignal const> list) const { m_game.signals(list); }
    void stage_signals(std::uint32_t contact_bits) const { m_game.stage_signals(contact_bits); }
    // The deferred signals go in as a separate span, just as Game receives them. A test can
    // therefore apply an outcome with any deferred list it chooses.
    void apply_stage_outcome(stage_objects::TickOutcome const& outcome, std::span<StageSignal const> deferred) const
    {
        m_game.apply_stage_outcome(outcome, deferred);
    }
    void apply_block_edit(std::int32_t x, std::int32_t y, std::uint8_t block) const
    {
        m_game.apply_block_edit(x, y, block);
    }

private:
    // A reference, not a copy. Ticks or steps run through the wrapper change the caller's game,
    // and the wrapper is only valid while that game lives.
    Game& m_game;
};

// Returned by value and built fresh at each use. This costs little because the wrapper carries
// only the reference.
inline TestAccess inside(Game& game) { return TestAccess(game); }

} // namespace quillon::game
