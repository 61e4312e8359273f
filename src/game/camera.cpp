// The camera of the live part, the scripted pan at its end, and the ways out
// of a part: doors, the stage's end, the exit door and the walk-on change.

#include "game/game.h"
#include "game/internal.h"

#include "core/fixed.h"
#include "rom/reader.h"

#include <algorithm>
#include <cstdlib>

namespace quillon::game {

// Adds 16.16 speeds to the position and keeps the low 16 bits as the fraction: frac_y 0xC000 plus
// speed_y 0x6000 gives 0x12000, so y gains 1 and frac_y becomes 0x2000. step_y is cleared first so
// any early return reports no vertical step.
void Autoscroll::step()
{
    step_y = 0;
    if (!vertical && !horizontal)
        return;
    if (skip_once) {
        skip_once = false;
        return;
    }
    if (!running)
        return;
    if (vertical) {
        step_y = speed_y;
        std::int32_t const t = frac_y + speed_y;
        y += t >> 16;
        frac_y = static_cast<std::uint16_t>(t);
    }
    if (horizontal) {
        std::int32_t const t = frac_x + speed_x;
        x += t >> 16;
        frac_x = static_cast<std::uint16_t>(t);
    }
}

// The least camera x; the 1-1 event holds it at 256 once it has run two ticks.
static std::int32_t left_limit(Game const& game)
{
    std::int32_t limit = game.loaded().part_bounds[game.stage().part].x_min;
    auto const& event = game.scene().scroll.event_ticks;
    if (event && *event >= 2)
        limit = std::max(limit, 256);
    return limit;
}

void Game::camera_follow()
{
    PartBounds const& bounds = live_bounds();
    stage::ScrollRule const& rule = live_rule();
    std::int32_t const left = left_limit(*this);
    // right and bottom are raised to left and top because std::clamp needs lo <= hi; with x_max
    // 200 and the 1-1 limit 256 the camera stays at 256.
    std::int32_t const right = std::max(bounds.x_max, left);
    std::int32_t const top = bounds.y_min, bottom = std::max(bounds.y_max, bounds.y_min);
    std::int32_t x = rule.fixed_camera_x ? *rule.fixed_camera_x : std::clamp(m_player.camera_x, left, right);
    std::int32_t y = rule.fixed_camera_y ? *rule.fixed_camera_y : std::clamp(m_player.camera_y, top, bottom);
    if (m_camera.autoscroll.vertical && m_camera.autoscroll.running) {
        y = std::clamp(m_camera.autoscroll.y, top, bottom);
    } else if (m_camera.autoscroll.vertical) {
        m_camera.autoscroll.y = y;
        m_camera.autoscroll.frac_y = 0;
    }
    if (m_camera.autoscroll.horizontal && m_camera.autoscroll.running) {
        x = std::clamp(m_camera.autoscroll.x, left, right);
    } else if (m_camera.autoscroll.horizontal) {
        m_camera.autoscroll.x = x;
        m_camera.autoscroll.frac_x = 0;
    }
    m_player.camera_x = x;
    m_player.camera_y = y;
}

// During a pan both limits are the pan's x; in a boss part with a confining rule or a locked view
// both are the current camera x, so the view cannot move.
std::pair<std::int32_t, std::int32_t> Game::camera_limits() const
{
    if (m_camera.pan.state != PAN_NONE)
        return { m_camera.pan.x, m_camera.pan.x };
    if ((live_part().mode_flags & MODE_BOSS_PART) && (live_rule().confine_player || m_camera.view_locked))
        return { m_player.camera_x, m_player.camera_x };
    return { left_limit(*this), live_bounds().x_max };
}

// Plane B's vertical scroll builds up in 16.16 units. A running vertical autoscroll adds twice its
// step, or nothing while the bounds hold the camera off the autoscroll y. Otherwise the pixel move
// is scaled, so a camera going from y 100 to 103 adds 3 * 65536.
void Game::publish_camera()
{
    m_scene.camera_limits = camera_limits();
    std::int32_t const c = m_player.camera_y;
    std::int64_t d = 0;
    if (m_camera.autoscroll.vertical && m_camera.autoscroll.running)
        d = c == m_camera.autoscroll.y ? 2 * std::int64_t { m_camera.autoscroll.step_y } : 0;
    else
        d = (std::int64_t { c } - m_camera.last_y) * 65536;
    m_camera.scroll_y += d;
    m_camera.last_y = c;
    m_scene.set_camera(m_player.camera_x, m_player.camera_y);
    m_scene.scroll.plane_b_y = m_camera.scroll_y;
}

// A pixel coordinate replaced in an 8.8 value, keeping the sub-pixel byte.
static std::int32_t with_pixel(std::int32_t fixed, std::int32_t pixel) { return pixel * 256 + (fixed & 0xFF); }

// Snaps the player's pixel x into camera x + 32 .. camera x + 288 and raises y to camera y + 16,
// the latter only when that line is not above zero; sub-pixel bytes are kept.
void Game::keep_player_in_view()
{
    std::int32_t const cx = m_player.camera_x, cy = m_player.camera_y;
    auto const [px, py] = m_player.pixel_position();
    if (px <= cx + 32)
        m_player.x = with_pixel(m_player.x, cx + 32);
    else if (px > cx + 288)
        m_player.x = with_pixel(m_player.x, cx + 288);
    if (cy + 16 >= 0 && py <= cy + 16)
        m_player.y = with_pixel(m_player.y, cy + 16);
}

// Precedence: a nonzero sequence, then a nonzero request, then 3 while a pan runs with the player
// grounded and the pan not yet past the exit.
std::uint8_t Game::camera_lock(std::uint8_t sequence, std::uint8_t lock_request) const
{
    if (sequence != 0)
        return sequence;
    if (lock_request != 0)
        return lock_request;
    if (m_camera.pan.state == PAN_NONE)
        return 0;
    return m_player.on_ground && m_camera.pan.x <= live_part().exit.x ? 3 : 0;
}

// Each update the pan's x moves 4 pixels while at or before the exit x, and its y moves 1 toward
// the arena's y. Pan x 100 with exit x 106 goes to 104, then 108, and arrives there once y
// matches.
void Game::camera_clamp(std::uint8_t lock_request)
{
    if (m_camera.pan.state == PAN_NONE)
        return;
    stage::PartRecord const& part = live_part();
    std::int32_t const target_y = part.arena_y;
    if (m_camera.pan.x <= part.exit.x)
        m_camera.pan.x += 4;
    if (m_camera.pan.y < target_y)
        ++m_camera.pan.y;
    else if (m_camera.pan.y > target_y)
        --m_camera.pan.y;
    bool const arrived = m_camera.pan.x > part.exit.x && m_camera.pan.y == target_y;
    m_camera.pan.state = arrived ? PAN_ARRIVED : PAN_MOVING;
    m_player.camera_x = m_camera.pan.x;
    m_player.camera_y = m_camera.pan.y;
    // The player stays within pan x + 32 .. pan x + 288 (as 8.8 values) unless the pan has arrived
    // under lock request 3.
    if (!(lock_request == 3 && arrived)) {
        std::int32_t const low = (m_camera.pan.x + 32) * 256, high = (m_camera.pan.x + 288) * 256;
        if (m_player.x < low)
            m_player.x = low;
        else if (m_player.x > high)
            m_player.x = high;
    }
    // Enemies more than 32 pixels left of the pan are defeated at once, except those whose spawn
    // record has type 0x10.
    for (auto& slot : m_combat.objects().slots) {
        bool const spared = slot.spawn_index < m_combat.objects().spawn_records.size()
            && m_combat.objects().spawn_records[slot.spawn_index].type == 0x10;
        if (!spared && slot.x < m_camera.pan.x - 32) {
            slot.state = enemies::STATE_DEFEATED;
            slot.defeat_running = 0;
        }
    }
    bool const cleared = std::all_of(m_combat.objects().slots.begin(), m_combat.objects().slots.end(),
                                     [](enemies::EnemySlot const& slot) {
                                         return slot.state == enemies::STATE_DORMANT
                                             || (slot.state == enemies::STATE_DEFEATED && !slot.defeat_running);
                                     });
    // The stage finishes only once the pan has arrived and every slot is dormant or defeated with
    // no defeat still running.
    if (arrived && cleared)
        m_requests |= REQUEST_STAGE_FINISHED;
}

// Differences are taken in 64 bits so extreme coordinates cannot overflow. The square-exit mode
// flag wins over the wide-exit view flag; a wide exit needs under 256 across and under 24 down,
// and the default ignores y.
bool exit_reached(stage::PartRecord const& part, std::int32_t x, std::int32_t y, std::uint16_t mode_flags)
{
    std::int64_t const dx = std::llabs(std::int64_t { x } - part.exit.x);
    std::int64_t const dy = std::llabs(std::int64_t { y } - part.exit.y);
    if (mode_flags & MODE_SQUARE_EXIT)
        return dx < 48 && dy < 48;
    if (part.view_flags & VIEW_WIDE_EXIT)
        return dx < 256 && dy < 24;
    return dx < 24;
}

// Only walking into the next part can return true; an exit door, a pan, the stage's end or a door
// request is started here and reports false. Nothing is checked during a pan, during a door
// sequence or in a boss part.
bool Game::check_exit()
{
    stage::PartRecord const& part = live_part();
    if (m_camera.pan.state != PAN_NONE || m_door_sequence.variant != DOOR_NONE || (part.mode_flags & MODE_BOSS_PART))
        return false;
    auto const [px, py] = m_player.pixel_position();
    if (!exit_reached(part, px, py, part.mode_flags))
        return false;
    if (part.mode_flags & MODE_EXIT_DOOR) {
        start_door_sequence();
        return false;
    }
    if (part.view_flags & VIEW_CAMERA_PAN) {
        m_camera.pan = CameraPan { m_player.camera_x, m_player.camera_y, PAN_MOVING };
        if (part.words[12] != 0)
            if (auto music = stage::trigger_music(rom_bytes()); music && *music != m_sound.current_music)
                play_music(*music);
        return false;
    }
    std::size_t const next = std::size_t { m_stage.part } + 1;
    if (next >= m_loaded.parts.size()) {
        m_requests |= REQUEST_STAGE_FINISHED;
        return false;
    }
    if (part.mode_flags & MODE_DOOR_TO_NEXT) {
        m_pending_door = next;
        m_requests |= REQUEST_DOOR;
        return false;
    }
    return walk_to_next_part();
}

// Reduces the pixel modulo 512 with floor_mod, adds the part's origin and truncates to signed 16
// bits; pixel 1030 with origin 256 gives 6 + 256 = 262.
static std::int32_t into_plane(std::int32_t pixel, std::int32_t origin)
{
    return static_cast<std::int16_t>(static_cast<std::uint16_t>(floor_mod(pixel, 512) + origin));
}

std::pair<std::int32_t, std::int32_t> plane_position(stage::PartRecord const& part, std::int32_t x, std::int32_t y)
{
    auto carry = [](std::int32_t v, std::int32_t origin) { return into_plane(v >> 8, origin) * 256 + (v & 0xFF); };
    return { carry(x, part.entry_base.x), carry(y, part.entry_base.y) };
}

// The camera is published before rebasing, so plane B's scroll and last_y hold the old part's
// values. The x jump then goes into scroll_x_offset and the y jump into scroll_y, so the picture
// does not move.
bool Game::walk_to_next_part()
{
    publish_camera();
    std::int32_t const old_camera_x = m_player.camera_x;
    m_stage.part = static_cast<std::uint8_t>(m_stage.part + 1);
    Section section = take_section(m_stage.part);
    stage::PartRecord const& part = live_part();

    auto const [x, y] = plane_position(part, m_player.x, m_player.y);
    m_player.x = x;
    m_player.y = y;
    m_player.camera_x = into_plane(m_player.camera_x, part.entry_base.x);
    m_player.camera_y = into_plane(m_player.camera_y, part.entry_base.y);
    m_scene.scroll.scroll_x_offset += old_camera_x - m_player.camera_x;

    // Word 13: bit 3 is vertical, bit 2 horizontal; with bit 0 set, bit 1 decides running, and
    // both set skip the first step. So 0x09 gives a stopped vertical scroll and 0x0B a running one
    // that waits an update.
    std::uint16_t const flags = part.words[13];
    m_camera.autoscroll.vertical = flags & 0x08;
    m_camera.autoscroll.horizontal = flags & 0x04;
    m_camera.autoscroll.running = (flags & 0x01) ? (flags & 0x02) != 0 : true;
    m_camera.autoscroll.skip_once = (flags & 0x03) == 0x03;
    m_camera.autoscroll.x = m_player.camera_x;
    m_camera.autoscroll.y = m_player.camera_y;
    m_camera.autoscroll.step_y = 0;

    m_camera.scroll_y += (std::int64_t { m_player.camera_y } - m_camera.last_y) * 65536;
    m_camera.last_y = m_player.camera_y;
    m_player.respawn_x = part.player_start.x;
    m_player.respawn_y = part.player_start.y;

    m_scene.assets = std::move(section.assets);
    m_scene.scroll.event_ticks.reset();
    replace_combat(std::move(section.combat), true);
    auto kept = m_objects.enter_section(rom_bytes(), m_stage);
    if (!kept)
        stop("previously validated section objects");
    refresh_part();
    return *kept;
}

void Game::start_door_sequence()
{
    // Part 3 reads its own anchor pair; the door leads to the next part when one exists and
    // otherwise finishes the stage.
    std::uint64_t const at = m_stage.part == 3 ? EXIT_DOOR_ANCHOR_3 : EXIT_DOOR_ANCHOR;
    auto x = rom::read_signed_word(rom_bytes(), at);
    auto y = rom::read_signed_word(rom_bytes(), at + 2);
    if (!x || !y)
        stop("validated 7-2 door anchors");
    std::size_t const next = std::size_t { m_stage.part } + 1;
    std::uint8_t action = REQUEST_STAGE_FINISHED;
    if (next < m_loaded.parts.size()) {
        m_pending_door = next;
        action = REQUEST_DOOR;
    }
    m_door_sequence = DoorSequence { *x, *y, 0, 1, action, DOOR_EXIT };
}

} // namespace quillon::game
