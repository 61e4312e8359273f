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
namespace palette = game_types::palette;
namespace signal = game_types::signal;

// A pixel value as 8.8, wrapping as the 32-bit register does.
static std::int32_t fixed_of(std::int32_t pixels) { return wrap32(std::int64_t { pixels } * 256); }

// The first pass: what a signal changes in the session, in list order.
class Game::SessionPass {
public:
    explicit SessionPass(Game& game)
        : m_game(game)
        , m_player(game.m_player)
    {
    }

    void operator()(signal::StageClear const&) { m_game.m_requests |= REQUEST_STAGE_FINISHED; }
    // The stage objects' kinds wait for their step.
    void operator()(signal::SpawnPickup const& s) { m_game.m_deferred_signals.push_back(s); }
    void operator()(signal::PinDevice const& s) { m_game.m_deferred_signals.push_back(s); }
    void operator()(signal::BlockEdit const& s) { m_game.m_deferred_signals.push_back(s); }
    void operator()(signal::ColumnOverride const& s) { m_game.m_scene.column_override = s.values; }
    void operator()(signal::KeepPlayerInView const&)
    {
        m_game.keep_player_in_view();
        m_game.m_camera.view_locked = true;
        m_game.m_scene.camera_limits = m_game.camera_limits();
    }
    void operator()(signal::LimitPlayerX const& s) { m_player.x = std::min(m_player.x, fixed_of(s.x)); }
    void operator()(signal::LimitCameraX const& s)
    {
        m_game.m_loaded.part_bounds[m_game.m_stage.part].x_max = s.x;
        m_game.m_scene.camera_limits = m_game.camera_limits();
    }
    void operator()(signal::VerticalOffset const& s) { m_game.m_scene.scroll.vertical_offset = s.offset; }
    void operator()(signal::PartMarker const& s)
    {
        if (m_game.m_loaded.markers.size() < MAX_MARKERS)
            m_game.m_loaded.markers.push_back({ s.x, s.y, s.mapping });
    }
    void operator()(signal::PushPlayer const& s)
    {
        m_player.x = wrap32(std::int64_t { m_player.x } + std::int64_t { s.dx } * 256);
    }
    void operator()(signal::PlacePlayer const& s)
    {
        m_player.x = fixed_of(s.x) | (m_player.x & 0xFF);
        m_player.y = fixed_of(s.y) | (m_player.y & 0xFF);
        m_player.vx = 0;
        m_player.vy = 0;
        m_player.settle = 0;
    }
    void operator()(signal::PushBack const& s) { m_player.push_x = s.value; }
    void operator()(signal::MirrorOn const&) { m_game.m_presentation.mirror.on = true; }
    void operator()(signal::FlipFacing const&) { m_player.facing_left ^= 1; }
    void operator()(signal::MirrorAux const&) { m_game.m_presentation.mirror.aux = true; }

    // Palettes and the scene come in later passes.
    void operator()(signal::Palette const&) { }
    template <game_types::SceneKind Kind>
    void operator()(Kind const&)
    {
    }
    // Taken by the combat tick, or asking nothing of the game.
    void operator()(signal::FightStart const&) { }
    void operator()(signal::PlayerLayer const&) { }
    void operator()(signal::GameFlags const&) { }
    void operator()(signal::Reserved const&) { }
    void operator()(signal::ShoveBox const&) { }

private:
    Game& m_game;
    player::Player& m_player;
};

// Boss art arrives in the scene's tile image. The stage's load already loaded every group its boss asks for.
static void load_boss_art_group(scene::StageScene& scene, rom::RomBytes rom, std::uint8_t group)
{
    auto& data = scene.assets.data;
    std::size_t const before = data.art_groups.size();
    if (!stage::load_boss_art(data, rom, group))
        stop("validated boss art table");
    if (group == FINAL_ARENA_ART && !stage::write_final_boss_arena(data, rom))
        stop("validated final boss arena");
    auto& tiles = scene.assets.tiles;
    for (std::size_t g = before; g < data.art_groups.size(); ++g) {
        auto const& added = data.art_groups[g];
        std::uint64_t const end = std::min<std::uint64_t>(added.first_tile + added.tile_count, tiles.size());
        for (std::uint64_t t = added.first_tile; t < end && t < data.tiles.size(); ++t)
            tiles[t] = data.tiles[t];
    }
    if (group == FINAL_ARENA_ART)
        scene.background = stage::build_background_planes(data);
}

// The patches that write name-table cells can fail partway (map data past the
// image's end, a write outside the plane); a failed one must leave no trace,
// so it is drawn on a copy. The head copy and the scroll tables cannot fail
// after writing.
template <class Kind>
constexpr bool PATCHES_CELLS
    = !std::same_as<
          Kind,
          signal::HeadCopy> && !std::same_as<Kind, signal::ColumnScroll> && !std::same_as<Kind, signal::LineScrollFill>;

// The third pass: the scene's line effects, boss art and the boss-drawn planes.
class Game::ScenePass {
public:
    explicit ScenePass(Game& game)
        : m_game(game)
        , m_scroll(game.m_scene.scroll)
    {
    }

    void operator()(signal::WobbleOn const& s)
    {
        m_scroll.wobble = { 1, static_cast<std::int16_t>(s.amplitude), s.phase };
    }
    void operator()(signal::WobbleOff const&) { m_scroll.wobble.present = 0; }
    void operator()(signal::LoadBossArt const& s) { load_boss_art_group(m_game.m_scene, m_game.rom_bytes(), s.group); }
    void operator()(signal::ScrollOverride const& s)
    {
        m_scroll.scroll_override = { 1, s.kind, static_cast<std::int16_t>(s.amplitude), s.phase };
    }
    // A boss plane patch that the cartridge cannot serve is dropped: the tick goes on.
    template <game_types::BossPlaneKind Kind>
    void operator()(Kind const& s)
    {
        if (!m_game.m_scene.background)
            return;
        auto& planes = *m_game.m_scene.background;
        if constexpr (!PATCHES_CELLS<Kind>) {
            (void)stage::draw_boss_planes(planes, m_game.rom_bytes(), s);
        } else {
            stage::BackgroundPlanes trial = planes;
            if (stage::draw_boss_planes(trial, m_game.rom_bytes(), s))
                planes = std::move(trial);
        }
    }
    // The session's kinds came in the first pass.
    template <game_types::SessionKind Kind>
    void operator()(Kind const&)
    {
    }

private:
    Game& m_game;
    stage::ScrollState& m_scroll;
};

void Game::signals(std::span<GameSignal const> list)
{
    for (GameSignal const& s : list)
        std::visit(SessionPass(*this), s);
    bool palettes_changed = false;
    for (GameSignal const& s : list) {
        if (auto const* palette = std::get_if<signal::Palette>(&s)) {
            apply_palette_op(palette->op);
            palettes_changed = true;
        }
    }
    if (palettes_changed)
        m_scene.refresh_palettes();
    for (GameSignal const& s : list)
        std::visit(ScenePass(*this), s);
}

void Game::apply_block_edit(std::int32_t x, std::int32_t y, std::uint8_t block)
{
    m_scene.assets.data.edit_block(x, y, block);
}

// The operations on the scene's four current lines; a line past 3 does nothing.
class Game::PaletteEffects {
public:
    explicit PaletteEffects(Game& game)
        : m_game(game)
        , m_cram(game.m_scene.assets.cram)
        , m_base(game.m_scene.assets.data.palettes)
    {
    }

    void operator()(palette::StopFlash const&) { m_game.m_presentation.palette_flash.active = false; }
    void operator()(palette::EndFlash const&) { m_game.m_presentation.palette_flash.active = false; }
    void operator()(palette::StartFlash const& op)
    {
        auto& flash = m_game.m_presentation.palette_flash;
        flash.program = op;
        flash.active = static_cast<unsigned>(m_game.m_player.animation.anim) < 64
            && !m_game.m_presentation.fade_in.running() && !(m_game.m_requests & REQUEST_DIED) && m_cram[1][0] != 0;
    }
    void operator()(palette::Whiten const& op)
    {
        step_toward(op.line, 16, [](std::size_t) { return palette::WHITE; });
    }
    void operator()(palette::FadeTo const& op)
    {
        step_toward(op.line, 16, [&](std::size_t i) { return op.colours[i]; });
    }
    void operator()(palette::FadeFirst const& op)
    {
        step_toward(op.line, op.count, [&](std::size_t i) { return op.colours[i]; });
    }
    void operator()(palette::FadeEntry const& op)
    {
        if (auto* line = line_at(op.line); line && op.entry < 16)
            (*line)[op.entry] = render::fade_step((*line)[op.entry], op.colour);
    }
    void operator()(palette::FillLine const& op)
    {
        if (auto* line = line_at(op.line))
            line->fill(op.colour);
    }
    void operator()(palette::FillFirst const& op)
    {
        if (auto* line = line_at(op.line))
            std::fill_n(line->begin(), std::min<std::size_t>(op.count, 16), op.colour);
    }
    void operator()(palette::FadeToBase const& op)
    {
        step_toward(op.line, 16, [&](std::size_t i) { return m_base[op.line][i]; });
    }
    void operator()(palette::RestoreBase const& op)
    {
        if (auto* line = line_at(op.line))
            *line = m_base[op.line];
    }
    void operator()(palette::SetLine const& op)
    {
        if (auto* line = line_at(op.line))
            *line = op.colours;
    }
    void operator()(palette::SetEntries const& op)
    {
        if (auto* line = line_at(op.line); line && op.first <= 8)
            std::copy(op.colours.begin(), op.colours.end(), line->begin() + op.first);
    }
    void operator()(palette::SetEntry const& op)
    {
        if (auto* line = line_at(op.line); line && op.entry < 16)
            (*line)[op.entry] = op.colour;
    }
    void operator()(palette::RotateRight const& op)
    {
        std::size_t const first = op.first, count = op.count;
        if (auto* line = line_at(op.line); line && count > 0 && first + count <= 16)
            std::rotate(line->begin() + first, line->begin() + first + count - 1, line->begin() + first + count);
    }
    void operator()(palette::Backdrop const& op) { m_game.m_scene.backdrop = op.index & 0x3F; }

private:
    using Line = assets::CramLines::value_type;

    Line* line_at(std::uint8_t number) { return number < m_cram.size() ? &m_cram[number] : nullptr; }

    // Each colour of the first `count` steps toward its target.
    template <class Target>
    void step_toward(std::uint8_t number, std::size_t count, Target target)
    {
        if (auto* line = line_at(number))
            for (std::size_t i = 0; i < std::min<std::size_t>(count, 16); ++i)
                (*line)[i] = render::fade_step((*line)[i], target(i));
    }

    Game& m_game;
    assets::CramLines& m_cram;
    assets::CramLines const& m_base;
};

void Game::apply_palette_op(PaletteOp const& op) { std::visit(PaletteEffects(*this), op); }

} // namespace quillon::game
