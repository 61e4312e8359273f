// Type $C4, the wall crawler: it crawls up and down a wall, turning back where
// the wall ends or something blocks it, now and then leaps across to the next
// wall, and drops away blinking when defeated.

#include "enemies/types/round7/effects.h"
#include "enemies/types/round7/handlers.h"

namespace quillon::enemies::types::round7 {

namespace crawler {
namespace {

// Returns the whole part of a 16.16 value. The shift is arithmetic in C++20, so -0x8000 (minus one
// half) gives -1 and 0x28000 gives 2.
std::int32_t upper(std::int32_t v) { return v >> 16; }

class Crawler final : public EnemyHandler {
public:
    explicit Crawler(CrawlerParams params)
        : m_p(params)
    {
    }

    std::string name() const override { return "EnemyC4 $19918"; }
    // The frame query always returns crawl_frame.
    std::uint16_t box_id(std::uint16_t) const override { return m_p.crawl_frame; }

    std::uint8_t hit_class(EnemySlot const& slot, std::uint16_t, std::uint8_t) const override
    {
        return phase_of<Phase>(slot) != Phase::Setup ? CLASS_DAMAGE : CLASS_IMMUNE;
    }

    void update(EnemyCtx& ctx, EnemySlot& slot, combat::SpawnRecord const&,
                assets::CollisionMap const& terrain) const override
    {
        raise_stun(slot);
        take_pending_hit(ctx, slot);
        auto& state = slot.type_state.as<State>();
        step(ctx, slot, state, terrain);
    }

private:
    CrawlerParams m_p;

    void step(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        switch (phase_of<Phase>(slot)) {
        case Phase::Setup: set_up(ctx, slot, state, terrain); return;
        case Phase::Crawling: crawl(ctx, slot, state, terrain); return;
        case Phase::Leaping: leap(slot, state, terrain); return;
        // Defeat: the crawler stops, falls under defeat_gravity and hides by saving its frame and
        // showing box 0. With defeat_time 1 the countdown is 0, so it finishes at once.
        case Phase::Defeat:
            slot.vx = slot.vy = 0;
            slot.ay = as_i32(m_p.defeat_gravity);
            state.saved_frame = slot.box_id;
            slot.box_id = 0;
            set_phase(slot, Phase::Blinking);
            state.countdown = as_i32(m_p.defeat_time - 1u);
            if (state.countdown == 0)
                finish(slot);
            return;
        default:
            // Blinking: alternates each update between box 0 and the saved frame until the
            // countdown steps down to 0.
            slot.box_id = slot.box_id == 0 ? state.saved_frame : 0;
            if (step_down(state.countdown) == 0)
                finish(slot);
            return;
        }
    }

    std::int32_t leap_wait(EnemyCtx& ctx) const
    {
        // Random wait before the next leap: random bits under jump_wait_mask plus jump_wait.
        return as_i32((ctx.random().step_slow() & m_p.jump_wait_mask) + m_p.jump_wait);
    }

    void set_up(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        stop(slot);
        slot.x_frac = slot.y_frac = 0;
        slot.defeat_phase = std::to_underlying(Phase::Defeat);
        // Crawls vertically at crawl_speed whole pixels per tick, with fractions cleared first.
        slot.vy = types::whole(m_p.crawl_speed);
        state.countdown = leap_wait(ctx);
        // A wall found at wall_probe_dx makes it shift left by start_shift and face left;
        // otherwise it shifts right and faces right.
        bool const wall = terrain.is_solid(add32(slot.x, m_p.wall_probe_dx), slot.y);
        slot.x = add32(slot.x, wall ? -std::int64_t { m_p.start_shift } : m_p.start_shift);
        slot.facing_left = wall ? 1 : 0;
        slot.box_id = m_p.crawl_frame;
        set_phase(slot, Phase::Crawling);
    }

    void crawl(EnemyCtx& ctx, EnemySlot& slot, State& state, assets::CollisionMap const& terrain) const
    {
        // Shows the next frame while bit 3 of stun is set.
        slot.box_id = static_cast<std::uint16_t>(m_p.crawl_frame + ((slot.stun & 8) != 0 ? 1 : 0));
        // Blocked means the cell one whole vy step ahead is solid. The wall is gone if the cell
        // side_probe_dx away is not solid, probing to the right when facing left and to the left
        // otherwise.
        bool const blocked = terrain.is_solid(slot.x, add32(slot.y, upper(slot.vy)));
        auto const side
            = slot.facing_left != 0 ? std::int64_t { m_p.side_probe_dx } : -std::int64_t { m_p.side_probe_dx };
        bool const wall_gone = !terrain.is_solid(add32(slot.x, side), slot.y);
        if (blocked || wall_gone) {
            auto const v = static_cast<std::uint32_t>(slot.vy);
            // Turns back by negating the whole part while the low 16 bits stay, so 0x00020000
            // becomes 0xFFFE0000.
            slot.vy = as_i32((v & 0xFFFFu) - (v & 0xFFFF0000u));
        }
        // Leaps when the countdown steps down to 0.
        if (step_down(state.countdown) != 0)
            return;
        // Saves the whole crawl speed so crawling can resume in that direction after landing.
        state.crawl_vy = upper(slot.vy);
        slot.vx = with_upper(slot.vx, slot.facing_left != 0 ? neg32(m_p.jump_vx) : m_p.jump_vx);
        slot.vy = with_upper(slot.vy, m_p.jump_vy);
        slot.ay = as_i32(m_p.jump_gravity);
        state.countdown = leap_wait(ctx);
        set_phase(slot, Phase::Leaping);
    }

    void leap(EnemySlot& slot, State const& state, assets::CollisionMap const& terrain) const
    {
        auto const h = upper(slot.vx);
        auto const w = upper(slot.vy);
        // A solid cell at the next horizontal step, head_room pixels above the next vertical step,
        // undoes this tick's vertical move.
        if (terrain.is_solid(add32(slot.x, h), add32(slot.y, std::int64_t { w } - m_p.head_room))) {
            // Take back this tick's vertical step.
            auto const pos = (static_cast<std::int64_t>(slot.y) << 16 | slot.y_frac) - slot.vy;
            slot.y = static_cast<std::int32_t>(pos >> 16);
            slot.y_frac = static_cast<std::uint16_t>(pos & 0xFFFF);
        }
        // Lands only once the cell one whole step ahead in both axes is solid.
        if (!terrain.is_solid(add32(slot.x, h), add32(slot.y, slot.vy >> 16)))
            return;
        // Faces left after a rightward leap.
        slot.facing_left = h > 0 ? 1 : 0;
        auto const ahead
            = static_cast<std::int32_t>(((static_cast<std::int64_t>(slot.x) << 16 | slot.x_frac) + slot.vx) >> 16);
        // Snaps the next x to its 8-pixel cell, then adds landing_offset when moving left or 8 -
        // landing_offset when moving right. A next x of 83 moving left lands at 80 +
        // landing_offset.
        slot.x = add32(ahead & ~7, h < 0 ? m_p.landing_offset : 8 - std::int64_t { m_p.landing_offset });
        slot.vx = 0;
        // Crawling resumes at the saved speed with no acceleration.
        slot.vy = types::whole(state.crawl_vy);
        slot.ax = slot.ay = 0;
        slot.x_frac = 0;
        set_phase(slot, Phase::Crawling);
    }
};

} // namespace
} // namespace crawler

std::shared_ptr<EnemyHandler const> make_crawler(CrawlerParams params)
{
    return std::make_shared<crawler::Crawler const>(params);
}

} // namespace quillon::enemies::types::round7
