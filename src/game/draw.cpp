// One picture of the running game: planes, nine sprite passes from the back,
// the high-priority planes, the HUD and the fades. Drawing changes nothing.

#include "game/game.h"

#include "combat/objects.h"
#include "core/fixed.h"
#include "hud/draw.h"
#include "player_assets/ninjutsu_dma.h"
#include "player_assets/draw.h"
#include "render/fade.h"
#include "render/frame.h"
#include "render/sat.h"
#include "section_combat/draw.h"

#include <algorithm>

namespace quillon::game {

namespace {

// The attribute bit an ambient object sets to have its sprites marked as high priority.
constexpr std::uint16_t ATTR_PRIORITY = 0x8000;
// The passes that draw the ghost and the player, and the weapons with ninjutsu effects.
constexpr std::uint8_t PLAYER_PASS = 2;
constexpr std::uint8_t WEAPON_PASS = 3;
constexpr std::uint16_t RIDING_HINT = 934;
constexpr std::uint16_t SHIELD_IMAGE = 98, SHIELD_IMAGE_HIGH = 134;

// What every sprite of one picture shares.
struct Painter {
    Game const& game;
    render::Frame& frame;
    // Palette lines for every sprite; ghost() copies the painter and refills these, so only the
    // copy draws in the ghost palette.
    render::Lines lines;
    section_combat::SpriteTiles tiles;
    std::int32_t camera_x;
    std::int32_t camera_y; // the sprite camera

    // Draws a combat mapping by id at a world position with the combat's tiles; an unknown id
    // draws nothing.
    void mapping(std::uint16_t id, std::int32_t x, std::int32_t y) const
    {
        auto const& mappings = game.combat().data().mappings;
        auto found = mappings.find(id);
        if (found == mappings.end())
            return;
        section_combat::CombatTileSource const source(game.combat(), false, tiles);
        draw_pieces(found->second, x, y, false, source);
    }

    // Copies at most SPRITE_MAPPING_MAX_PIECES pieces, dropping any beyond, and turns world
    // positions into screen positions by subtracting the camera with a 32-bit wrap.
    void draw_pieces(rom::SpriteMapping const& mapping, std::int32_t x, std::int32_t y, bool facing,
                     render::TileSource const& source) const
    {
        std::array<render::MappingPiece, rom::SPRITE_MAPPING_MAX_PIECES> pieces;
        std::size_t count = 0;
        for (auto const& piece : mapping.pieces) {
            if (count == pieces.size())
                break;
            pieces[count++] = { piece.width, piece.height, piece.x_offset, piece.y_offset, piece.attributes };
        }
        render::draw_mapping(frame, std::span(pieces.data(), count), lines, 0, wrap32(std::int64_t(x) - camera_x),
                             wrap32(std::int64_t(y) - camera_y), facing, render::SatWriter::Object, source);
    }

    // The shield's images come with tiles of their own; false when the mapping is missing.
    bool shielded(std::uint16_t id, std::int32_t x, std::int32_t y, bool facing) const
    {
        auto const& art = game.combat().data().extra_art;
        auto found = art.mappings.find(id);
        if (found == art.mappings.end())
            return false;
        draw_pieces(found->second, x, y, facing, player_assets::MapTileSource { art.tiles });
        return true;
    }

    // Warnings of what the ride brings: blinking at the right edge of the whole frame.
    void riding_hints() const
    {
        if (game.special().kind == riding::KIND_NONE)
            return;
        // A world x 64 pixels in from the frame's right edge, whatever the camera. Each active cue
        // whose age has bit 2 or 3 set draws one hint, which is 12 ages in every 16.
        std::int64_t const x = std::int64_t(frame.width()) - frame.origin_x() - 64 + camera_x;
        for (riding::Cue const& cue : game.special().cues.active)
            if (cue.age & 0x0C)
                mapping(RIDING_HINT, wrap32(x), wrap32(std::int64_t(80) + camera_y));
    }

    bool looking_ahead() const
    {
        // Only a ride with auto-run, in a frame wider than the 320-pixel console view, shows what
        // is coming.
        return game.special().kind != riding::KIND_NONE && frame.width() > 320 && game.special().auto_run != 0;
    }

    // Pickups the scheduler will release, shown in the wide frame before they enter the console view.
    // Live and announced pickups together stay within the pickup limit.
    void pickup_look_ahead() const
    {
        auto const& objects = game.objects();
        if (!looking_ahead() || objects.pickups.size() >= stage_objects::MAX_PICKUPS)
            return;
        thread_local std::vector<enemies::ExtraPiece> coming;
        section_combat::gather_extra_pieces(game.combat(), game.special().scroll_x, game.special().scroll_speed, {},
                                            coming);
        // Every counted piece spends budget even when it is not drawn, so pieces beyond the budget
        // stay hidden. Melee-only runs skip kinds 0 and 1 without spending. A piece is drawn only
        // when 336 or more pixels right of the camera, past the console view, and never with
        // variant 255.
        std::size_t budget = stage_objects::MAX_PICKUPS - objects.pickups.size();
        for (auto const& piece : coming) {
            if (budget == 0)
                break;
            auto const kind = piece.pickup_kind;
            auto const variant = piece.pickup_variant;
            if (objects.melee_only && kind <= 1)
                continue;
            --budget;
            if (std::int64_t(piece.x) - camera_x >= 336 && variant != 255)
                mapping(objects.tables.item_frames[kind & 7], piece.x, piece.y);
        }
    }

    // Obstacles still to spawn, placed where they will stand on the update that spawns them.
    void obstacle_look_ahead() const
    {
        auto const& objects = game.objects();
        auto const& ride = game.special();
        // Skips records already active by bit i & 31 of the mask, records whose vertical range is
        // far from the view and those the scroll has passed; a stopped or backward ride shows
        // none.
        if (!looking_ahead() || objects.records.empty() || objects.devices.size() >= stage_objects::MAX_DEVICES
            || ride.scroll_speed <= 0)
            return;
        std::int64_t const scrolled = ride.scroll_x >> 8;
        std::int64_t const view_y = game.player().camera_y;
        std::uint64_t const counter = objects.tick == 0 ? 1 : objects.tick;
        for (std::size_t i = 0; i < objects.records.size(); ++i) {
            auto const& r = objects.records[i];
            if (r.kind != stage_objects::RIDER_OBSTACLE || (objects.active_mask & (1u << (i & 31)))
                || view_y < std::int64_t(r.y_min) - 320 || view_y > std::int64_t(r.y_max) + 65
                || scrolled > std::int64_t(r.x_max) + 65)
                continue;
            // target is the scroll at which x_min is 384 pixels ahead; ticks is the updates to get
            // there, rounded up and at least 1. With scroll_x 0, x_min 400 and speed 512, target
            // is 4096 and ticks 8; counter 5 keeps 8 updates, counter 4 makes 9, and 8 updates
            // draw it at x + 56.
            std::int64_t const target = (std::int64_t(r.x_min) - 384) * 256;
            std::int64_t const distance = std::max<std::int64_t>(target - ride.scroll_x, 0);
            std::int64_t const speed = ride.scroll_speed;
            std::int64_t const ticks = std::max<std::int64_t>((distance + speed - 1) / speed, 1);
            // Records spawn only on updates with an even counter.
            std::int64_t const updates = ticks + ((counter - 1 + std::uint64_t(ticks)) & 1);
            std::uint16_t const id = r.param >= 0x100 ? 243 : 242;
            mapping(id, wrap32(std::int64_t(r.x) - 8 + 8 * updates), r.y);
        }
    }

    void player_frame(player_assets::PlayerFrame const& art, std::int32_t x, std::int32_t y, bool facing,
                      std::uint8_t exchange = 0) const
    {
        player_assets::draw_player_frame(art, frame, lines, wrap32(std::int64_t(x) - camera_x),
                                         wrap32(std::int64_t(y) - camera_y), facing, exchange);
    }

    // The raced best of a time trial, under the player, where it was this many updates in.
    void ghost() const
    {
        auto const& attempt = game.session().practice_run;
        // Nothing is drawn without a recorded race, once the attempt has outrun the recording, or
        // while the recorded frame belongs to another part.
        if (!attempt || !attempt->race || attempt->ticks >= attempt->race->frames.size())
            return;
        profile::GhostFrame const& shown = attempt->race->frames[attempt->ticks];
        if (shown.part != game.stage().part)
            return;
        // A copy with every line set to the ghost palette, so neither the ghost nor its mount uses
        // the live palettes; the mount is drawn first.
        Painter ghostly = *this;
        ghostly.lines.fill(render::PaletteRef::fixed(ghost_palette()));
        if (shown.mount)
            if (auto const* mount = frame_art(*shown.mount))
                ghostly.player_frame(*mount, shown.x, shown.y, false, 1);
        if (auto const* art = frame_art(shown.frame))
            ghostly.player_frame(*art, shown.x, shown.y, shown.mirrored);
    }

    player_assets::PlayerFrame const* frame_art(std::uint64_t id) const
    {
        auto const& frames = game.loaded().player_assets->frames;
        // An out-of-range frame id gives null, and each caller then skips drawing.
        return id < frames.size() ? &frames[id] : nullptr;
    }

    // The dropped mount, the board's pieces and the trail are drawn with the player's art.
    void player_art_ambient(std::uint8_t pass) const
    {
        // Walks the ambient list from its end, drawing only kinds that use the player's art on
        // this pass. A trail with mapping 182 uses player frame 182; anything else takes the first
        // extra frame with its mapping, and none means nothing is drawn.
        auto const& objects = game.combat().objects().ambient_objects;
        for (auto it = objects.rbegin(); it != objects.rend(); ++it) {
            if (!combat::drawn_with_player_art(it->kind) || it->draw_pass != pass)
                continue;
            player_assets::PlayerFrame const* art = nullptr;
            if (it->kind == combat::AmbientKind::RidingTrail && it->mapping == 182) {
                art = frame_art(182);
            } else {
                auto const& extra = game.loaded().player_assets->extra_frames;
                auto found = std::find_if(extra.begin(), extra.end(),
                                          [&](auto const& entry) { return entry.first == it->mapping; });
                art = found == extra.end() ? nullptr : &found->second;
            }
            if (!art)
                continue;
            // The high-priority mark is set only around this object's sprites and cleared after
            // them.
            frame.mark_high_sprites(it->attr & ATTR_PRIORITY);
            player_frame(*art, it->x, it->y, false);
            frame.mark_high_sprites(false);
        }
    }

    // Boss parts on draw pass 1, drawn during sprite pass 4 in reverse list order.
    void priority_layer_ambient() const
    {
        for (auto it = game.combat().objects().ambient_objects.rbegin();
             it != game.combat().objects().ambient_objects.rend(); ++it) {
            if (it->kind != combat::AmbientKind::BossPart || it->draw_pass != 1)
                continue;
            frame.mark_high_sprites(it->attr & ATTR_PRIORITY);
            section_combat::draw_ambient_object(game.combat(), frame, lines, tiles, camera_x, camera_y, *it);
            frame.mark_high_sprites(false);
        }
    }

    void player() const
    {
        auto const& p = game.player();
        unsigned const state = static_cast<unsigned>(p.animation.anim);
        // The player's counter stands for its motion flags: bit 0 blinks a protected player.
        std::uint64_t const flags = p.tick_count;
        // States 30, 41, 43, 46 and 62 are always drawn and never on a horse; 42 and 54 are never
        // drawn. Other states show when listed, while the invulnerable timer is under 5, on odd
        // counter values or while a shield holds, so a protected player shows every other tick.
        bool const always = state == 30 || state == 41 || state == 43 || state == 46 || state == 62;
        if (state == 42 || state == 54)
            return;
        bool const shown = always || state == 29 || state == 50 || (state >= 40 && state <= 47) || state >= 64
            || game.combat().run().invulnerable_timer < 5 || (flags & 1) || game.combat().weapons().shield_hits != 0;
        if (!shown)
            return;
        auto const [x, y] = p.pixel_position();
        // The whole player, horse and shield included, is marked high when the player's layer is
        // nonzero.
        frame.mark_high_sprites(game.combat().weapons().player_block.player_layer != 0);
        if (!always && game.special().kind == riding::KIND_HORSE)
            if (auto const* horse = frame_art(game.special().mount_frame))
                player_frame(*horse, x, y, false, 1);
        // During a ninjutsu effect the shield shows on every fourth tick, switching image every four.
        std::uint64_t const shield_flags = game.ninjutsu_fx() ? game.ninjutsu_fx()->ticks : flags;
        bool drawn = false;
        // A drawn shield image replaces the player frame; if its mapping is missing the normal
        // frame is drawn instead.
        if (game.combat().weapons().shield_hits != 0 && !(shield_flags & 3)) {
            std::uint16_t const image
                = (state >= 32 && state <= 47 ? SHIELD_IMAGE_HIGH : SHIELD_IMAGE) + ((shield_flags >> 2) & 1);
            drawn = shielded(image, x, y, p.facing_left);
        }
        // State 47 shows frame 40 while its position is at most 255 and the counter's low two bits
        // are zero.
        bool const still = state == 47 && p.animation.anim_pos <= 255 && !(flags & 3);
        if (!drawn)
            if (auto const* art = frame_art(still ? 40 : p.animation.frame))
                player_frame(*art, x, y, p.facing_left);
        frame.mark_high_sprites(false);
    }
};

// The stage's devices and their effects share the combat's sprite art.
void draw_stage_objects(Game const& game, render::Frame& frame, std::uint8_t pass, Painter const& paint)
{
    section_combat::CombatTileSource const source(game.combat(), false, paint.tiles);
    game.objects().draw(frame, game.combat().data().mappings, pass, paint.lines, source, paint.camera_x,
                        paint.camera_y);
}

// Every state other than IN is shown as a fade out.
render::Fade fade_of(Fade const& fade)
{
    return { fade.state == Fade::IN ? render::Fade::Kind::In : render::Fade::Kind::Out, fade.counter };
}

// The nine sprite passes from the back.
void draw_sprite_passes(Game const& game, render::Frame& frame, Painter const& paint)
{
    // pass is unsigned, so the loop ends when decrementing 1 gives 0. Within a pass the order is
    // player-art ambient (passes 9 and 1), combat objects, look-aheads, stage objects, boss parts,
    // weapons, then ghost and player.
    for (std::uint8_t pass = 9; pass >= 1; --pass) {
        if (pass == 9 || pass == 1)
            paint.player_art_ambient(pass);
        // The player's pass holds only the ghost and the player.
        if (pass != PLAYER_PASS) {
            section_combat::draw_combat_objects(game.combat(), frame, pass, paint.lines, paint.tiles, paint.camera_x,
                                                paint.camera_y);
            if (pass == 7)
                paint.pickup_look_ahead();
            if (pass == 6)
                paint.obstacle_look_ahead();
            draw_stage_objects(game, frame, pass, paint);
        }
        if (pass == 4)
            paint.priority_layer_ambient();
        if (pass == WEAPON_PASS) {
            section_combat::draw_weapons(game.combat(), frame, paint.lines, paint.tiles, paint.camera_x, paint.camera_y,
                                         game.combat().weapons().player_block.player_layer);
            if (game.ninjutsu_fx())
                ninjutsu_fx::draw_special_effects(*game.ninjutsu_fx(), frame, paint.lines, paint.camera_x,
                                                  paint.camera_y);
        }
        if (pass == PLAYER_PASS) {
            paint.ghost();
            paint.player();
        }
    }
}

} // namespace

void Game::draw(render::Frame& frame) const
{
    auto const& data = m_scene.assets.data;
    // The world is aligned to the camera's x range: left at 0 or more, right one console view past
    // the range but within the stage. With range 0..1000 and a 1200-pixel stage, right is 1200 and
    // the world spans 1200 pixels.
    auto const [range_left, range_right] = m_scene.camera_x_range();
    std::int64_t const stage_right = data.width_px();
    std::int64_t const left = std::max<std::int64_t>(range_left, 0);
    std::int64_t const right = std::min<std::int64_t>(range_right + 320, stage_right);
    frame.align_world(saturate<std::int32_t>(m_scene.scroll.camera_x - left), saturate<std::int32_t>(right - left));

    // Bits 4-5 of the backdrop pick the palette line and the low four bits the colour.
    std::uint8_t const backdrop_line = (m_scene.backdrop >> 4) & 3;
    frame.clear_backdrop(render::PaletteRef::cram(backdrop_line, m_scene.palettes[backdrop_line]),
                         m_scene.backdrop & 15);
    if (m_scene.cram_change)
        frame.change_cram_line({ m_scene.cram_change->line, m_scene.cram_change->cram_line,
                                 render::cram_palette(m_scene.cram_change->colors) });
    frame.begin_sprite_table();

    auto const& clip_rule = live_rule().h_interrupt_line;
    bool const clip = clip_rule && static_cast<unsigned>(m_player.animation.anim) < 64;
    std::uint32_t const clip_line
        = clip ? static_cast<std::uint32_t>(std::min<std::uint64_t>(*clip_rule + 1, 224)) : 224;
    scene::draw_stage_planes(m_scene, frame, 0, 224, clip, clip_line);
    if (clip)
        frame.clip_lines(clip_line);

    Painter const paint { *this,
                          frame,
                          render::cram_lines(m_scene.palettes),
                          { m_scene.assets.tiles },
                          m_player.camera_x,
                          m_player.camera_y };
    draw_sprite_passes(*this, frame, paint);
    // Sprites counted here go out before the high-priority planes; those added after (priority
    // ambient, markers, riding hints) go out in a second table draw after them.
    std::uint32_t const pass_sprites = frame.sprite_count();

    section_combat::draw_priority_ambient(m_combat, frame, paint.lines, paint.tiles, paint.camera_x, paint.camera_y);
    // Markers blink: shown 12 of every 16 ticks.
    if (!m_loaded.markers.empty() && (m_combat.tick().tick_count & 0x0C))
        for (PartMarker const& marker : m_loaded.markers)
            paint.mapping(marker.mapping, static_cast<std::int32_t>(marker.x), static_cast<std::int32_t>(marker.y));
    paint.riding_hints();

    frame.clip_lines(std::nullopt);
    hud::window_masks(frame);
    frame.end_sprite_table();
    frame.draw_sprite_table(0, pass_sprites);
    // With the priority effect, layers 1 skips the back plane and layers 2 the front; any other
    // value draws both high-priority filters between the two sprite draws.
    if (m_scene.effect(scene::EFFECT_PRIORITY)) {
        frame.behind_high_sprites(true);
        if (m_scene.layers != 1)
            scene::draw_plane_back(m_scene, frame, 0, 224, scene::FILTER_HIGH);
        if (m_scene.layers != 2)
            scene::draw_plane_front(m_scene, frame, 0, 224, scene::FILTER_HIGH);
        frame.behind_high_sprites(false);
    }
    frame.draw_sprite_table(pass_sprites, frame.sprite_count());
    scene::fill_wide_edges(m_scene, frame);
    frame.center_content();

    auto const& run = m_combat.run();
    hud::HudValues const values { run.displayed_score,
                                  run.shurikens,
                                  run.health,
                                  run.max_health,
                                  run.lives,
                                  m_combat.weapons().ninjutsu_stock,
                                  m_combat.weapons().ninjutsu_byte,
                                  m_session.options.infinite,
                                  m_session.options.shurikens == MELEE_ONLY_ROW };
    hud::draw_hud(*m_loaded.hud, frame, values);

    draw_practice_overlay(*this, frame);
    // The fade-in applies whenever it runs; the death fade then takes precedence over the door
    // fade, so at most two fades stack.
    if (m_presentation.fade_in.running())
        frame.fade(fade_of(m_presentation.fade_in));
    if (m_presentation.death_fade.running())
        frame.fade(fade_of(m_presentation.death_fade));
    else if (m_presentation.door_fade.running())
        frame.fade(fade_of(m_presentation.door_fade));
}

} // namespace quillon::game
