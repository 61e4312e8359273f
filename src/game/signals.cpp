// What combat, enemies, bosses and the riding modes ask of the game, applied
// in three passes: the session's own kinds, then the palettes, then the
// planes and boss art.

#include "game/game.h"
#include "game/internal.h"

#include "core/fixed.h"
#include "render/fade.h"
#include "stage/art.h"
#include "stage/background.h"
#include "stage/boss_planes.h"

#include <algorithm>

namespace quillon::game {

using game_types::GameSignal;
using game_types::PaletteOp;
using game_types::PaletteOpKind;
using game_types::SignalKind;

// A pixel value as 8.8, wrapping as the 32-bit register does.
static std::int32_t fixed_of(std::int32_t pixels) { return wrap32(std::int64_t { pixels } * 256); }

static void apply_session_signal(Game& game, GameSignal const& signal)
{
    auto& player = game.m_player;
    switch (signal.kind()) {
    case SignalKind::StageClear:
        game.m_requests |= REQUEST_STAGE_FINISHED;
        break;
    case SignalKind::SpawnPickup:
    case SignalKind::PinDevice:
    case SignalKind::BlockEdit:
        game.m_deferred_signals.push_back(signal);
        break;
    case SignalKind::ColumnOverride:
        game.m_scene.column_override = signal.column_values();
        break;
    case SignalKind::KeepPlayerInView:
        game.keep_player_in_view();
        game.m_camera.view_locked = true;
        game.m_scene.camera_limits = game.camera_limits();
        break;
    case SignalKind::LimitPlayerX:
        player.x = std::min(player.x, fixed_of(signal.value()));
        break;
    case SignalKind::LimitCameraX:
        game.m_loaded.part_bounds[game.m_stage.part].x_max = signal.value();
        game.m_scene.camera_limits = game.camera_limits();
        break;
    case SignalKind::VerticalOffset:
        game.m_scene.scroll.vertical_offset = signal.value();
        break;
    case SignalKind::PartMarker:
        if (game.m_loaded.markers.size() < MAX_MARKERS)
            game.m_loaded.markers.push_back({ signal.marker_x(), signal.marker_y(), signal.marker_mapping() });
        break;
    case SignalKind::PushPlayer:
        player.x = wrap32(std::int64_t { player.x } + std::int64_t { signal.value() } * 256);
        break;
    case SignalKind::PlacePlayer:
        player.x = fixed_of(signal.x()) | (player.x & 0xFF);
        player.y = fixed_of(signal.y()) | (player.y & 0xFF);
        player.vx = 0;
        player.vy = 0;
        player.settle = 0;
        break;
    case SignalKind::PushBack:
        player.push_x = signal.value();
        break;
    case SignalKind::MirrorOn:
        game.m_presentation.mirror.on = true;
        break;
    case SignalKind::FlipFacing:
        player.facing_left ^= 1;
        break;
    case SignalKind::MirrorAux:
        game.m_presentation.mirror.aux = true;
        break;
    default:
        break;
    }
}

// Boss art arrives in the scene's tile image. The stage's load already loaded every group its boss asks for.
static void load_boss_art_group(Game& game, std::uint8_t group)
{
    auto& data = game.m_scene.assets.data;
    std::size_t const before = data.art_groups.size();
    if (!stage::load_boss_art(data, game.rom_bytes(), group))
        stop("validated boss art table");
    if (group == FINAL_ARENA_ART && !stage::write_final_boss_arena(data, game.rom_bytes()))
        stop("validated final boss arena");
    auto& tiles = game.m_scene.assets.tiles;
    for (std::size_t g = before; g < data.art_groups.size(); ++g) {
        auto const& added = data.art_groups[g];
        std::uint64_t const end = std::min<std::uint64_t>(added.first_tile + added.tile_count, tiles.size());
        for (std::uint64_t t = added.first_tile; t < end && t < data.tiles.size(); ++t)
            tiles[t] = data.tiles[t];
    }
    if (group == FINAL_ARENA_ART)
        game.m_scene.background = stage::build_background_planes(data);
}

// The patches that write name-table cells can fail partway (map data past the
// image's end, a write outside the plane); a failed one must leave no trace,
// so it is drawn on a copy. The others cannot fail after writing.
static bool patches_cells(SignalKind kind)
{
    switch (kind) {
    case SignalKind::KabukiDoor:
    case SignalKind::WordMap:
    case SignalKind::ByteMap:
    case SignalKind::PackedWordMap:
    case SignalKind::PlaneFill:
    case SignalKind::PlaneRestore:
        return true;
    default:
        return false;
    }
}

// A boss plane patch that the cartridge cannot serve is dropped: the tick goes on.
static void draw_boss_planes_or_nothing(stage::BackgroundPlanes& planes, rom::RomBytes rom, GameSignal const& signal)
{
    if (!patches_cells(signal.kind())) {
        (void)stage::draw_boss_planes(planes, rom, signal);
        return;
    }
    stage::BackgroundPlanes trial = planes;
    if (stage::draw_boss_planes(trial, rom, signal))
        planes = std::move(trial);
}

static void apply_plane_signal(Game& game, GameSignal const& signal)
{
    auto& scroll = game.m_scene.scroll;
    switch (signal.kind()) {
    case SignalKind::WobbleOn:
        scroll.wobble = { 1, static_cast<std::int16_t>(signal.amplitude()), signal.phase() };
        break;
    case SignalKind::WobbleOff:
        scroll.wobble.present = 0;
        break;
    case SignalKind::LoadBossArt:
        load_boss_art_group(game, signal.art_group());
        break;
    case SignalKind::ScrollOverride:
        scroll.scroll_override = { 1, signal.override_kind(), static_cast<std::int16_t>(signal.amplitude()), signal.phase() };
        break;
    default:
        if (static_cast<std::uint8_t>(signal.kind()) <= static_cast<std::uint8_t>(SignalKind::LineScrollFill)
            && game.m_scene.background)
            draw_boss_planes_or_nothing(*game.m_scene.background, game.rom_bytes(), signal);
        break;
    }
}

void Game::signals(std::span<GameSignal const> list)
{
    for (GameSignal const& signal : list)
        apply_session_signal(*this, signal);
    bool palettes_changed = false;
    for (GameSignal const& signal : list) {
        if (signal.kind() == SignalKind::Palette) {
            apply_palette_op(signal.palette_op());
            palettes_changed = true;
        }
    }
    if (palettes_changed)
        m_scene.refresh_palettes();
    for (GameSignal const& signal : list)
        if (static_cast<std::uint8_t>(signal.kind()) <= static_cast<std::uint8_t>(SignalKind::ScrollOverride))
            apply_plane_signal(*this, signal);
}

void Game::apply_block_edit(std::int32_t x, std::int32_t y, std::uint8_t block)
{
    m_scene.assets.data.edit_block(x, y, block);
}

void Game::apply_palette_op(PaletteOp const& op)
{
    auto& cram = m_scene.assets.cram;
    auto const& base = m_scene.assets.data.palettes;
    std::uint8_t const number = op.line();
    // Lines past 3 do nothing.
    std::array<std::uint16_t, 16>* line = number < 4 ? &cram[number] : nullptr;
    auto step_toward = [&](std::size_t count, auto target) {
        if (line)
            for (std::size_t i = 0; i < std::min<std::size_t>(count, 16); ++i)
                (*line)[i] = render::fade_step((*line)[i], target(i));
    };
    switch (op.kind()) {
    case PaletteOpKind::StopFlash:
    case PaletteOpKind::EndFlash:
        m_presentation.palette_flash.active = false;
        break;
    case PaletteOpKind::StartFlash:
        m_presentation.palette_flash.op = op;
        m_presentation.palette_flash.active = static_cast<unsigned>(m_player.animation.anim) < 64
            && !m_presentation.fade_in.running() && !(m_requests & REQUEST_DIED) && cram[1][0] != 0;
        break;
    case PaletteOpKind::Whiten:
        step_toward(16, [](std::size_t) { return PaletteOp::WHITE; });
        break;
    case PaletteOpKind::FadeTo:
        step_toward(16, [&](std::size_t i) { return op.word(i); });
        break;
    case PaletteOpKind::FadeFirst:
        step_toward(op.count(), [&](std::size_t i) { return op.word(i); });
        break;
    case PaletteOpKind::FadeEntry:
        if (line && op.first() < 16)
            (*line)[op.first()] = render::fade_step((*line)[op.first()], op.colour());
        break;
    case PaletteOpKind::FillLine:
        if (line)
            line->fill(op.colour());
        break;
    case PaletteOpKind::FillFirst:
        if (line)
            std::fill_n(line->begin(), std::min<std::size_t>(op.count(), 16), op.colour());
        break;
    case PaletteOpKind::FadeToBase:
        step_toward(16, [&](std::size_t i) { return base[number][i]; });
        break;
    case PaletteOpKind::RestoreBase:
        if (line)
            *line = base[number];
        break;
    case PaletteOpKind::SetLine:
        if (line)
            *line = op.colours();
        break;
    case PaletteOpKind::SetEntries:
        if (line && op.first() <= 8)
            for (std::size_t i = 0; i < 8; ++i)
                (*line)[op.first() + i] = op.word(i);
        break;
    case PaletteOpKind::SetEntry:
        if (line && op.first() < 16)
            (*line)[op.first()] = op.colour();
        break;
    case PaletteOpKind::RotateRight: {
        std::size_t const first = op.first(), count = op.count();
        if (line && count > 0 && first + count <= 16)
            std::rotate(line->begin() + first, line->begin() + first + count - 1, line->begin() + first + count);
        break;
    }
    case PaletteOpKind::Backdrop:
        m_scene.backdrop = op.backdrop_index();
        break;
    }
}

} // namespace quillon::game
