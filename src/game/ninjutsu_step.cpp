// A running ninjutsu takes the tick over: the effect steps, its palettes and
// shake show, the player plays his casting animation, and the effect's
// commands fire on fixed frames of that animation. Play resumes once the
// animation has finished.

#include "game/game.h"
#include "game/internal.h"

#include "render/color.h"
#include "rom/reader.h"
#include "section_combat/weapons.h"

#include <array>

namespace quillon::game {

using player_animation::Anim;

namespace {

// ROM address of the byte played as a sound when kind 1's hold countdown reaches zero. If that
// byte cannot be read, no sound is requested.
constexpr std::uint64_t HOLD_END_SOUND = 0x5F56;
// Invulnerability ticks granted when a ninjutsu ends while riding.
constexpr std::uint16_t RIDING_PROTECTION = 65;

// Sound plays the event in value, Shield sets the shield hits, ScreenAttack hits the screen with
// value as its damage, Price pays for Mijin, Hold sets the effect's wait, and Freeze starts a hold
// of at least one tick.
enum class Op : std::uint8_t { Sound, Shield, ScreenAttack, Price, Hold, Freeze };

struct Command {
    Op op;
    std::uint16_t value = 0; // the event kind, the shield hits, the damage or the hold ticks
};

// The commands of one animation frame; `kinds` has bit k for kind k.
struct FrameCommands {
    // position is the animation position the commands fire at, and count is how many entries of
    // list are used.
    std::uint8_t kinds;
    std::uint16_t position;
    std::array<Command, 8> list;
    std::size_t count;
};

// Kinds 0, 1 and 2.
constexpr std::uint8_t FIRST_THREE = 0b0111;

// Each kind and position pair appears at most once. For example, kind 1 at 0xD00 freezes, plays
// two sounds, makes four screen attacks of 1 and then holds for 304 ticks.
constexpr std::array<FrameCommands, 10> COMMANDS { {
    { FIRST_THREE, 0x500, { { { Op::Sound, 29 } } }, 1 },
    { FIRST_THREE, 0x900, { { { Op::Sound, 30 } } }, 1 },
    { 0b0001, 0xD00, { { { Op::Sound, 8 }, { Op::Freeze }, { Op::Shield, 4 } } }, 3 },
    { 0b0010,
      0xD00,
      { { { Op::Freeze },
          { Op::Sound, 10 },
          { Op::Sound, 9 },
          { Op::ScreenAttack, 1 },
          { Op::ScreenAttack, 1 },
          { Op::ScreenAttack, 1 },
          { Op::ScreenAttack, 1 },
          { Op::Hold, 304 } } },
      8 },
    { 0b0100, 0xD00, { { { Op::Sound, 12 } } }, 1 },
    { 0b1000, 0x500, { { { Op::Sound, 29 }, { Op::Freeze } } }, 2 },
    { 0b1000, 0xA00, { { { Op::Sound, 30 } } }, 1 },
    { 0b1000, 0x1400, { { { Op::Sound, 13 }, { Op::ScreenAttack, 4 } } }, 2 },
    { 0b1000, 0x1500, { { { Op::Price } } }, 1 },
    { 0b1000, 0x1C00, { { { Op::Sound, 14 }, { Op::Sound, 15 } } }, 2 },
} };

std::span<Command const> ninjutsu_commands(std::uint8_t kind, std::uint16_t position)
{
    // Only whole-step positions can fire, so 0xD40 yields nothing, and so does any kind above 3.
    if ((position & 0xFF) != 0 || kind > 3)
        return {};
    for (FrameCommands const& entry : COMMANDS)
        if ((entry.kinds >> kind & 1) && entry.position == position)
            return std::span(entry.list.data(), entry.count);
    return {};
}

// Flattens the palette lines into one array, with line n starting at slot 16n.
ninjutsu_fx::CramLines flat(assets::CramLines const& lines)
{
    ninjutsu_fx::CramLines out {};
    for (std::size_t line = 0; line < lines.size(); ++line)
        std::copy(lines[line].begin(), lines[line].end(), out.begin() + 16 * line);
    return out;
}

// The rider's pose for his board and whether he is airborne.
Anim riding_pose_after_ninjutsu(riding::SpecialState const& special)
{
    // Example: with surf 1 while airborne, the pose is 48 + 8 + 3 = 59, and with surf 0 on the
    // ground it is 48.
    return Anim { static_cast<std::uint8_t>(48 + 8 * special.surf + 3 * special.airborne) };
}

} // namespace

void Game::show_scene_palettes(std::int32_t shake)
{
    // The camera's y is offset by the shake, so a shake of 0 restores the player's camera height.
    m_scene.refresh_palettes();
    m_scene.scroll.camera_y = m_player.camera_y + shake;
}

void Game::start_ninjutsu(std::uint8_t kind)
{
    // Only the low two bits select the kind, so 5 starts kind 1.
    m_ninjutsu_fx = ninjutsu_fx::NinjutsuFx::make(static_cast<ninjutsu_fx::NinjutsuKind>(kind & 3));
    m_ninjutsu_fx->kind = static_cast<std::uint8_t>(kind & 3);
    m_session.round.used_ninjutsu = true;
    ++m_session.run.stats.ninjutsu;
    // Mijin spoils the round-4 mid-boss fight; outside a fight it marks nothing.
    if (m_ninjutsu_fx->kind == 3 && m_session.run.fight.fight_state != profile::FightTracker::IDLE)
        m_session.run.fight.fight_state |= 1;
}

// Mijin without a life left: the player dies on the spot. False ends the effect.
bool Game::pay_mijin_price()
{
    // With a life in reserve, the price is that life, health is refilled, and true lets the
    // frame's remaining commands run.
    if (m_combat.run().lives != 0) {
        --m_combat.run().lives;
        m_combat.run().health = m_combat.run().max_health;
        return true;
    }
    m_combat.run().player_dead = 1;
    m_combat.weapons().shield_hits = 0;
    m_combat.run().health = 0;
    show_scene_palettes(0);
    // A death off a board whose surf value is odd uses pose 30, and any other death uses 42. Both
    // start at position 32, with a death timer of 32.
    bool const board = m_special.kind != riding::KIND_NONE && (m_special.surf & 1);
    std::uint8_t const kind = board ? 30 : 42;
    m_player.animation.anim = Anim { kind };
    m_player.animation.anim_pos = 32;
    m_player.vx = m_player.vy = 0;
    start_death(kind, 32);
    return false;
}

// Returns true only on the finishing tick when not riding. Every other path returns false.
bool Game::special_step()
{
    if (!m_ninjutsu_fx)
        return false;
    // Moving the effect out means any return that does not move it back ends the effect. This
    // happens on the finishing tick and when the Mijin price kills the player.
    ninjutsu_fx::NinjutsuFx fx = std::move(*m_ninjutsu_fx);
    m_ninjutsu_fx.reset();
    bool const riding = m_special.kind != riding::KIND_NONE;

    if (fx.finished) {
        show_scene_palettes(0);
        if (fx.kind == 2)
            m_player.high_jump = 1;
        // Guarantees at least one hold tick after the effect ends.
        if (m_hold_ticks == 0)
            m_hold_ticks = 1;
        if (riding) {
            ++m_player.tick_count;
            m_combat.run().invulnerable_timer = RIDING_PROTECTION;
            if (m_special.tables)
                m_player.animation.frame
                    = riding::riding_frame(*m_special.tables, m_special, m_player.down_held != 0, 0);
            m_player.animation.anim = riding_pose_after_ninjutsu(m_special);
            m_player.animation.anim_pos = 0;
            m_player.animation.finished = 0;
            m_player.vy = m_special.vy;
        }
        return !riding;
    }

    auto const [px, py] = m_player.pixel_position();
    ninjutsu_fx::EffectPosition const position { px, py, m_player.camera_x, m_player.camera_y,
                                                 static_cast<std::uint8_t>(m_player.facing_left != 0) };
    auto const kind = static_cast<ninjutsu_fx::NinjutsuKind>(fx.kind);
    // Keyframes run only while no hold is counting down.
    fx.tick(rom_bytes(), kind, fx.wait == 0 ? ninjutsu_fx::RunKeyframes::Yes : ninjutsu_fx::RunKeyframes::No,
            m_player.animation.anim_pos, position, flat(m_scene.assets.cram));
    show_scene_palettes(fx.shake);
    // Once the effect has taken the palettes, its working colours replace the scene's refreshed
    // ones.
    if (fx.palettes_taken)
        m_scene.palettes = render::cram_palettes(fx.working);

    // During a hold, the animation and the commands stand still, and only the countdown moves. For
    // kind 1, the tick that reaches zero also plays the ROM sound.
    if (fx.wait != 0) {
        if (--fx.wait == 0 && fx.kind == 1)
            if (auto sound = rom::read_byte(rom_bytes(), HOLD_END_SOUND))
                request_sound(*sound);
        m_ninjutsu_fx = std::move(fx);
        return false;
    }

    // Commands fire for the current position before the animation advances. After kind 1's Hold
    // 304, the next 304 ticks take the wait branch.
    for (Command const& command : ninjutsu_commands(fx.kind, m_player.animation.anim_pos)) {
        switch (command.op) {
        case Op::Sound: event_sound(static_cast<std::uint8_t>(command.value)); break;
        case Op::Shield: m_combat.weapons().shield_hits = static_cast<std::uint8_t>(command.value); break;
        case Op::ScreenAttack:
            section_combat::apply_screen_attack(m_combat, m_player.camera_x, m_player.camera_y,
                                                static_cast<std::uint8_t>(command.value));
            break;
        case Op::Price:
            // The player is dead and the effect is dropped, so later commands in this frame never
            // run.
            if (!pay_mijin_price())
                return false;
            break;
        case Op::Hold: fx.wait = command.value; break;
        case Op::Freeze:
            if (m_hold_ticks == 0)
                m_hold_ticks = 1;
            break;
        }
    }

    ++m_player.tick_count;
    m_player.vx = m_player.vy = 0;
    player_animation::AnimInput request;
    request.on_ground = m_player.on_ground;
    m_player.animation.frame = player_animation::tick(*m_loaded.player_assets->tables, m_player.animation, request);
    // A finished animation sends the next call into the finishing branch.
    fx.finished = m_player.animation.finished != 0;
    m_ninjutsu_fx = std::move(fx);
    return false;
}

} // namespace quillon::game
