#pragma once

// A game signal: what combat, enemies, bosses and the riding modes ask of the
// game instead of changing it themselves. The game applies the tick's signals
// in passes after the step that produced them. One small struct a kind; the
// variant's alternatives stand in the order of the kinds' numbers 0..34.
//
// Values are carried as given: a door above 5 or a fill past line 224 is the
// drawing code's to refuse.

#include "game_types/palette_op.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <variant>

namespace quillon::game_types {

namespace signal {

// Boss-drawn planes: the stage's plane drawing takes these whole.
struct KabukiDoor {
    std::uint8_t door = 0;
    std::uint8_t frame = 0;
    bool operator==(KabukiDoor const&) const = default;
};

struct HeadCopy {
    std::uint8_t mirrored = 0;
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(HeadCopy const&) const = default;
};

struct WordMap {
    std::uint32_t address = 0;
    bool operator==(WordMap const&) const = default;
};

struct ByteMap {
    std::uint32_t address = 0;
    bool operator==(ByteMap const&) const = default;
};

struct PackedWordMap {
    std::uint32_t code_address = 0;
    bool operator==(PackedWordMap const&) const = default;
};

struct PlaneFill {
    std::uint8_t columns = 0;
    std::uint8_t rows = 0;
    std::uint16_t video_address = 0;
    std::uint16_t name = 0;
    bool operator==(PlaneFill const&) const = default;
};

struct PlaneRestore {
    std::uint8_t columns = 0;
    std::uint8_t rows = 0;
    std::uint16_t video_address = 0;
    bool operator==(PlaneRestore const&) const = default;
};

// Plane 0 is plane A, anything else plane B.
struct ColumnScroll {
    using Rows = std::array<std::int16_t, 28>;
    using Columns = std::array<std::int16_t, 20>;
    std::uint8_t plane = 0;
    Rows rows {};
    Columns columns {};
    bool operator==(ColumnScroll const&) const = default;
};

struct LineScrollFill {
    std::uint8_t first_line = 0;
    std::uint8_t line_count = 0;
    std::uint8_t plane = 0; // 0 is plane A, anything else plane B
    std::uint16_t value = 0;
    bool operator==(LineScrollFill const&) const = default;
};

// Scene effects and boss art.
struct WobbleOn {
    std::uint16_t amplitude = 0;
    std::uint16_t phase = 0;
    bool operator==(WobbleOn const&) const = default;
};

struct WobbleOff {
    bool operator==(WobbleOff const&) const = default;
};

struct LoadBossArt {
    std::uint8_t group = 0;
    bool operator==(LoadBossArt const&) const = default;
};

struct ScrollOverride {
    std::uint8_t kind = 0;
    std::uint16_t amplitude = 0;
    std::uint16_t phase = 0;
    bool operator==(ScrollOverride const&) const = default;
};

// The game session.
struct StageClear {
    bool operator==(StageClear const&) const = default;
};

// A mid-boss fight begins; also stops the riding auto-run.
struct FightStart {
    bool operator==(FightStart const&) const = default;
};

// Taken by the combat tick itself.
struct PlayerLayer {
    bool operator==(PlayerLayer const&) const = default;
};

// Accepted; the game does nothing with it.
struct GameFlags {
    std::uint16_t bits = 0;
    bool operator==(GameFlags const&) const = default;
};

struct Palette {
    PaletteOp op;
    bool operator==(Palette const&) const = default;
};

// No producer; accepted and ignored.
struct Reserved {
    bool operator==(Reserved const&) const = default;
};

struct ColumnOverride {
    using Values = std::array<std::int32_t, 20>;
    Values values {};
    bool operator==(ColumnOverride const&) const = default;
};

struct SpawnPickup {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t value = 0; // the schedulers' drift, 16.16
    std::uint8_t kind = 0;
    std::uint8_t variant = 0;
    bool operator==(SpawnPickup const&) const = default;
};

struct KeepPlayerInView {
    bool operator==(KeepPlayerInView const&) const = default;
};

struct LimitPlayerX {
    std::int32_t x = 0;
    bool operator==(LimitPlayerX const&) const = default;
};

struct LimitCameraX {
    std::int32_t x = 0;
    bool operator==(LimitCameraX const&) const = default;
};

struct VerticalOffset {
    std::int32_t offset = 0;
    bool operator==(VerticalOffset const&) const = default;
};

// With `active` 0 the pinned devices go; otherwise they sit at the two points.
struct PinDevice {
    std::int32_t active = 0;
    std::int32_t x1 = 0;
    std::int32_t y1 = 0;
    std::int32_t x2 = 0;
    std::int32_t y2 = 0;
    bool operator==(PinDevice const&) const = default;
};

struct BlockEdit {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::uint8_t block = 0;
    bool operator==(BlockEdit const&) const = default;
};

struct PartMarker {
    static constexpr std::uint16_t FIRST_MAPPING = 932;
    std::uint16_t x = 0;
    std::uint16_t y = 0;
    std::uint16_t mapping = FIRST_MAPPING;

    // The cartridge's marker command: the marker word in the low half (x in
    // bits 0..11, the mapping above), y in the high half.
    static constexpr PartMarker from_command(std::uint32_t command)
    {
        return { static_cast<std::uint16_t>(command & 0x0FFF), static_cast<std::uint16_t>(command >> 16),
                 static_cast<std::uint16_t>(FIRST_MAPPING + ((command >> 12) & 0xF)) };
    }
    bool operator==(PartMarker const&) const = default;
};

struct PushPlayer {
    std::int32_t dx = 0;
    bool operator==(PushPlayer const&) const = default;
};

struct PlacePlayer {
    std::int32_t x = 0;
    std::int32_t y = 0;
    bool operator==(PlacePlayer const&) const = default;
};

// Taken by the combat tick itself.
struct ShoveBox {
    std::int32_t x = 0;
    std::int32_t y = 0;
    std::int32_t half_width = 0;
    std::int32_t half_height = 0;
    bool operator==(ShoveBox const&) const = default;
};

struct PushBack {
    std::int32_t value = 0;
    bool operator==(PushBack const&) const = default;
};

struct MirrorOn {
    bool operator==(MirrorOn const&) const = default;
};

struct FlipFacing {
    bool operator==(FlipFacing const&) const = default;
};

struct MirrorAux {
    bool operator==(MirrorAux const&) const = default;
};

} // namespace signal

using GameSignal
    = std::variant<signal::KabukiDoor, signal::HeadCopy, signal::WordMap, signal::ByteMap, signal::PackedWordMap,
                   signal::PlaneFill, signal::PlaneRestore, signal::ColumnScroll, signal::LineScrollFill,
                   signal::WobbleOn, signal::WobbleOff, signal::LoadBossArt, signal::ScrollOverride, signal::StageClear,
                   signal::FightStart, signal::PlayerLayer, signal::GameFlags, signal::Palette, signal::Reserved,
                   signal::ColumnOverride, signal::SpawnPickup, signal::KeepPlayerInView, signal::LimitPlayerX,
                   signal::LimitCameraX, signal::VerticalOffset, signal::PinDevice, signal::BlockEdit,
                   signal::PartMarker, signal::PushPlayer, signal::PlacePlayer, signal::ShoveBox, signal::PushBack,
                   signal::MirrorOn, signal::FlipFacing, signal::MirrorAux>;

// The kinds the boss-drawn planes take, 0..8.
using BossPlaneSignal
    = std::variant<signal::KabukiDoor, signal::HeadCopy, signal::WordMap, signal::ByteMap, signal::PackedWordMap,
                   signal::PlaneFill, signal::PlaneRestore, signal::ColumnScroll, signal::LineScrollFill>;

// A kind's number, for the ranges of kinds each consumer takes.
template <class Kind>
inline constexpr std::size_t SIGNAL_KIND = GameSignal(std::in_place_type<Kind>).index();

static_assert(SIGNAL_KIND<signal::StageClear> == 13 && std::variant_size_v<GameSignal> == 35);

template <class Kind>
concept BossPlaneKind = SIGNAL_KIND<Kind>
<= SIGNAL_KIND<signal::LineScrollFill>;

// What the game's scene takes: the boss planes, the line effects and boss art.
template <class Kind>
concept SceneKind = SIGNAL_KIND<Kind>
<= SIGNAL_KIND<signal::ScrollOverride>;

// What the game session takes, and what it leaves alone.
template <class Kind>
concept SessionKind = !SceneKind<Kind>;

} // namespace quillon::game_types
