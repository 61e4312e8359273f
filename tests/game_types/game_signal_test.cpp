#include "game_types/game_signal.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace quillon::game_types {
namespace {

// The bytes a record must hold; every byte not listed must be zero.
using Layout = std::vector<std::pair<std::size_t, std::uint8_t>>;

Layout operator+(Layout a, Layout const& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

Layout le16(std::size_t at, std::uint16_t value)
{
    return { { at, static_cast<std::uint8_t>(value) }, { at + 1, static_cast<std::uint8_t>(value >> 8) } };
}

Layout le32(std::size_t at, std::uint32_t value)
{
    return le16(at, static_cast<std::uint16_t>(value)) + le16(at + 2, static_cast<std::uint16_t>(value >> 16));
}

Layout bytes(std::initializer_list<std::pair<std::size_t, std::uint8_t>> list) { return Layout(list); }

template <std::size_t N>
void expect_layout(std::array<std::uint8_t, N> const& record, Layout const& layout, std::string const& name)
{
    std::array<std::uint8_t, N> expected {};
    for (auto [at, value] : layout) {
        ASSERT_LT(at, N) << name;
        expected[at] = value;
    }
    for (std::size_t i = 0; i < N; ++i)
        EXPECT_EQ(int(record[i]), int(expected[i])) << name << ": byte " << i;
}

// Sixteen colours that differ in every nibble position, so a shifted word shows.
constexpr PaletteOp::Colours COLOURS = { 0x0E01, 0x0D12, 0x0C23, 0x0B34, 0x0A45, 0x0956, 0x0867, 0x0778,
                                         0x0689, 0x059A, 0x04AB, 0x03BC, 0x02CD, 0x01DE, 0x00EF, 0x0FF0 };
constexpr PaletteOp::HalfLine HALF_LINE = { 0x0E01, 0x0D12, 0x0C23, 0x0B34, 0x0A45, 0x0956, 0x0867, 0x0778 };

Layout colours_at(std::size_t at, std::span<std::uint16_t const> colours)
{
    Layout layout;
    for (std::size_t i = 0; i < colours.size(); ++i)
        layout = layout + le16(at + 2 * i, colours[i]);
    return layout;
}

struct PaletteCase {
    char const* name;
    PaletteOp op;
    PaletteOpKind kind;
    Layout signal_bytes; // where the fields sit in the kind-17 signal that carries the operation
    std::uint8_t line;
    std::uint8_t first;
    std::uint16_t count;
};

// Byte offsets are those of the signal: the operation starts at byte 2.
std::vector<PaletteCase> palette_cases()
{
    auto with_op = [](std::uint16_t op) { return bytes({ { 0, 17 } }) + le16(2, op); };
    return {
        { "stop flash", PaletteOp::stop_flash(), PaletteOpKind::StopFlash, with_op(0), 0, 0, 0 },
        { "start flash: colours, line, a count up to 256", PaletteOp::start_flash(COLOURS, 256, 3),
          PaletteOpKind::StartFlash, with_op(1) + colours_at(4, COLOURS) + bytes({ { 36, 3 }, { 39, 0x01 } }), 3, 0, 256 },
        { "whiten: line in w0", PaletteOp::whiten(2), PaletteOpKind::Whiten, with_op(2) + bytes({ { 4, 2 } }), 2, 0, 0 },
        { "fade to: colours at 4..35, line at 36", PaletteOp::fade_to(COLOURS, 1), PaletteOpKind::FadeTo,
          with_op(3) + colours_at(4, COLOURS) + bytes({ { 36, 1 } }), 1, 0, 0 },
        { "fade first: line at 36, count at 37", PaletteOp::fade_first(COLOURS, 1, 12), PaletteOpKind::FadeFirst,
          with_op(4) + colours_at(4, COLOURS) + bytes({ { 36, 1 }, { 37, 12 } }), 1, 0, 12 },
        { "fade entry: colour, line, entry", PaletteOp::fade_entry(0x0ABC, 1, 12), PaletteOpKind::FadeEntry,
          with_op(5) + bytes({ { 4, 0xBC }, { 5, 0x0A }, { 6, 1 }, { 7, 12 } }), 1, 12, 0 },
        { "fill line: colour at 4, line at 6", PaletteOp::fill_line(0x0EEE, 3), PaletteOpKind::FillLine,
          with_op(6) + bytes({ { 4, 0xEE }, { 5, 0x0E }, { 6, 3 } }), 3, 0, 0 },
        { "fill first: the flash word $0801 is line 1, count 8", PaletteOp::fill_first(0x0FFF, 1, 8),
          PaletteOpKind::FillFirst, with_op(7) + bytes({ { 4, 0xFF }, { 5, 0x0F }, { 6, 1 }, { 7, 8 } }), 1, 0, 8 },
        { "fade to base", PaletteOp::fade_to_base(2), PaletteOpKind::FadeToBase, with_op(8) + bytes({ { 4, 2 } }), 2, 0, 0 },
        { "restore base", PaletteOp::restore_base(3), PaletteOpKind::RestoreBase, with_op(9) + bytes({ { 4, 3 } }), 3, 0, 0 },
        { "set line", PaletteOp::set_line(COLOURS, 1), PaletteOpKind::SetLine,
          with_op(10) + colours_at(4, COLOURS) + bytes({ { 36, 1 } }), 1, 0, 0 },
        { "set entries: eight colours, then the word $0101 (line 1, first 1) at 20", PaletteOp::set_entries(HALF_LINE, 1, 1),
          PaletteOpKind::SetEntries, with_op(11) + colours_at(4, HALF_LINE) + bytes({ { 20, 1 }, { 21, 1 } }), 1, 1, 0 },
        { "set entry: colour at 4, line at 6, entry at 7", PaletteOp::set_entry(0x0123, 1, 9), PaletteOpKind::SetEntry,
          with_op(12) + bytes({ { 4, 0x23 }, { 5, 0x01 }, { 6, 1 }, { 7, 9 } }), 1, 9, 0 },
        { "rotate right: line, first, count", PaletteOp::rotate_right(1, 13, 3), PaletteOpKind::RotateRight,
          with_op(13) + bytes({ { 4, 1 }, { 5, 13 }, { 6, 3 } }), 1, 13, 3 },
        { "end flash", PaletteOp::end_flash(), PaletteOpKind::EndFlash, with_op(14), 0, 0, 0 },
        { "backdrop", PaletteOp::backdrop(0x7F), PaletteOpKind::Backdrop, with_op(15) + bytes({ { 4, 0x7F } }), 0, 0, 0 },
    };
}

TEST(PaletteOp, EveryOperationsLayoutAndFields)
{
    std::set<int> seen;
    for (auto const& c : palette_cases()) {
        SCOPED_TRACE(c.name);
        seen.insert(int(c.kind));
        EXPECT_EQ(c.op.bytes().size(), PaletteOp::SIZE);
        EXPECT_EQ(c.op.kind(), c.kind);
        EXPECT_EQ(c.op.line(), c.line);
        EXPECT_EQ(c.op.first(), c.first);
        EXPECT_EQ(c.op.count(), c.count);

        GameSignal signal = GameSignal::palette(c.op);
        EXPECT_EQ(signal.kind(), SignalKind::Palette);
        expect_layout(signal.bytes(), c.signal_bytes, c.name);
        EXPECT_EQ(signal.palette_op(), c.op);
    }
    EXPECT_EQ(seen.size(), 16u) << "one case per operation 0..15";
}

TEST(PaletteOp, ColoursAndValues)
{
    EXPECT_EQ(PaletteOp::fade_to(COLOURS, 0).colours(), COLOURS);
    EXPECT_EQ(PaletteOp::start_flash(COLOURS, 16, 0).colours(), COLOURS);
    EXPECT_EQ(PaletteOp::set_entries(HALF_LINE, 0, 0).word(7), HALF_LINE[7]);
    EXPECT_EQ(PaletteOp::set_line(COLOURS, 0).word(16), 0) << "past w15";
    EXPECT_EQ(PaletteOp::fill_line(0x0EEE, 1).colour(), 0x0EEE);
    EXPECT_EQ(PaletteOp::set_entry(0x0123, 1, 2).colour(), 0x0123);
    EXPECT_EQ(PaletteOp::fade_entry(0x0ABC, 1, 2).colour(), 0x0ABC);
    EXPECT_EQ(PaletteOp::backdrop(0x7F).backdrop_index(), 0x3F) << "six bits";
}

// Values the game refuses are carried as given: the refusal is the applying code's.
TEST(PaletteOp, OutOfRangeValuesAreCarriedUnchanged)
{
    EXPECT_EQ(PaletteOp::set_line(COLOURS, 4).line(), 4);
    EXPECT_EQ(PaletteOp::whiten(255).line(), 255);
    EXPECT_EQ(PaletteOp::fill_first(0, 1, 40).count(), 40) << "the game takes min(count, 16)";
    EXPECT_EQ(PaletteOp::set_entries(HALF_LINE, 1, 9).first(), 9) << "a first entry above 8 does nothing";
    auto rotate = PaletteOp::rotate_right(1, 14, 3);
    EXPECT_EQ(rotate.first() + rotate.count(), 17) << "past the line's end: does nothing";
    EXPECT_EQ(PaletteOp::start_flash(COLOURS, 256, 1).count(), 256);

    // The game applies a SetEntry only when w1 & $F0FC is 0: exactly a line up to 3 and an entry up to 15.
    for (std::uint8_t line : { 0, 3, 4, 0x80, 0xFF }) {
        for (std::uint8_t entry : { 0, 15, 16, 0xF0 }) {
            auto op = PaletteOp::set_entry(0x0FFF, line, entry);
            EXPECT_EQ((op.word(1) & 0xF0FC) == 0, op.line() <= 3 && op.first() <= 15) << int(line) << " " << int(entry);
        }
    }
}

struct SignalCase {
    char const* name;
    GameSignal signal;
    SignalKind kind;
    Layout bytes;
    std::function<void(GameSignal const&)> fields;
};

// `a` and `b`; a zero is written as zero bytes, which the layout check expects anyway.
Layout at_a(std::int32_t a, std::int32_t b = 0)
{
    return le32(4, static_cast<std::uint32_t>(a)) + le32(8, static_cast<std::uint32_t>(b));
}

Layout kind_only(SignalKind kind) { return bytes({ { 0, static_cast<std::uint8_t>(kind) } }); }

GameSignal::RowScroll row_scroll()
{
    GameSignal::RowScroll rows {};
    for (std::size_t i = 0; i < rows.size(); ++i)
        rows[i] = static_cast<std::int16_t>(0x0101 * (i + 1));
    rows[27] = -2;
    return rows;
}

GameSignal::ColumnScroll column_scroll()
{
    GameSignal::ColumnScroll columns {};
    for (std::size_t i = 0; i < columns.size(); ++i)
        columns[i] = static_cast<std::int16_t>(-0x0102 * (i + 1));
    return columns;
}

GameSignal::ColumnValues column_values()
{
    GameSignal::ColumnValues values {};
    for (std::size_t i = 0; i < values.size(); ++i)
        values[i] = static_cast<std::int32_t>(0x01020300 + i) * (i % 2 ? -1 : 1);
    return values;
}

Layout words_at(std::size_t at, std::span<std::int16_t const> words)
{
    Layout layout;
    for (std::size_t i = 0; i < words.size(); ++i)
        layout = layout + le16(at + 2 * i, static_cast<std::uint16_t>(words[i]));
    return layout;
}

Layout longs_at(std::size_t at, std::span<std::int32_t const> values)
{
    Layout layout;
    for (std::size_t i = 0; i < values.size(); ++i)
        layout = layout + le32(at + 4 * i, static_cast<std::uint32_t>(values[i]));
    return layout;
}

std::vector<SignalCase> signal_cases()
{
    using K = SignalKind;
    auto k = [](K kind) { return kind_only(kind); };
    auto rows = row_scroll();
    auto columns = column_scroll();
    auto values = column_values();
    return {
        { "kabuki door: byte 1 the door, byte 2 the frame", GameSignal::kabuki_door(4, 5), K::KabukiDoor,
          k(K::KabukiDoor) + bytes({ { 1, 4 }, { 2, 5 } }),
          [](GameSignal const& s) {
              EXPECT_EQ(s.door(), 4);
              EXPECT_EQ(s.frame(), 5);
          } },
        { "head copy: mirror flag, then x and y", GameSignal::head_copy(1, -84, 0x12345678), K::HeadCopy,
          k(K::HeadCopy) + bytes({ { 1, 1 } }) + at_a(-84, 0x12345678),
          [](GameSignal const& s) {
              EXPECT_EQ(s.mirrored(), 1);
              EXPECT_EQ(s.x(), -84);
              EXPECT_EQ(s.y(), 0x12345678);
          } },
        { "word map", GameSignal::word_map(0x35A28), K::WordMap, k(K::WordMap) + at_a(0x35A28),
          [](GameSignal const& s) { EXPECT_EQ(s.address(), 0x35A28u); } },
        { "byte map", GameSignal::byte_map(0xFFFFFFF0), K::ByteMap, k(K::ByteMap) + at_a(-16),
          [](GameSignal const& s) { EXPECT_EQ(s.address(), 0xFFFFFFF0u); } },
        { "packed word map", GameSignal::packed_word_map(0x2DC18), K::PackedWordMap, k(K::PackedWordMap) + at_a(0x2DC18),
          [](GameSignal const& s) { EXPECT_EQ(s.address(), 0x2DC18u); } },
        { "plane fill: columns, rows, then address and name", GameSignal::plane_fill(64, 4, 0xDA80, 0x8123), K::PlaneFill,
          k(K::PlaneFill) + bytes({ { 1, 64 }, { 2, 4 } }) + at_a(0xDA80, 0x8123),
          [](GameSignal const& s) {
              EXPECT_EQ(s.columns(), 64);
              EXPECT_EQ(s.rows(), 4);
              EXPECT_EQ(s.video_address(), 0xDA80);
              EXPECT_EQ(s.name(), 0x8123);
          } },
        { "plane restore", GameSignal::plane_restore(5, 1, 0xE040), K::PlaneRestore,
          k(K::PlaneRestore) + bytes({ { 1, 5 }, { 2, 1 } }) + at_a(0xE040),
          [](GameSignal const& s) {
              EXPECT_EQ(s.columns(), 5);
              EXPECT_EQ(s.rows(), 1);
              EXPECT_EQ(s.video_address(), 0xE040);
          } },
        { "column scroll fills the record to its last byte", GameSignal::column_scroll(1, rows, columns), K::ColumnScroll,
          k(K::ColumnScroll) + bytes({ { 1, 1 } }) + words_at(4, rows) + words_at(60, columns),
          [rows, columns](GameSignal const& s) {
              EXPECT_EQ(s.plane(), 1);
              EXPECT_EQ(s.row_scroll(), rows);
              EXPECT_EQ(s.column_scroll(), columns);
          } },
        { "line scroll fill: first, count, then plane and value", GameSignal::line_scroll_fill(144, 32, 1, 0xFF00),
          K::LineScrollFill, k(K::LineScrollFill) + bytes({ { 1, 144 }, { 2, 32 } }) + at_a(1, 0xFF00),
          [](GameSignal const& s) {
              EXPECT_EQ(s.first_line(), 144);
              EXPECT_EQ(s.line_count(), 32);
              EXPECT_EQ(s.plane(), 1);
              EXPECT_EQ(s.line_value(), 0xFF00);
          } },
        { "wobble on: amplitude in word, phase in a", GameSignal::wobble_on(0xFFF8, 0x8001), K::WobbleOn,
          k(K::WobbleOn) + bytes({ { 2, 0xF8 }, { 3, 0xFF } }) + at_a(0x8001),
          [](GameSignal const& s) {
              EXPECT_EQ(s.amplitude(), 0xFFF8);
              EXPECT_EQ(s.phase(), 0x8001);
          } },
        { "wobble off", GameSignal::wobble_off(), K::WobbleOff, k(K::WobbleOff), nullptr },
        { "load boss art", GameSignal::load_boss_art(7), K::LoadBossArt, k(K::LoadBossArt) + bytes({ { 1, 7 } }),
          [](GameSignal const& s) { EXPECT_EQ(s.art_group(), 7); } },
        { "scroll override: kind, amplitude, phase", GameSignal::scroll_override(3, 0x0120, 0xABCD), K::ScrollOverride,
          k(K::ScrollOverride) + bytes({ { 1, 3 }, { 2, 0x20 }, { 3, 0x01 } }) + at_a(0xABCD),
          [](GameSignal const& s) {
              EXPECT_EQ(s.override_kind(), 3);
              EXPECT_EQ(s.amplitude(), 0x0120);
              EXPECT_EQ(s.phase(), 0xABCD);
          } },
        { "stage clear", GameSignal::stage_clear(), K::StageClear, k(K::StageClear), nullptr },
        { "fight start: the kind byte only", GameSignal::fight_start(), K::FightStart, k(K::FightStart), nullptr },
        { "player layer", GameSignal::player_layer(), K::PlayerLayer, k(K::PlayerLayer), nullptr },
        { "game flags", GameSignal::game_flags(0x1002), K::GameFlags, k(K::GameFlags) + bytes({ { 2, 0x02 }, { 3, 0x10 } }),
          [](GameSignal const& s) { EXPECT_EQ(s.flags(), 0x1002); } },
        { "palette", GameSignal::palette(PaletteOp::whiten(1)), K::Palette, k(K::Palette) + bytes({ { 2, 2 }, { 4, 1 } }),
          [](GameSignal const& s) { EXPECT_EQ(s.palette_op(), PaletteOp::whiten(1)); } },
        { "reserved", GameSignal::reserved(), K::Reserved, k(K::Reserved), nullptr },
        { "column override: twenty values at 4..83", GameSignal::column_override(values), K::ColumnOverride,
          k(K::ColumnOverride) + longs_at(4, values),
          [values](GameSignal const& s) {
              EXPECT_EQ(s.column_values(), values);
              // The game's view of the same bytes: a, b, then 64 payload bytes and a u64 at 76.
              EXPECT_EQ(s.a(), values[0]);
              EXPECT_EQ(s.b(), values[1]);
              EXPECT_EQ(s.payload()[76 - GameSignal::PAYLOAD_AT], static_cast<std::uint8_t>(values[18]));
          } },
        { "spawn pickup: x, y, value, kind at 16, variant at 17", GameSignal::spawn_pickup(-8, 96, 0x18000, 3, 2),
          K::SpawnPickup,
          k(K::SpawnPickup) + at_a(-8, 96) + le32(12, 0x18000) + bytes({ { 16, 3 }, { 17, 2 } }),
          [](GameSignal const& s) {
              EXPECT_EQ(s.x(), -8);
              EXPECT_EQ(s.y(), 96);
              EXPECT_EQ(s.pickup_value(), 0x18000);
              EXPECT_EQ(s.pickup_kind(), 3);
              EXPECT_EQ(s.variant(), 2);
          } },
        { "keep player in view", GameSignal::keep_player_in_view(), K::KeepPlayerInView, k(K::KeepPlayerInView), nullptr },
        { "limit player x", GameSignal::limit_player_x(432), K::LimitPlayerX, k(K::LimitPlayerX) + at_a(432),
          [](GameSignal const& s) { EXPECT_EQ(s.value(), 432); } },
        { "limit camera x", GameSignal::limit_camera_x(128), K::LimitCameraX, k(K::LimitCameraX) + at_a(128),
          [](GameSignal const& s) { EXPECT_EQ(s.value(), 128); } },
        { "vertical offset", GameSignal::vertical_offset(-3), K::VerticalOffset, k(K::VerticalOffset) + at_a(-3),
          [](GameSignal const& s) { EXPECT_EQ(s.value(), -3); } },
        { "pin device: the 20 bytes from offset 4", GameSignal::pin_device(1, 272, -8, 144, 0x7FFFFFFF), K::PinDevice,
          k(K::PinDevice) + longs_at(4, std::array<std::int32_t, 5> { 1, 272, -8, 144, 0x7FFFFFFF }),
          [](GameSignal const& s) {
              auto device = s.device();
              EXPECT_EQ(device.size(), 20u);
              EXPECT_EQ(device[0], 1);
              EXPECT_EQ(device[8], 0xF8);
              EXPECT_EQ(device[19], 0x7F);
          } },
        { "block edit: x, y, block at 12", GameSignal::block_edit(-1, 512, 0x2A), K::BlockEdit,
          k(K::BlockEdit) + at_a(-1, 512) + bytes({ { 12, 0x2A } }),
          [](GameSignal const& s) {
              EXPECT_EQ(s.x(), -1);
              EXPECT_EQ(s.y(), 512);
              EXPECT_EQ(s.block(), 0x2A);
          } },
        { "part marker: the 32-bit value at bytes 2..5", GameSignal::part_marker(0xFFFF3123), K::PartMarker,
          k(K::PartMarker) + le32(2, 0xFFFF3123),
          [](GameSignal const& s) {
              EXPECT_EQ(s.word(), 0x3123);
              EXPECT_EQ(s.marker_x(), 0x123);
              EXPECT_EQ(s.marker_mapping(), 935);
              EXPECT_EQ(s.marker_y(), 0xFFFF);
              EXPECT_EQ(s.a(), 0xFFFF) << "the high half only";
          } },
        { "push player", GameSignal::push_player(-2), K::PushPlayer, k(K::PushPlayer) + at_a(-2),
          [](GameSignal const& s) { EXPECT_EQ(s.value(), -2); } },
        { "place player", GameSignal::place_player(300, -20), K::PlacePlayer, k(K::PlacePlayer) + at_a(300, -20),
          [](GameSignal const& s) {
              EXPECT_EQ(s.x(), 300);
              EXPECT_EQ(s.y(), -20);
          } },
        { "shove box: x, y, half sizes at 12 and 16", GameSignal::shove_box(100, 200, 24, -1), K::ShoveBox,
          k(K::ShoveBox) + longs_at(4, std::array<std::int32_t, 4> { 100, 200, 24, -1 }),
          [](GameSignal const& s) {
              EXPECT_EQ(s.x(), 100);
              EXPECT_EQ(s.y(), 200);
              EXPECT_EQ(s.half_width(), 24);
              EXPECT_EQ(s.half_height(), -1);
          } },
        { "push back", GameSignal::push_back(-752), K::PushBack, k(K::PushBack) + at_a(-752),
          [](GameSignal const& s) { EXPECT_EQ(s.value(), -752); } },
        { "mirror on", GameSignal::mirror_on(), K::MirrorOn, k(K::MirrorOn), nullptr },
        { "flip facing", GameSignal::flip_facing(), K::FlipFacing, k(K::FlipFacing), nullptr },
        { "mirror aux", GameSignal::mirror_aux(), K::MirrorAux, k(K::MirrorAux), nullptr },
    };
}

TEST(GameSignal, EveryKindsLayoutAndFields)
{
    static_assert(sizeof(GameSignal) == GameSignal::SIZE);
    static_assert(GameSignal::PAYLOAD_SIZE == 88);
    std::set<int> seen;
    for (auto const& c : signal_cases()) {
        SCOPED_TRACE(c.name);
        seen.insert(int(c.kind));
        EXPECT_EQ(c.signal.kind(), c.kind);
        expect_layout(c.signal.bytes(), c.bytes, c.name);
        if (c.fields)
            c.fields(c.signal);
    }
    EXPECT_EQ(seen.size(), SIGNAL_KIND_COUNT) << "one case per kind 0..34";
}

TEST(GameSignal, RawFieldsAndPayloadView)
{
    auto signal = GameSignal::spawn_pickup(0x11223344, -1, 0x55667788, 9, 1);
    EXPECT_EQ(signal.a(), 0x11223344);
    EXPECT_EQ(signal.b(), -1);
    auto payload = signal.payload();
    EXPECT_EQ(payload.size(), 88u);
    EXPECT_EQ(payload[0], 0x88) << "payload byte 0 is record byte 12";
    EXPECT_EQ(payload[4], 9);

    // Out-of-range values the game refuses are carried as given.
    EXPECT_EQ(GameSignal::kabuki_door(200, 255).door(), 200) << "a door above 5 is refused when drawn";
    EXPECT_EQ(GameSignal::line_scroll_fill(200, 255, 0, 0).line_count(), 255) << "the fill stops at line 224";
    EXPECT_EQ(GameSignal::line_scroll_fill(0, 0, 7, 0).plane(), 7) << "any plane but 0 is plane B";
}

} // namespace
} // namespace quillon::game_types
