// The scripted sequences the tick steps: the door that is blasted open and
// the death, slowed down, with its jingles at fixed points of its timer.

#include "game/game.h"
#include "game/internal.h"

#include "combat/objects.h"
#include "input/input.h"
#include "rom/reader.h"
#include "sound_ids/sound_ids.h"

namespace quillon::game {

namespace {

// ROM offsets of a door's block list and its piece table.
struct DoorTables {
    std::uint64_t blocks, pieces;
};

// The exit variant uses the exit tables; every other variant uses the start tables.
DoorTables door_tables(std::uint8_t variant)
{
    return variant == DOOR_EXIT ? DoorTables { EXIT_DOOR_BLOCKS, EXIT_DOOR_PIECES }
                                : DoorTables { START_DOOR_BLOCKS, START_DOOR_PIECES };
}

// Every door object is a bouncing piece with the draw-pass, live and layer flags set.
combat::AmbientObject door_object(std::int32_t x, std::int32_t y, std::uint16_t mapping, std::uint16_t attr,
                                  std::int32_t timer)
{
    combat::AmbientObject object;
    object.kind = combat::AmbientKind::BouncingPiece;
    object.x = x;
    object.y = y;
    object.mapping = mapping;
    object.attr = attr;
    object.timer = timer;
    // The flag bytes after the kind: the first, third and seventh are set.
    object.draw_pass = 1;
    object.live = 1;
    object.layer = 1;
    return object;
}

} // namespace

// The door's blocks open and its eight pieces fly, mirrored when the player
// stands right of the door.
void Game::open_door(DoorSequence const& door)
{
    rom::RomBytes const rom = rom_bytes();
    DoorTables const tables = door_tables(door.variant);
    auto blocks = rom::read_entry_list(rom, tables.blocks);
    if (!blocks)
        stop("validated door metatiles");
    for (auto const& block : *blocks)
        apply_block_edit(door.x + block.first, door.y + block.second, block.code);

    auto mapping = rom::read_word(rom, tables.pieces);
    if (!mapping)
        stop("validated door mapping");
    auto sine = rom::read_sine_table(rom);
    if (!sine)
        stop("validated sine table");
    bool const mirrored = door.x < m_player.pixel_position()[0];
    // One random word serves all eight pieces, so they share a fall rate between 0x3000 and
    // 0x3FFF.
    std::uint16_t const random = m_combat.tick().random.word();
    for (std::size_t i = 0; i < DOOR_PIECE_COUNT; ++i) {
        std::uint64_t const at = tables.pieces + 4 + 8 * i;
        auto dx = rom::read_signed_word(rom, at);
        auto dy = rom::read_signed_word(rom, at + 2);
        auto angle = rom::read_word(rom, at + 4);
        auto shift = rom::read_word(rom, at + 6);
        if (!dx || !dy || !angle || !shift)
            stop("validated door pieces");
        std::int32_t const s = static_cast<std::int16_t>((*sine)[*angle % 1024]);
        std::int32_t const c = static_cast<std::int16_t>((*sine)[(*angle + 256u) % 1024]);
        unsigned const k = ((*shift & 0xFFu) + 1) & 31;
        std::int32_t vx = static_cast<std::int32_t>(static_cast<std::uint32_t>(c * 4 + (c >> 2)) << k);
        std::int32_t const vy = static_cast<std::int32_t>(static_cast<std::uint32_t>(s * 4) << k);
        if (mirrored)
            vx = static_cast<std::int32_t>(0u - static_cast<std::uint32_t>(vx));
        combat::AmbientObject piece = door_object(door.x + *dx, door.y + *dy, *mapping, 0xE000, 120);
        piece.vx = vx;
        piece.vy = vy;
        piece.ay = (random & 0xFFF) | 0x3000;
        m_combat.objects().ambient_objects.push_back(piece);
    }
}

void Game::blast_door(DoorSequence const& door)
{
    // The blast flies away from the door: left for the exit variant, right otherwise, and up while
    // it falls back.
    combat::AmbientObject blast
        = door_object(door.x, door.y, 0x3AE, static_cast<std::uint16_t>((door.variant | 0x1C) * 2048), 60);
    blast.vx = door.variant == DOOR_EXIT ? -0x28000 : 0x28000;
    blast.vy = -0x18000;
    blast.ay = 0x1800;
    m_combat.objects().ambient_objects.push_back(blast);
    auto sound = sound_ids::event_sound_id(rom_bytes(), EVENT_DOOR_EXPLOSION);
    if (!sound)
        stop("validated door explosion sound");
    request_sound(*sound);
}

// Works on a copy and writes it back at the end. Step 0 counts the timer down and, at 16, keeps
// the player's 8.8 x at least 32 pixels left of the door. Step 2 from 29 opens the door on its
// 30th call. The last step clears the sequence and posts its action, returning early so the
// cleared state is not overwritten.
void Game::door_sequence_step()
{
    if (m_door_sequence.variant == DOOR_NONE)
        return;
    DoorSequence door = m_door_sequence;
    switch (door.step) {
    case 0:
        if (door.timer == 16)
            m_player.x = std::min(m_player.x, (door.x - 32) * 256);
        --door.timer;
        door.step = door.timer == 0 ? 1 : 0;
        break;
    case 1:
        door.timer = door.variant == DOOR_EXIT ? 60 : 29;
        door.step = 2;
        break;
    case 2:
        if (--door.timer >= 0)
            break;
        open_door(door);
        door.step = 3;
        break;
    case 3:
        blast_door(door);
        door.step = 4;
        door.timer = door.variant == DOOR_EXIT ? 89 : 29;
        break;
    default:
        if (--door.timer < 0) {
            m_door_sequence = DoorSequence {};
            m_requests |= door.action;
            return;
        }
        break;
    }
    m_door_sequence = door;
}

// Timer cases are tried in order. At 2048 the event depends on whether lives remain. The window
// 0x2B00 to 0x2BFF always ends the death. Below 1280 the death slows down unless the kind is 43.
// Above that, an attack press ends it early only with lives left.
DeathEvents death_events(std::uint16_t timer, std::uint8_t lives, bool attack_pressed, std::uint8_t kind)
{
    DeathEvents out;
    if (timer == 2048) {
        out.event = lives != 0 ? 25 : 24;
    } else if (timer == 32) {
        out.event = 26;
    } else if (timer >= 0x2B00 && timer <= 0x2BFF) {
        out.event = 26;
        out.over = true;
    } else if (timer < 1280) {
        out.slow_down = kind != 43;
    } else if (lives != 0 && attack_pressed) {
        out.event = 26;
        out.over = true;
    }
    return out;
}

// Events are judged on the timer before its step of 32. For kind 62 the hold is 2 or 3 ticks:
// timer 320 gives e 6 and a hold of (9 >> 3) - (6 >> 3) + 2 = 3, while timer 352 gives e 9 and a
// hold of 2.
void Game::sound_cues(std::uint16_t pressed)
{
    if (!m_death.active)
        return;
    std::uint8_t slow_down = 2;
    // A rider thrown off slows down unevenly, in steps of 3/8.
    if (m_death.kind == 62 && m_death.timer >= 256 && m_death.timer - 256 <= 1023) {
        unsigned const e = ((m_death.timer - 256u) >> 5) * 3;
        slow_down = static_cast<std::uint8_t>(((e + 3) >> 3) - (e >> 3) + 2);
    }
    using input::Button;
    bool const attack
        = pressed & (input::button_bit(Button::C) | input::button_bit(Button::B) | input::button_bit(Button::A));
    DeathEvents const events = death_events(m_death.timer, m_combat.run().lives, attack, m_death.kind);
    m_death.timer = static_cast<std::uint16_t>(m_death.timer + 32);
    if (events.event)
        event_sound(*events.event);
    if (events.slow_down)
        m_hold_ticks = slow_down;
    if (events.over)
        m_requests |= REQUEST_DIED;
}

} // namespace quillon::game
