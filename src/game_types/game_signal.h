#pragma once

// A game signal: the 100-byte request that combat, enemies, bosses and the
// riding modes leave for the game instead of changing it themselves. The game
// applies the tick's signals in passes after the step that produced them.
//
// Layout, multi-byte fields little-endian:
//   0  kind     u8
//   1  arg      u8   small argument
//   2  word     u16  word argument
//   4  a        i32  first value
//   8  b        i32  second value
//   12 payload  88 bytes
// Signals are built only through the named constructors and read through the
// accessors, so each kind's fields are placed in one spot. The boss-plane kinds
// 0..8 list their fields "in order after the kind": the first two one-byte
// fields take bytes 1 and 2 (`arg` and the low byte of `word`), wider fields
// follow in `a`, `b` and the payload. A palette operation fills bytes 2..39.
// Bytes a kind does not name stay zero.

#include "game_types/palette_op.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace quillon::game_types {

enum class SignalKind : std::uint8_t {
    // Boss-drawn planes: the whole record goes to the stage's plane drawing.
    KabukiDoor = 0,
    HeadCopy = 1,
    WordMap = 2,
    ByteMap = 3,
    PackedWordMap = 4,
    PlaneFill = 5,
    PlaneRestore = 6,
    ColumnScroll = 7,
    LineScrollFill = 8,
    // Scene effects and boss art.
    WobbleOn = 9,
    WobbleOff = 10,
    LoadBossArt = 11,
    ScrollOverride = 12,
    // The game session.
    StageClear = 13,
    FightStart = 14,    // a mid-boss fight begins; also stops the riding auto-run
    PlayerLayer = 15,   // taken by the combat tick itself
    GameFlags = 16,     // accepted; the game does nothing with it
    Palette = 17,
    Reserved = 18,      // no producer; accepted and ignored
    ColumnOverride = 19,
    SpawnPickup = 20,
    KeepPlayerInView = 21,
    LimitPlayerX = 22,
    LimitCameraX = 23,
    VerticalOffset = 24,
    PinDevice = 25,
    BlockEdit = 26,
    PartMarker = 27,
    PushPlayer = 28,
    PlacePlayer = 29,
    ShoveBox = 30,      // taken by the combat tick itself
    PushBack = 31,
    MirrorOn = 32,
    FlipFacing = 33,
    MirrorAux = 34,
};

constexpr std::size_t SIGNAL_KIND_COUNT = 35;

class GameSignal {
public:
    static constexpr std::size_t SIZE = 100;
    static constexpr std::size_t PAYLOAD_AT = 12;
    static constexpr std::size_t PAYLOAD_SIZE = SIZE - PAYLOAD_AT;
    static constexpr std::size_t DEVICE_AT = 4;
    static constexpr std::size_t DEVICE_SIZE = 20;
    static constexpr std::uint16_t FIRST_MARKER_MAPPING = 932;
    using RowScroll = std::array<std::int16_t, 28>;
    using ColumnScroll = std::array<std::int16_t, 20>;
    using ColumnValues = std::array<std::int32_t, 20>;
    using Bytes = std::array<std::uint8_t, SIZE>;

    // Boss-drawn planes.
    static GameSignal kabuki_door(std::uint8_t door, std::uint8_t frame);
    static GameSignal head_copy(std::uint8_t mirrored, std::int32_t x, std::int32_t y);
    static GameSignal word_map(std::uint32_t address);
    static GameSignal byte_map(std::uint32_t address);
    static GameSignal packed_word_map(std::uint32_t code_address);
    static GameSignal plane_fill(std::uint8_t columns, std::uint8_t rows, std::uint16_t video_address,
                                 std::uint16_t name);
    static GameSignal plane_restore(std::uint8_t columns, std::uint8_t rows, std::uint16_t video_address);
    static GameSignal column_scroll(std::uint8_t plane, RowScroll const& rows, ColumnScroll const& columns);
    static GameSignal line_scroll_fill(std::uint8_t first_line, std::uint8_t line_count, std::uint8_t plane,
                                       std::uint16_t value);

    static GameSignal wobble_on(std::uint16_t amplitude, std::uint16_t phase);
    static GameSignal wobble_off();
    static GameSignal load_boss_art(std::uint8_t group);
    static GameSignal scroll_override(std::uint8_t kind, std::uint16_t amplitude, std::uint16_t phase);

    static GameSignal stage_clear();
    static GameSignal fight_start();
    static GameSignal player_layer();
    static GameSignal game_flags(std::uint16_t bits);
    static GameSignal palette(PaletteOp const& op);
    static GameSignal reserved();
    static GameSignal column_override(ColumnValues const& values);
    static GameSignal spawn_pickup(std::int32_t x, std::int32_t y, std::int32_t value, std::uint8_t pickup_kind,
                                   std::uint8_t variant);
    static GameSignal keep_player_in_view();
    static GameSignal limit_player_x(std::int32_t x);
    static GameSignal limit_camera_x(std::int32_t x);
    static GameSignal vertical_offset(std::int32_t offset);
    static GameSignal pin_device(std::int32_t active, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                 std::int32_t y2);
    static GameSignal block_edit(std::int32_t x, std::int32_t y, std::uint8_t block);
    // The low half of `command` is the marker word (x in bits 0..11, mapping
    // above), the high half its y.
    static GameSignal part_marker(std::uint32_t command);
    static GameSignal push_player(std::int32_t dx);
    static GameSignal place_player(std::int32_t x, std::int32_t y);
    static GameSignal shove_box(std::int32_t x, std::int32_t y, std::int32_t half_width, std::int32_t half_height);
    static GameSignal push_back(std::int32_t value);
    static GameSignal mirror_on();
    static GameSignal flip_facing();
    static GameSignal mirror_aux();

    Bytes const& bytes() const { return m_bytes; }

    // The raw fields.
    SignalKind kind() const { return static_cast<SignalKind>(m_bytes[0]); }
    std::uint8_t arg() const { return m_bytes[1]; }
    std::uint16_t word() const;
    std::int32_t a() const;
    std::int32_t b() const;
    std::span<std::uint8_t const, PAYLOAD_SIZE> payload() const;

    // The fields by name, grouped by the kinds that carry them.
    // KabukiDoor
    std::uint8_t door() const { return arg(); }
    std::uint8_t frame() const { return m_bytes[2]; }
    // HeadCopy; x and y also for SpawnPickup, BlockEdit, PlacePlayer, ShoveBox
    std::uint8_t mirrored() const { return arg(); }
    std::int32_t x() const { return a(); }
    std::int32_t y() const { return b(); }
    // WordMap, ByteMap, PackedWordMap
    std::uint32_t address() const;
    // PlaneFill, PlaneRestore (no name)
    std::uint8_t columns() const { return arg(); }
    std::uint8_t rows() const { return m_bytes[2]; }
    std::uint16_t video_address() const;
    std::uint16_t name() const;
    // ColumnScroll, LineScrollFill: 0 is plane A, anything else plane B
    std::uint8_t plane() const;
    RowScroll row_scroll() const;
    ColumnScroll column_scroll() const;
    std::uint8_t first_line() const { return arg(); }
    std::uint8_t line_count() const { return m_bytes[2]; }
    std::uint16_t line_value() const;
    // WobbleOn, ScrollOverride
    std::uint16_t amplitude() const { return word(); }
    std::uint16_t phase() const;
    std::uint8_t override_kind() const { return arg(); }
    // LoadBossArt, GameFlags, Palette, ColumnOverride
    std::uint8_t art_group() const { return arg(); }
    std::uint16_t flags() const { return word(); }
    PaletteOp palette_op() const;
    ColumnValues column_values() const;
    // SpawnPickup
    std::int32_t pickup_value() const;
    std::uint8_t pickup_kind() const { return m_bytes[16]; }
    std::uint8_t variant() const { return m_bytes[17]; }
    // LimitPlayerX, LimitCameraX, VerticalOffset, PushPlayer, PushBack
    std::int32_t value() const { return a(); }
    // PinDevice: active, x1, y1, x2, y2 as the stage objects take them
    std::span<std::uint8_t const, DEVICE_SIZE> device() const;
    // BlockEdit
    std::uint8_t block() const { return m_bytes[12]; }
    // PartMarker
    std::uint16_t marker_x() const { return word() & 0x0FFF; }
    std::uint16_t marker_y() const;
    std::uint16_t marker_mapping() const;
    // ShoveBox
    std::int32_t half_width() const;
    std::int32_t half_height() const;

    friend bool operator==(GameSignal const&, GameSignal const&) = default;

private:
    explicit GameSignal(SignalKind kind) { m_bytes[0] = static_cast<std::uint8_t>(kind); }
    static GameSignal with_values(SignalKind kind, std::int32_t a, std::int32_t b);
    static GameSignal boss_plane(SignalKind kind, std::uint8_t first, std::uint8_t second, std::int32_t a,
                                 std::int32_t b);
    void set_word(std::uint16_t value);
    void set_i32(std::size_t at, std::int32_t value);
    std::int32_t i32_at(std::size_t at) const;

    Bytes m_bytes {};
};

} // namespace quillon::game_types
