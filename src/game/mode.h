/*
 * Lets the mode host run a Game. GameSession owns a Game by value and exposes its session, combat,
 * scene and sound state through the RunningGame interface. GameMode owns one GameSession and
 * forwards update, draw and sound calls to that same Game, so the host, the screens and the mode
 * all reach one shared instance. While a practice run is present, updates go through
 * practice_update instead of the game's own update.
 */
#pragma once

// The game as the mode host runs it: GameSession is the running game the
// host, the screens and the scene context reach (RunningGame), GameMode the
// mode that updates and draws it.

#include "game/game.h"
#include "modes/mode.h"
#include "modes/running_game.h"

namespace quillon::game {

class GameSession final : public modes::RunningGame {
public:
    // The Game is moved in, and the session owns it for its whole life.
    explicit GameSession(Game game)
        : m_game(std::move(game))
    {
    }

    Game& game() { return m_game; }
    Game const& game() const { return m_game; }

    profile::Run& run() override { return m_game.m_session.run; }
    profile::Run const& run() const override { return m_game.m_session.run; }
    game_types::GameOptions options() const override { return m_game.m_session.options; }
    void set_options(game_types::GameOptions const& options) override { m_game.m_session.options = options; }
    stage::StageId stage() const override { return m_game.m_stage; }
    SharedRom const& rom() const override { return m_game.m_rom; }
    text::FontSet const& text_art() const override { return *m_game.m_loaded.text_art; }
    // The live score comes from the combat's run state, while the top score comes from the
    // session.
    std::uint32_t score() const override { return m_game.m_combat.run().score; }
    std::uint32_t top_score() const override { return m_game.m_session.top_score; }
    std::uint16_t demo_counter() const override { return m_game.m_session.demo_counter; }
    std::array<bool, 4> effects() const override { return m_game.m_scene.effects; }
    std::uint8_t current_music() const override { return m_game.m_sound.current_music; }
    void play_music(std::uint8_t music) override { m_game.play_music(music); }
    std::uint16_t shuriken_stock() const override { return m_game.m_combat.run().shurikens; }
    std::uint16_t starting_shurikens() const override;
    // A practice attempt is recognised only by practice_run holding a value.
    bool is_practice_attempt() const override { return m_game.m_session.practice_run.has_value(); }
    // Keeps the practice run but marks it invalid. Without a practice run, nothing happens.
    void invalidate_practice() override
    {
        if (m_game.m_session.practice_run)
            m_game.m_session.practice_run->valid = false;
    }
    // Outside practice this gives no transition. Otherwise the practice is finished with false,
    // and the resulting transition is returned.
    std::optional<modes::Transition> quit_practice() override
    {
        if (!m_game.m_session.practice_run)
            return std::nullopt;
        return finish_practice(m_game, false);
    }
    // A game over still counts as recoverable while any continue remains.
    bool over_for_good() const override { return m_game.m_session.game_over && m_game.m_session.continues_left == 0; }
    bool set_view_width(std::uint16_t width) override;
    // The journal that makes a history is the host's; the game gives none.
    devtools::SaveState capture_save(std::string_view name) const override;

private:
    Game m_game;
};

class GameMode final : public modes::Mode {
public:
    explicit GameMode(Game game)
        : m_session(std::move(game))
    {
    }

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override
    {
        Game& game = m_session.game();
        // The session's practice_run decides the path each tick, so starting or ending practice
        // switches the update path on the next call.
        return game.session().practice_run ? practice_update(game, held, pressed) : game.update(held, pressed);
    }
    void draw(render::Frame& frame) override { m_session.game().draw(frame); }
    std::string_view name() const override { return "Game"; }
    std::optional<game_types::GameOptions> options() const override { return m_session.options(); }
    void set_options(game_types::GameOptions const& options) override { m_session.set_options(options); }
    void take_sound_commands(std::vector<std::uint8_t>& out) override { m_session.game().take_sound_commands(out); }
    // Both accessors return the address of the owned session, which stays valid as long as this
    // mode exists.
    modes::RunningGame const* game() const override { return &m_session; }
    modes::RunningGame* game_mut() override { return &m_session; }
    void sound_signal(std::uint8_t signal) override { m_session.game().resync_music(signal); }

private:
    GameSession m_session;
};

} // namespace quillon::game
