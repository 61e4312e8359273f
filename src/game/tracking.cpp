// The run record the profile reads: counters, boss and mid-boss fights with
// their judgement, the achievement candidates and the secret areas.

#include "game/game.h"

#include "rom/reader.h"

#include <algorithm>
#include <fmt/format.h>

namespace quillon::game {

using profile::FightTracker;

// Type of a boss slot. Boss fights get ids 14..20, and count_hits uses this as the target for
// every fight id outside 8..13.
static constexpr std::uint16_t BOSS_TYPE = 256;

// The mid-boss type of rounds 1..6.
static constexpr std::array<std::uint16_t, 6> MID_BOSS_TYPES { 0xB8, 0x1C, 0xC0, 0x18, 0x10, 0xF8 };
// The enemy type each fight id 8..13 counts hits on.
static constexpr std::array<std::uint16_t, 6> FIGHT_TARGETS { 0xB8, 0x1C, 0xFC, 0x18, 0x10, 0xF8 };

// Finds the spawn record a slot came from. A spawn index past the end of the record list gives
// 0xFFFF, which matches neither BOSS_TYPE nor any entry of the two type tables.
static std::uint16_t slot_type(section_combat::PartObjects const& combat, enemies::EnemySlot const& slot)
{
    return slot.spawn_index < combat.spawn_records.size() ? combat.spawn_records[slot.spawn_index].type : 0xFFFF;
}

// A fight stays open from start_fight until track_fight sees it end and sets the state back to
// IDLE.
static bool tracking(profile::Run const& run) { return run.fight.fight_state != FightTracker::IDLE; }

void Game::count_run_ticks()
{
    ++m_session.run.stats.ticks;
    ++m_session.run.round_ticks;
    // Practice is only set here and never cleared in this code. One tick with infinite shurikens,
    // invincibility or a level other than the run's marks the whole run.
    if (m_session.options.infinite || m_session.options.invincible || m_session.options.level != m_session.run.level)
        m_session.run.practice = true;
}

void Game::start_fight()
{
    // A live boss takes priority over a mid-boss when both are found in the same scan.
    bool boss = false, mid_boss = false;
    std::uint16_t const mid_type
        = m_stage.round >= 1 && m_stage.round <= 6 ? MID_BOSS_TYPES[m_stage.round - 1] : 0xFFFF;
    // Mid-boss fights exist only on substage 1 of rounds up to 6, and only when there is at least
    // one slot.
    bool const mid_boss_stage = m_stage.substage == 1 && m_stage.round <= 6 && !m_combat.objects().slots.empty();
    for (auto const& slot : m_combat.objects().slots) {
        std::uint16_t const type = slot_type(m_combat.objects(), slot);
        if (type == BOSS_TYPE && slot.health != 0 && slot.state != 0
            && (slot.state != enemies::STATE_DEFEATED || slot.defeat_running))
            boss = true;
        // The mid-boss must be in state 1..6, have health left and have no defeat running; round
        // 3's mid-boss counts only once its timer reaches 8.
        if (mid_boss_stage && type == mid_type && slot.state >= 1 && slot.state <= 6 && slot.health != 0
            && slot.defeat_running != 1 && (m_stage.round != 3 || slot.timer >= 8))
            mid_boss = true;
    }
    if (!boss && !mid_boss)
        return;
    // For example, in round 2 a boss gives id 15 and a mid-boss gives id 9, which count_hits maps
    // to FIGHT_TARGETS[1] = 0x1C.
    std::uint64_t const id = boss ? 13u + m_stage.round : 7u + m_stage.round;
    // Resetting clears hurt, jumped, touched_floor, wrong_weapon and target_hits. The stats
    // snapshot lets fight_earned see which counters rose during this fight only.
    m_session.run.fight = FightTracker {};
    m_session.run.fight.snapshot = m_session.run.stats;
    m_session.run.fight.fight_id = id;
    m_session.run.fight.fight_state = FightTracker::TRACKING;
}

void Game::count_hits(std::span<section_combat::HitEntry const> hits)
{
    for (auto const& hit : hits) {
        // Run totals count every hit, whether or not a fight is open; the fight checks below apply
        // only while tracking.
        m_session.run.stats.enemies += hit.defeated;
        if (hit.weapon_code >= 1 && hit.weapon_code <= 3)
            ++m_session.run.stats.melee_hits;
        if (!tracking(m_session.run))
            continue;
        std::uint64_t const id = m_session.run.fight.fight_id;
        // Fight ids 8..13 take their target from FIGHT_TARGETS[id - 8]; every other id uses
        // BOSS_TYPE.
        std::uint16_t const target = id >= 8 && id <= 13 ? FIGHT_TARGETS[id - 8] : BOSS_TYPE;
        if (hit.type == target)
            ++m_session.run.fight.target_hits;
        // Fight 12 needs every hit to use weapon code 2, and fight 11 needs code 3 or above. A
        // single other hit sets wrong_weapon for the rest of the fight.
        if (id == 12 && hit.weapon_code != 2)
            m_session.run.fight.wrong_weapon = true;
        if (id == 11 && hit.weapon_code < 3)
            m_session.run.fight.wrong_weapon = true;
    }
}

// Whether a finished fight earns its achievement.
static bool fight_earned(FightTracker const& fight, profile::Stats const& stats)
{
    // Each flag compares the counter now with the copy taken in start_fight. For example, a
    // snapshot of 40 shurikens against 41 now means a star was thrown during the fight.
    bool const stars = stats.shurikens > fight.snapshot.shurikens;
    bool const magic = stats.ninjutsu > fight.snapshot.ninjutsu;
    bool const died = stats.deaths > fight.snapshot.deaths;
    // Ids with no case of their own (9, 13 and the bosses other than 14) only need no damage, no
    // death and no ninjutsu.
    switch (fight.fight_id) {
    case 8: return !stars && !magic && !fight.hurt && !died && !fight.jumped;
    case 10: return !fight.hurt && !died && !magic && !fight.touched_floor;
    case 11:
        return !stars && !died && fight.fight_state == std::uint8_t(fight.wrong_weapon) && !(fight.fight_state & 1)
            && fight.target_hits > 0;
    // Fight 12 also needs at least one hit on its target, so a fight that ends without touching it
    // earns nothing.
    case 12: return !stars && !magic && !fight.hurt && !died && !fight.wrong_weapon && fight.target_hits > 0;
    case 14: return !fight.hurt && !died && !stars && !magic;
    default: return !fight.hurt && !died && !magic;
    }
}

void Game::track_fight()
{
    if (!tracking(m_session.run))
        return;
    auto& fight = m_session.run.fight;
    if (m_player.air_move_used)
        fight.jumped = true;
    // Once touched_floor is set it stays set until start_fight resets the tracker.
    fight.touched_floor = fight.touched_floor || m_player.on_ground;
    bool ended = (m_requests & REQUEST_STAGE_FINISHED) != 0;
    // Besides the stage-finished request, fight 10 also ends as soon as any slot of type 0xC0 has
    // a timer of 16 or more.
    if (fight.fight_id == 10)
        for (auto const& slot : m_combat.objects().slots)
            if (slot_type(m_combat.objects(), slot) == 0xC0 && slot.timer >= 16)
                ended = true;
    if (!ended)
        return;
    // Fight ids from 8 to 20 fit well inside the mask; the check below 64 keeps the shift inside
    // 64 bits.
    if (fight_earned(fight, m_session.run.stats) && fight.fight_id < 64)
        m_session.run.candidates |= std::uint64_t { 1 } << fight.fight_id;
    m_session.run.fight_evaluated = true;
    // Going back to IDLE stops count_hits and this method from tracking until start_fight opens
    // another fight.
    fight.fight_state = FightTracker::IDLE;
}

void Game::test_candidates()
{
    auto bit = [&](unsigned n) { m_session.run.candidates |= std::uint64_t { 1 } << n; };
    // Thresholds count from the run's starting ammo and are capped at 0xFFFF. With initial_ammo
    // 50, bits 21, 22 and 23 need 150, 250 and 350 stars; with 65500, all three need 65535.
    auto ammo_plus = [&](unsigned extra) { return std::min<unsigned>(m_session.run.initial_ammo + extra, 0xFFFF); };
    unsigned const stars = m_combat.run().shurikens;
    if (stars >= ammo_plus(100))
        bit(21);
    if (stars >= ammo_plus(200))
        bit(22);
    if (stars >= ammo_plus(300))
        bit(23);
    if (m_session.run.level == 3 && m_combat.run().lives > 8)
        bit(35);
    // The three score bits are never granted on level 1.
    if (m_session.run.level != 1) {
        if (m_combat.run().score >= 50000)
            bit(36);
        if (m_combat.run().score >= 150000)
            bit(37);
        if (m_combat.run().score >= 300000)
            bit(38);
    }
}

// A round is cleared when the next stage lies in another round or there is
// none; a count that cannot be read clears nothing.
static bool round_cleared(Game const& game)
{
    auto next = game.find_next_stage();
    // The outer optional is empty when the stage count cannot be read (no clear). An empty inner
    // value means no next stage (cleared); otherwise the round is cleared when the next stage's
    // round differs.
    return next && (!*next || (*next)->round != game.stage().round);
}

void Game::record_stage_result()
{
    // stage_recorded makes a single finish request record only once, however many ticks it stays
    // set.
    if (!(m_requests & REQUEST_STAGE_FINISHED) || m_session.run.stage_recorded)
        return;
    m_session.run.stage_recorded = true;
    // The key is "round-substage", for example "3-2".
    m_session.run.completed_stages.insert(fmt::format("{}-{}", m_stage.round, m_stage.substage));
    std::uint8_t const r = m_stage.round;
    // The stage itself is recorded even when the round is not cleared or lies outside 1..7; the
    // round rewards below are not.
    if (!round_cleared(*this) || r < 1 || r > 7)
        return;
    auto bit = [&](unsigned n) { m_session.run.candidates |= std::uint64_t { 1 } << n; };
    ++m_session.run.stats.rounds;
    // Each round sets one bit, for example round 3 sets 0x04; 0x7F means all seven rounds were
    // cleared in this run.
    m_session.run.cleared |= static_cast<std::uint8_t>(1u << (r - 1));
    // Round clears use bits 0..6, and clears without ninjutsu use bits 24..30 (23 + r).
    bit(r - 1);
    if (!m_session.round.used_ninjutsu)
        bit(23 + r);
    if (m_combat.run().health != 0 && m_combat.run().health == m_combat.run().max_health)
        bit(32);
    // Bit 33 needs at least 10 ammo at the round's start, so a round begun with almost no stars
    // cannot earn the no-throw bit.
    if (!m_session.round.threw && m_session.run.round_start_ammo >= 10)
        bit(33);
    if (!m_session.round.threw && !m_session.run.round_died && !m_session.round.used_ninjutsu
        && !m_session.round.damaged)
        bit(34);
    auto& best = m_session.run.best_rounds[r - 1];
    // The first clear always stores its time; after that, only a smaller tick count replaces it.
    if (!best || *best > m_session.run.round_ticks)
        best = m_session.run.round_ticks;
    if (r == 7) {
        ++m_session.run.stats.completions;
        // Bits 7 and 31 need round 7 cleared with all seven round bits set in this run.
        if (m_session.run.cleared == 0x7F) {
            if (m_session.run.level == 3 && m_session.run.stats.continues == 0)
                bit(7);
            if (m_session.run.stats.ninjutsu == 0)
                bit(31);
        }
    }
}

// A rectangle in player pixel coordinates on one stage, with inclusive bounds, and the candidate
// bit it grants.
struct SecretArea {
    StageId stage;
    std::int32_t x1, x2, y1, y2;
    unsigned bit;
};

static constexpr std::array<SecretArea, 9> SECRET_AREAS { {
    { { 1, 2, 0 }, 800, 943, 96, 192, 39 },
    { { 1, 2, 2 }, 1664, 1743, 32, 128, 40 },
    { { 2, 2, 0 }, 768, 911, 16, 80, 41 },
    { { 3, 2, 0 }, 2624, 2815, 184, 256, 42 },
    { { 5, 2, 0 }, 32, 287, 336, 384, 44 },
    { { 5, 2, 1 }, 0, 127, 48, 96, 45 },
    { { 5, 2, 2 }, 0, 127, 64, 112, 46 },
    { { 5, 2, 3 }, 416, 495, 1584, 1648, 47 },
    { { 7, 2, 2 }, 1616, 1695, 16, 64, 48 },
} };

void Game::find_secret_areas()
{
    // No secret area is found while the death sequence runs or at zero health.
    if (m_death.active || m_combat.run().health == 0)
        return;
    auto const [x, y] = m_player.pixel_position();
    // Bounds are inclusive: on stage {1, 2, 0}, x 800 with y 192 lies on two edges and still sets
    // bit 39.
    for (auto const& area : SECRET_AREAS)
        if (area.stage == m_stage && x >= area.x1 && x <= area.x2 && y >= area.y1 && y <= area.y2)
            m_session.run.candidates |= std::uint64_t { 1 } << area.bit;
}

void InputMirror::apply(std::uint16_t& held, std::uint16_t& pressed)
{
    constexpr std::uint16_t LEFT = 0x01, RIGHT = 0x02, DIRECTIONS = LEFT | RIGHT;
    // While mirroring is off and was off last tick, the method only records the real directions
    // for the next edge check.
    if (!on && !was_mirrored) {
        last_directions = held & DIRECTIONS;
        return;
    }
    std::uint16_t directions = held & DIRECTIONS;
    // Mirroring swaps left and right, and holding both becomes neither.
    if (on && directions != 0)
        directions = directions == DIRECTIONS ? 0 : directions ^ DIRECTIONS;
    held = (held & ~DIRECTIONS) | directions;
    was_mirrored = on;
    // pressed is rebuilt as a rising edge against last tick's directions. On the tick mirroring
    // turns off while RIGHT is held, last was LEFT, so RIGHT appears as a new press.
    pressed = (pressed & ~DIRECTIONS) | (directions & ~last_directions);
    last_directions = directions;
}

} // namespace quillon::game
