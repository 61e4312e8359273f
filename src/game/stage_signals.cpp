// The stage objects' step of the tick: the signals that belong to the stage
// objects (pins, pickups, block edits), the objects' own update, and what it
// reports back (edits, palettes, pickups, sounds, a hazard death, an exit fade).

#include "game/game.h"
#include "game/ports.h"

#include "render/fade.h"
#include "section_combat/hits.h"

#include <algorithm>
#include <utility>

namespace quillon::game {

using game_types::PaletteOp;
namespace palette = game_types::palette;
namespace signal = game_types::signal;

namespace {

constexpr std::uint8_t NO_PICKUP_VARIANT = 2;
constexpr unsigned HIDDEN_LIFE_CANDIDATE = 43;

// The stage objects keep their palette commands in a record of their own.
std::optional<PaletteOp> palette_op_of(stage_objects::StageCommand const& command)
{
    auto const& o = command.operands;
    switch (command.kind) {
    case stage_objects::FILL_LINE: return palette::FillLine { o[1], static_cast<std::uint8_t>(o[0]) };
    case stage_objects::SET_COLOURS:
        return palette::FillFirst { o[0], static_cast<std::uint8_t>(o[1]), static_cast<std::uint8_t>(o[2]) };
    case stage_objects::RESTORE_LINE: return palette::RestoreBase { static_cast<std::uint8_t>(o[0]) };
    default: return std::nullopt;
    }
}

// An active pin places the pinned devices at its two points; an inactive one removes them.
std::optional<stage_objects::PinPoints> pin_points(signal::PinDevice const& pin)
{
    if (pin.active == 0)
        return std::nullopt;
    return stage_objects::PinPoints { { pin.x1, pin.y1 }, { pin.x2, pin.y2 } };
}

bool is_hidden_life(stage::StageId stage, stage_objects::ItemEvent const& event)
{
    return stage == stage::StageId { 4, 2, 2 } && stage_objects::Item { event.item } == stage_objects::Item::ExtraLife
        && event.x >= 656 && event.x <= 719 && event.y >= -64 && event.y <= 95;
}

} // namespace

// A pickup dropped by an enemy or a boss; it starts as the item box's do.
void Game::spawn_signal_pickup(signal::SpawnPickup const& request)
{
    auto& pickups = m_objects.pickups;
    std::uint8_t const kind = request.kind;
    if (request.variant == NO_PICKUP_VARIANT || (stage_objects::shuriken_item(kind) && m_objects.melee_only)
        || pickups.size() >= stage_objects::MAX_PICKUPS)
        return;
    stage_objects::Pickup pickup;
    pickup.x = request.x;
    pickup.y = request.y;
    pickup.vx = request.value;
    pickup.item = kind;
    pickup.alive = 1;
    pickup.frame = m_objects.tables.item_frames[kind & 7];
    pickups.push_back(pickup);
}

// One step of the exit fade: line 0 toward black; once it is black the exit
// word says where the player goes.
void Game::step_exit_fade(std::uint16_t exit_word)
{
    auto& line = m_scene.assets.cram[0];
    bool changed = false;
    for (std::uint16_t& colour : line) {
        std::uint16_t const next = render::fade_step(colour, 0);
        changed = changed || next != colour;
        colour = next;
    }
    m_scene.refresh_palettes();
    if (changed)
        return;
    if (exit_word == 0) {
        m_requests |= REQUEST_STAGE_FINISHED;
    } else if (exit_word <= m_loaded.parts.size()) {
        m_pending_door = std::size_t { exit_word } - 1;
        m_requests |= REQUEST_DOOR;
    }
}

void Game::stage_signals(std::uint32_t contact_bits)
{
    std::vector<StageSignal> const deferred = std::exchange(m_deferred_signals, {});
    for (StageSignal const& s : deferred)
        if (auto const* pin = std::get_if<signal::PinDevice>(&s))
            m_objects.pin_device(pin_points(*pin), m_combat.data().mappings);
    for (StageSignal const& s : deferred)
        if (auto const* pickup = std::get_if<signal::SpawnPickup>(&s))
            spawn_signal_pickup(*pickup);

    m_combat.tick().player_frame = m_player.animation.frame;
    std::uint64_t const tile_frame
        = m_scene.assets.effects.tile_animation ? m_scene.assets.effects.tile_animation->steps : 0;
    stage_objects::TickContext context { .player = stage_player_of(m_player),
                                         .view = stage_view_of(m_combat, m_player.camera_x),
                                         .combat = stage_combat_of(m_combat),
                                         .terrain = m_scene.assets,
                                         .bonus = m_bonus,
                                         .camera_x = m_player.camera_x,
                                         .camera_y = m_player.camera_y,
                                         .anim_counter = tile_frame,
                                         .trigger_mask = contact_bits };
    stage_objects::TickOutcome const outcome = m_objects.update(context);
    // Attacks that struck a bomb or a device go at once.
    section_combat::end_stage_strikes(m_combat, outcome.ended_attacks);
    mark_player(m_player, outcome);
    apply_stage_outcome(outcome, deferred);
}

void Game::apply_stage_outcome(stage_objects::TickOutcome const& outcome, std::span<StageSignal const> deferred)
{
    // The signals' edits go first, so an edit the objects report on the same block wins.
    for (StageSignal const& s : deferred)
        if (auto const* edit = std::get_if<signal::BlockEdit>(&s))
            apply_block_edit(edit->x, edit->y, edit->block);
    for (stage_objects::BlockWrite const& write : outcome.block_writes)
        apply_block_edit(write.x, write.y, write.block);

    if (outcome.lift_started && (m_camera.autoscroll.vertical || m_camera.autoscroll.horizontal)) {
        m_camera.autoscroll.running = true;
        m_camera.autoscroll.skip_once = false;
    }

    // An obstacle met on the water throws the board into a hop; in the air it passes under him.
    if (outcome.rider_hit && m_special.kind == riding::KIND_SURF && !m_special.airborne)
        m_special.hop_request = 1;

    bool palettes_changed = false;
    for (stage_objects::StageCommand const& command : outcome.commands) {
        if (auto op = palette_op_of(command)) {
            apply_palette_op(*op);
            palettes_changed = true;
        }
    }
    if (palettes_changed)
        m_scene.refresh_palettes();

    m_session.run.stats.pickups += outcome.collected_items.size();
    if (std::ranges::any_of(outcome.item_events, [&](auto const& event) { return is_hidden_life(m_stage, event); }))
        m_session.run.candidates |= std::uint64_t { 1 } << HIDDEN_LIFE_CANDIDATE;
    request_sounds(outcome.sounds);

    if (outcome.player_crushed && !m_death.active)
        start_death(41, m_player.animation.anim_pos);

    if (outcome.palette_request)
        step_exit_fade(outcome.palette_value);
}

} // namespace quillon::game
