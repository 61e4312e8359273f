/*
 * Runs practice attempts around a loaded Game. practice_game loads one substage and start_practice
 * turns it into an attempt. practice_update wraps each game update, and finish_practice takes the
 * attempt out as a FinishPractice transition. The attempt lives in the session's optional
 * practice_run. Explore attempts strip enemies after every update and post REQUEST_STAGE_FINISHED
 * at the part's end. Timed attempts append one ghost frame per update, and the overlay shows the
 * running time and the best being raced.
 */
#include "game/practice.h"

#include "game/game.h"
#include "game/mode.h"
#include "modes/host.h"
#include "render/frame.h"
#include "text/front_text.h"

#include <string_view>

namespace quillon::game {
namespace {

// Still in the idle pose: the standing frame, not the idle animation's.
constexpr unsigned IDLE_STATE = 47;
constexpr std::uint16_t STANDING_FRAME = 40;
// Explore ends this far before the end of a riding part, or this far right of
// the camera in a boss part.
constexpr std::int32_t RIDING_END_MARGIN = 24;
constexpr std::int32_t BOSS_END_OFFSET = 280;

// Overlay colours: the panel behind the text, the running time or EXPLORE, and the best time.
constexpr render::Color OVERLAY_PANEL { 8, 12, 24 };
constexpr render::Color OVERLAY_TIME { 120, 224, 255 };
constexpr render::Color OVERLAY_BEST { 220, 224, 232 };

// Keeps only enemy slots whose spawn record has type 0x40, then drops combat objects whose active
// flag is 0.
void remove_enemies(section_combat::CombatContext& combat)
{
    practice_filter(combat.objects().slots, combat.objects().spawn_records);
    drop_removed(combat.objects().combat_objects);
}

// Draws one glyph per byte along y 40, 8 pixels apart; bytes 128 and above draw glyph 0. For
// example, "TIME" drawn from x 24 covers x 24 to 55.
void overlay_text(Game const& game, render::Frame& frame, std::int32_t x, std::string_view text, render::Color color)
{
    text::GlyphStyle const style { .color = color };
    for (unsigned char c : text) {
        std::uint32_t const glyph = c < 128 ? game.text_art()->font_map[c] : 0;
        text::draw_glyph(*game.text_art(), frame, glyph, x, 40, style);
        x += 8;
    }
}

} // namespace

// In a boss part with camera_x 1000, the attempt ends once the player reaches x 1280. In a riding
// part whose exit is at x 3000, it ends from x 2976, or earlier if the boss test already holds.
bool explore_finish_reached(Game const& game)
{
    auto const [x, y] = game.player().pixel_position();
    bool const boss = (game.live_part().mode_flags & MODE_BOSS_PART) != 0;
    bool const past_camera = boss && x >= game.player().camera_x + BOSS_END_OFFSET;
    if (game.special().kind != riding::KIND_NONE)
        return x >= game.live_part().exit.x - RIDING_END_MARGIN || past_camera;
    return past_camera;
}

// "still" holds in the idle state with anim_pos up to 255, and only on every fourth tick
// (tick_count & 3 == 0). On those ticks frame 40 is recorded; otherwise the animation's own frame
// is recorded. A mount frame is added only on a horse.
profile::GhostFrame ghost_frame(Game const& game)
{
    auto const& player = game.player();
    auto const [x, y] = player.pixel_position();
    bool const still = static_cast<unsigned>(player.animation.anim) == IDLE_STATE && player.animation.anim_pos <= 255
        && (player.tick_count & 3) == 0;
    profile::GhostFrame frame { .part = game.stage().part,
                                .x = x,
                                .y = y,
                                .frame = still ? STANDING_FRAME : static_cast<std::uint16_t>(player.animation.frame),
                                .mirrored = player.facing_left != 0 };
    if (game.special().kind == riding::KIND_HORSE)
        frame.mount = static_cast<std::uint16_t>(game.special().mount_frame);
    return frame;
}

// The attempt can count only when neither the infinite nor the invincible option is on, and it
// remembers part 0 of the started stage. An invalid best is not raced. Explore removes enemies at
// once, and a timed attempt records its first ghost frame before any update.
void Game::start_practice(modes::SceneContext const& context, modes::PracticeKind kind,
                          std::optional<profile::Record> best)
{
    m_session.top_score = context.top_score;
    m_session.demo_counter = context.demo_counter;
    for (std::size_t i = 0; i < context.effects.size(); ++i)
        m_scene.set_effect(scene::Effect(i), context.effects[i]);
    start_run(context.options);
    m_session.run.practice = true;

    PracticeRun attempt { .context = context,
                          .kind = kind,
                          .valid = !m_session.options.infinite && !m_session.options.invincible,
                          .stage = StageId { m_stage.round, m_stage.substage, 0 } };
    if (best && best->is_valid())
        attempt.race = std::make_shared<profile::Record const>(std::move(*best));
    m_session.practice_run = std::move(attempt);
    if (kind == modes::PracticeKind::Explore)
        remove_enemies(m_combat);
    else
        m_session.practice_run->ghost.push_back(ghost_frame(*this));
}

// Requires practice_run to be present. The attempt is moved out and the optional reset, so the
// game no longer holds an attempt after this.
modes::Transition finish_practice(Game& game, bool completed)
{
    PracticeRun attempt = std::move(*game.m_session.practice_run);
    game.m_session.practice_run.reset();
    modes::PracticeOutcome outcome {
        .ghost = std::move(attempt.ghost), .ticks = attempt.ticks, .completed = completed, .valid = attempt.valid
    };
    return modes::Transition { modes::transition::FinishPractice { .context = std::move(attempt.context),
                                                                   .outcome = std::move(outcome),
                                                                   .stage = attempt.stage,
                                                                   .kind = attempt.kind } };
}

// Requests are checked before updating, so an attempt ends on the update after the flag is set. A
// finished stage wins over a death raised at the same time.
std::optional<modes::Transition> practice_update(Game& game, std::uint16_t held, std::uint16_t pressed)
{
    if (game.m_requests & REQUEST_STAGE_FINISHED)
        return finish_practice(game, true);
    // A death is never respawned: the attempt is over.
    if ((game.m_requests & REQUEST_DIED) || game.m_session.game_over)
        return finish_practice(game, false);

    auto result = game.update(held, pressed);
    // The update itself may have ended the attempt, in which case its result is passed on
    // untouched.
    if (!game.m_session.practice_run)
        return result;
    PracticeRun& attempt = *game.m_session.practice_run;
    if (attempt.kind == modes::PracticeKind::Explore) {
        remove_enemies(game.m_combat);
        // The finish is not raised while a death sequence runs.
        if (!game.m_death.active && explore_finish_reached(game))
            game.m_requests |= REQUEST_STAGE_FINISHED;
    }
    ++attempt.ticks;
    // Leaving the started round or substage, for example by a stage change, makes the time
    // unstorable.
    if (game.m_stage.round != attempt.stage.round || game.m_stage.substage != attempt.stage.substage)
        attempt.valid = false;
    if (attempt.kind != modes::PracticeKind::Explore) {
        // At the ghost cap no more frames are kept and the attempt becomes invalid.
        if (attempt.ghost.size() >= profile::MAX_GHOST_FRAMES)
            attempt.valid = false;
        else
            attempt.ghost.push_back(ghost_frame(game));
    }
    return result;
}

// Index 0 stays all zero; k 1 gives (35, 126, 166) and k 15 gives (77, 210, 250).
render::Palette ghost_palette()
{
    render::Palette colours {};
    for (int k = 1; k < 16; ++k)
        colours[k] = { static_cast<std::uint8_t>(32 + 3 * k), static_cast<std::uint8_t>(120 + 6 * k),
                       static_cast<std::uint8_t>(160 + 6 * k) };
    return colours;
}

// The panel spans x 16 to 304 and y 38 to 50. The best text is right-aligned to end at x 288, so
// "NO GHOST" (8 glyphs) starts at x 224.
void draw_practice_overlay(Game const& game, render::Frame& frame)
{
    if (!game.session().practice_run || !game.text_art())
        return;
    PracticeRun const& attempt = *game.session().practice_run;
    frame.rect(16, 38, 288, 12, OVERLAY_PANEL);
    bool const explore = attempt.kind == modes::PracticeKind::Explore;
    overlay_text(game, frame, 24, explore ? std::string("EXPLORE") : "TIME " + modes::format_duration(attempt.ticks),
                 OVERLAY_TIME);
    if (explore)
        return;
    std::string const best = attempt.race ? "BEST " + modes::format_duration(attempt.race->ticks) : "NO GHOST";
    overlay_text(game, frame, 288 - 8 * static_cast<std::int32_t>(best.size()), best, OVERLAY_BEST);
}

Result<modes::ModePtr> practice_game(modes::SceneContext const& context, stage::StageId stage, modes::PracticeKind kind,
                                     std::optional<profile::Record> best)
{
    // Without a ROM the attempt fails before any loading; a failed stage load is passed on by TRY.
    if (!context.rom)
        return fail("no cartridge image");
    Game game = TRY(Game::load_stage(context.rom, stage));
    game.start_practice(context, kind, std::move(best));
    return modes::ModePtr { std::make_unique<GameMode>(std::move(game)) };
}

void add_practice(std::shared_ptr<modes::SceneBuilders> const& builders) { builders->practice_game = practice_game; }

} // namespace quillon::game
