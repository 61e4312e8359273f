/*
 * Packs and unpacks GameSignal, a fixed-size byte record tagged with a SignalKind. Each named
 * constructor builds one kind and writes its fields at fixed offsets through the little-endian
 * helpers; the accessors read the same offsets back. Most kinds go through with_values, which
 * stores two signed 32-bit values, a at byte 4 and b at byte 8. boss_plane adds one-byte fields at
 * bytes 1 and 2, and the 16-bit word uses bytes 2..3. The same bytes mean different fields in
 * different kinds, so a reader must use the accessors that match the kind the signal was built as.
 */
#include "game_types/game_signal.h"

#include "game_types/little_endian.h"

#include <algorithm>

namespace quillon::game_types {

namespace {

// The word covers bytes 2..3, which overlaps the second one-byte field of boss_plane at byte 2, so
// one kind cannot use both.
constexpr std::size_t WORD_AT = 2;
constexpr std::size_t A_AT = 4;
constexpr std::size_t B_AT = 8;
constexpr std::size_t PALETTE_AT = 2;
// Kind 7 fills everything from `a` on: 28 row words, then 20 column words.
constexpr std::size_t ROW_SCROLL_AT = 4;
// 4 + 2 * 28 = 60, and 20 more words end at byte 100. The static_assert below ties that to SIZE,
// so changing either count fails to compile.
constexpr std::size_t COLUMN_SCROLL_AT = ROW_SCROLL_AT + 2 * 28;
// Kind 19: twenty values from `a` on.
constexpr std::size_t COLUMN_VALUES_AT = 4;
// Value, kind and variant come after a and b. Block and the half sizes reuse bytes 12 and 16 in
// other kinds.
constexpr std::size_t PICKUP_VALUE_AT = 12;
constexpr std::size_t PICKUP_KIND_AT = 16;
constexpr std::size_t PICKUP_VARIANT_AT = 17;
constexpr std::size_t BLOCK_AT = 12;
constexpr std::size_t HALF_WIDTH_AT = 12;
constexpr std::size_t HALF_HEIGHT_AT = 16;

static_assert(COLUMN_SCROLL_AT + 2 * 20 == GameSignal::SIZE, "a column scroll fills the record");
// Guarantees that the palette copy and palette_op stay inside the record.
static_assert(PALETTE_AT + PaletteOp::SIZE <= GameSignal::SIZE);

} // namespace

void GameSignal::set_word(std::uint16_t value) { put_u16(m_bytes, WORD_AT, value); }

void GameSignal::set_i32(std::size_t at, std::int32_t value)
{
    // The bit pattern is stored and i32_at casts it back, so negatives round-trip: -1 is stored as
    // 0xFFFFFFFF and read as -1.
    put_u32(m_bytes, at, static_cast<std::uint32_t>(value));
}

std::int32_t GameSignal::i32_at(std::size_t at) const { return static_cast<std::int32_t>(get_u32(m_bytes, at)); }

GameSignal GameSignal::with_values(SignalKind kind, std::int32_t a, std::int32_t b)
{
    GameSignal signal(kind);
    signal.set_i32(A_AT, a);
    signal.set_i32(B_AT, b);
    return signal;
}

// The boss-plane kinds list their fields in order after the kind: the leading
// one-byte fields take bytes 1 and 2, the wider ones `a` and `b`.
GameSignal GameSignal::boss_plane(SignalKind kind, std::uint8_t first, std::uint8_t second, std::int32_t a,
                                  std::int32_t b)
{
    GameSignal signal = with_values(kind, a, b);
    signal.m_bytes[1] = first;
    signal.m_bytes[2] = second;
    return signal;
}

GameSignal GameSignal::kabuki_door(std::uint8_t door, std::uint8_t frame)
{
    // The door goes in byte 1 and the frame in byte 2; a and b are zero.
    return boss_plane(SignalKind::KabukiDoor, door, frame, 0, 0);
}

GameSignal GameSignal::head_copy(std::uint8_t mirrored, std::int32_t x, std::int32_t y)
{
    return boss_plane(SignalKind::HeadCopy, mirrored, 0, x, y);
}

GameSignal GameSignal::word_map(std::uint32_t address)
{
    // The address is stored in a as its bit pattern; address() casts it back, so values above
    // 0x7FFFFFFF survive.
    return with_values(SignalKind::WordMap, static_cast<std::int32_t>(address), 0);
}

GameSignal GameSignal::byte_map(std::uint32_t address)
{
    return with_values(SignalKind::ByteMap, static_cast<std::int32_t>(address), 0);
}

GameSignal GameSignal::packed_word_map(std::uint32_t code_address)
{
    return with_values(SignalKind::PackedWordMap, static_cast<std::int32_t>(code_address), 0);
}

GameSignal GameSignal::plane_fill(std::uint8_t columns, std::uint8_t rows, std::uint16_t video_address,
                                  std::uint16_t name)
{
    // columns and rows go in bytes 1 and 2, video_address in a and name in b. video_address() and
    // name() truncate back to 16 bits.
    return boss_plane(SignalKind::PlaneFill, columns, rows, video_address, name);
}

GameSignal GameSignal::plane_restore(std::uint8_t columns, std::uint8_t rows, std::uint16_t video_address)
{
    return boss_plane(SignalKind::PlaneRestore, columns, rows, video_address, 0);
}

GameSignal GameSignal::column_scroll(std::uint8_t plane, RowScroll const& rows, ColumnScroll const& columns)
{
    GameSignal signal(SignalKind::ColumnScroll);
    // The plane goes in byte 1. Row words start at byte 4 and column words at byte 60, each stored
    // as a 16-bit pattern that row_scroll and column_scroll read back signed.
    signal.m_bytes[1] = plane;
    for (std::size_t i = 0; i < rows.size(); ++i)
        put_u16(signal.m_bytes, ROW_SCROLL_AT + 2 * i, static_cast<std::uint16_t>(rows[i]));
    for (std::size_t i = 0; i < columns.size(); ++i)
        put_u16(signal.m_bytes, COLUMN_SCROLL_AT + 2 * i, static_cast<std::uint16_t>(columns[i]));
    return signal;
}

GameSignal GameSignal::line_scroll_fill(std::uint8_t first_line, std::uint8_t line_count, std::uint8_t plane,
                                        std::uint16_t value)
{
    // The plane goes in a rather than byte 1, so plane() has to read this kind differently.
    return boss_plane(SignalKind::LineScrollFill, first_line, line_count, plane, value);
}

GameSignal GameSignal::wobble_on(std::uint16_t amplitude, std::uint16_t phase)
{
    // The phase goes in a and the amplitude in the word at bytes 2..3.
    GameSignal signal = with_values(SignalKind::WobbleOn, phase, 0);
    signal.set_word(amplitude);
    return signal;
}

GameSignal GameSignal::wobble_off() { return GameSignal(SignalKind::WobbleOff); }

GameSignal GameSignal::load_boss_art(std::uint8_t group)
{
    GameSignal signal(SignalKind::LoadBossArt);
    signal.m_bytes[1] = group;
    return signal;
}

GameSignal GameSignal::scroll_override(std::uint8_t kind, std::uint16_t amplitude, std::uint16_t phase)
{
    GameSignal signal = with_values(SignalKind::ScrollOverride, phase, 0);
    // The override kind goes in byte 1, the amplitude in the word and the phase in a, which
    // phase() reads back.
    signal.m_bytes[1] = kind;
    signal.set_word(amplitude);
    return signal;
}

GameSignal GameSignal::stage_clear() { return GameSignal(SignalKind::StageClear); }

GameSignal GameSignal::fight_start() { return GameSignal(SignalKind::FightStart); }

GameSignal GameSignal::player_layer() { return GameSignal(SignalKind::PlayerLayer); }

GameSignal GameSignal::game_flags(std::uint16_t bits)
{
    GameSignal signal(SignalKind::GameFlags);
    signal.set_word(bits);
    return signal;
}

GameSignal GameSignal::palette(PaletteOp const& op)
{
    GameSignal signal(SignalKind::Palette);
    // The operation's bytes start at byte 2, the offset palette_op reads from.
    std::copy(op.bytes().begin(), op.bytes().end(), signal.m_bytes.begin() + PALETTE_AT);
    return signal;
}

GameSignal GameSignal::reserved() { return GameSignal(SignalKind::Reserved); }

GameSignal GameSignal::column_override(ColumnValues const& values)
{
    GameSignal signal(SignalKind::ColumnOverride);
    for (std::size_t i = 0; i < values.size(); ++i)
        signal.set_i32(COLUMN_VALUES_AT + 4 * i, values[i]);
    return signal;
}

GameSignal GameSignal::spawn_pickup(std::int32_t x, std::int32_t y, std::int32_t value, std::uint8_t pickup_kind,
                                    std::uint8_t variant)
{
    // x and y go in a and b, the value at byte 12, the pickup kind at byte 16 and the variant at
    // byte 17.
    GameSignal signal = with_values(SignalKind::SpawnPickup, x, y);
    signal.set_i32(PICKUP_VALUE_AT, value);
    signal.m_bytes[PICKUP_KIND_AT] = pickup_kind;
    signal.m_bytes[PICKUP_VARIANT_AT] = variant;
    return signal;
}

GameSignal GameSignal::keep_player_in_view() { return GameSignal(SignalKind::KeepPlayerInView); }

GameSignal GameSignal::limit_player_x(std::int32_t x) { return with_values(SignalKind::LimitPlayerX, x, 0); }

GameSignal GameSignal::limit_camera_x(std::int32_t x) { return with_values(SignalKind::LimitCameraX, x, 0); }

GameSignal GameSignal::vertical_offset(std::int32_t offset)
{
    return with_values(SignalKind::VerticalOffset, offset, 0);
}

GameSignal GameSignal::pin_device(std::int32_t active, std::int32_t x1, std::int32_t y1, std::int32_t x2,
                                  std::int32_t y2)
{
    // active goes in a, x1 in b, then y1, x2 and y2 at bytes 12, 16 and 20.
    GameSignal signal = with_values(SignalKind::PinDevice, active, x1);
    signal.set_i32(12, y1);
    signal.set_i32(16, x2);
    signal.set_i32(20, y2);
    return signal;
}

GameSignal GameSignal::block_edit(std::int32_t x, std::int32_t y, std::uint8_t block)
{
    GameSignal signal = with_values(SignalKind::BlockEdit, x, y);
    signal.m_bytes[BLOCK_AT] = block;
    return signal;
}

GameSignal GameSignal::part_marker(std::uint32_t command)
{
    // The 32-bit value sits at bytes 2..5: the marker word, then y in the low half of `a`.
    GameSignal signal(SignalKind::PartMarker);
    // A command of 0x00403000 gives word() 0x3000 and marker_y() 0x40.
    put_u32(signal.m_bytes, WORD_AT, command);
    return signal;
}

GameSignal GameSignal::push_player(std::int32_t dx) { return with_values(SignalKind::PushPlayer, dx, 0); }

GameSignal GameSignal::place_player(std::int32_t x, std::int32_t y)
{
    return with_values(SignalKind::PlacePlayer, x, y);
}

GameSignal GameSignal::shove_box(std::int32_t x, std::int32_t y, std::int32_t half_width, std::int32_t half_height)
{
    GameSignal signal = with_values(SignalKind::ShoveBox, x, y);
    // The half sizes reuse bytes 12 and 16, the same offsets as the pickup value and kind in
    // SpawnPickup.
    signal.set_i32(HALF_WIDTH_AT, half_width);
    signal.set_i32(HALF_HEIGHT_AT, half_height);
    return signal;
}

GameSignal GameSignal::push_back(std::int32_t value) { return with_values(SignalKind::PushBack, value, 0); }

GameSignal GameSignal::mirror_on() { return GameSignal(SignalKind::MirrorOn); }

GameSignal GameSignal::flip_facing() { return GameSignal(SignalKind::FlipFacing); }

GameSignal GameSignal::mirror_aux() { return GameSignal(SignalKind::MirrorAux); }

std::uint16_t GameSignal::word() const { return get_u16(m_bytes, WORD_AT); }

std::int32_t GameSignal::a() const { return i32_at(A_AT); }

std::int32_t GameSignal::b() const { return i32_at(B_AT); }

std::span<std::uint8_t const, GameSignal::PAYLOAD_SIZE> GameSignal::payload() const
{
    // The view runs from PAYLOAD_AT to the end of the record, with a fixed extent.
    return std::span<std::uint8_t const, SIZE>(m_bytes).subspan<PAYLOAD_AT>();
}

std::uint32_t GameSignal::address() const { return static_cast<std::uint32_t>(a()); }

std::uint16_t GameSignal::video_address() const { return static_cast<std::uint16_t>(a()); }

std::uint16_t GameSignal::name() const { return static_cast<std::uint16_t>(b()); }

std::uint8_t GameSignal::plane() const
{
    // Every other kind that has a plane keeps it in the byte read by arg().
    return kind() == SignalKind::LineScrollFill ? static_cast<std::uint8_t>(a()) : arg();
}

GameSignal::RowScroll GameSignal::row_scroll() const
{
    RowScroll rows {};
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::int16_t>(get_u16(m_bytes, ROW_SCROLL_AT + 2 * i));
    return rows;
}

GameSignal::ColumnScroll GameSignal::column_scroll() const
{
    ColumnScroll columns {};
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = static_cast<std::int16_t>(get_u16(m_bytes, COLUMN_SCROLL_AT + 2 * i));
    return columns;
}

std::uint16_t GameSignal::line_value() const { return static_cast<std::uint16_t>(b()); }

std::uint16_t GameSignal::phase() const { return static_cast<std::uint16_t>(a()); }

PaletteOp GameSignal::palette_op() const
{
    return PaletteOp::from_bytes(std::span<std::uint8_t const, SIZE>(m_bytes).subspan<PALETTE_AT, PaletteOp::SIZE>());
}

GameSignal::ColumnValues GameSignal::column_values() const
{
    ColumnValues values {};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = i32_at(COLUMN_VALUES_AT + 4 * i);
    return values;
}

std::int32_t GameSignal::pickup_value() const { return i32_at(PICKUP_VALUE_AT); }

std::span<std::uint8_t const, GameSignal::DEVICE_SIZE> GameSignal::device() const
{
    return std::span<std::uint8_t const, SIZE>(m_bytes).subspan<DEVICE_AT, DEVICE_SIZE>();
}

std::uint16_t GameSignal::marker_y() const { return static_cast<std::uint16_t>(a()); }

std::uint16_t GameSignal::marker_mapping() const
{
    // The word's top four bits pick one of 16 mappings counted from FIRST_MARKER_MAPPING; word
    // 0x3000 gives FIRST_MARKER_MAPPING + 3.
    return static_cast<std::uint16_t>(FIRST_MARKER_MAPPING + (word() >> 12));
}

std::int32_t GameSignal::half_width() const { return i32_at(HALF_WIDTH_AT); }

std::int32_t GameSignal::half_height() const { return i32_at(HALF_HEIGHT_AT); }

} // namespace quillon::game_types
