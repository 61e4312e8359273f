/*
 * Direct mutators that the surrounding screens, developer tools and tests use on a running Game.
 * Each one writes into the session, the combat record's run and weapons, or the scene. Only
 * add_bonus chains its score change on into the top score, the extra-life check and the run-record
 * candidates.
 */
#include "game/game.h"

#include <algorithm>
#include <cstdint>

namespace quillon::game {

void Game::set_effects(std::array<bool, 4> const& effects)
{
    for (std::size_t i = 0; i < effects.size(); ++i)
        m_scene.set_effect(scene::Effect(i), effects[i]);
}

void Game::add_bonus(std::uint32_t amount)
{
    auto& score = m_combat.run().score;
    // Saturates instead of wrapping: with score 4294967290 and amount 10, the score exceeds
    // UINT32_MAX - 10, so it becomes UINT32_MAX.
    score = score > UINT32_MAX - amount ? UINT32_MAX : score + amount;
    m_session.top_score = std::max(m_session.top_score, score);
    check_extra_life();
    test_candidates();
}

void Game::complete_game()
{
    m_session.game_complete = true;
    // Only the stage-finished request bit is cleared, so a pending stage finish is withdrawn while
    // the other request bits stay raised.
    m_requests &= static_cast<std::uint8_t>(~REQUEST_STAGE_FINISHED);
}

void Game::use_continue()
{
    if (m_session.continues_left > 0)
        --m_session.continues_left;
}

void Game::step_paused_scene()
{
    m_scene.step_effects(false, true);
    request_sounds(m_scene.sound_queue);
    m_scene.sound_queue.clear();
}

void Game::set_lives_at_least(std::uint8_t lives) { m_combat.run().lives = std::max(m_combat.run().lives, lives); }

void Game::lock_health()
{
    if (m_combat.run().health != 0)
        m_combat.run().health = m_combat.run().max_health;
}

void Game::refill()
{
    auto& weapons = m_combat.weapons();
    m_combat.run().health = m_combat.run().max_health;
    // The stock rises to the largest of itself, the refill amount and 1, so it is never left at 0
    // and never lowered.
    weapons.ninjutsu_stock = std::max<std::uint8_t>({ weapons.ninjutsu_stock, weapons.ninjutsu_refill, 1 });
}

void Game::set_up_for_test(RunSetup const& setup)
{
    auto& run = m_combat.run();
    run.score = setup.score.value_or(run.score);
    run.health = setup.health.value_or(run.health);
    run.max_health = setup.max_health.value_or(run.max_health);
    run.lives = setup.lives.value_or(run.lives);
    m_combat.weapons().ninjutsu_stock = setup.ninjutsu_stock.value_or(m_combat.weapons().ninjutsu_stock);
    m_session.round = setup.round.value_or(m_session.round);
    m_session.continues_left = setup.continues_left.value_or(m_session.continues_left);
    m_session.game_over = setup.game_over.value_or(m_session.game_over);
    if (setup.extra_life)
        m_session.extra_life = setup.extra_life;
}

} // namespace quillon::game
