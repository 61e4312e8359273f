#pragma once

// A running ninjutsu: the kind's keyframe program over the player's animation
// position (spawns, palette flashes and fades, the shake), and the sprites it
// spawns, each moved by one of eight small programs.

#include "ninjutsu_fx/art.h"
#include "render/color.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::ninjutsu_fx {

// Four CRAM lines of 16 colour words (blue bits 8-11, green 4-7, red 0-3).
using CramLines = std::array<std::uint16_t, 64>;

inline constexpr std::size_t MAX_ACTIVE_OBJECTS = 20;
inline constexpr std::size_t MAX_SPARKS = 30;

// Positions are 16.16 with whole world pixels in the high half.
struct EffectObject {
    std::int32_t x = 0, y = 0;
    std::int32_t vx = 0, vy = 0, ay = 0;
    std::int32_t phase = 0;
    std::int32_t count = 0, hold = 0, offset = 0, steps = 0, base = 0;
    std::int32_t timer = 0, ttl = 0;
    std::uint16_t mapping = 0, attr = 0; // attr bit 11: mirrored
    std::uint8_t state = 0, program = 0;
    bool active = false, hidden = false;

    bool operator==(EffectObject const&) const = default;
};

struct PieceRecord { // program 3
    std::int32_t vx = 0, vy = 0, x = 0, y = 0, mapping = 0, trail = 0;
    bool operator==(PieceRecord const&) const = default;
};
struct FlameRecord { // program 5
    std::int32_t vx = 0, vy = 0, gravity = 0;
    bool operator==(FlameRecord const&) const = default;
};
struct FlameFrame { // program 5's animation
    std::int32_t mapping = 0, tile = 0;
    bool operator==(FlameFrame const&) const = default;
};
struct RiserRecord { // program 6
    std::int32_t x = 0, delay = 0, hold = 0, step = 0;
    bool operator==(RiserRecord const&) const = default;
};

// What the programs read of the cartridge, all zero when any read failed.
struct EffectTables {
    std::array<std::int16_t, 32> shake {};
    std::array<RiserRecord, 4> risers {};
    std::array<FlameRecord, 8> flames {};
    std::array<std::uint16_t, 8> fade_targets {}; // kind 1, line 0 words 1..8
    std::array<PieceRecord, 6> pieces {};
    std::array<FlameFrame, 4> flame_frames {};
    std::array<std::uint16_t, 4> spark_mappings {};
    std::array<std::uint16_t, 7> colours_a {}, colours_b {}; // kind 3, line 0 words 1..7

    bool operator==(EffectTables const&) const = default;
};

Result<EffectTables> read_effect_tables(rom::RomBytes rom);

inline constexpr std::uint64_t RISER_DRIFT = 0x25A96; // program 6's signed byte steps

// Whole pixels; facing 1 is facing left.
struct EffectPosition {
    std::int32_t player_x = 0, player_y = 0, camera_x = 0, camera_y = 0;
    std::uint8_t facing = 0;
};

enum class RunKeyframes : bool { No, Yes };

struct NinjutsuFx {
    std::optional<NinjutsuArt> art;
    std::vector<EffectObject> objects;
    std::vector<EffectObject> sparks; // at most MAX_SPARKS
    std::optional<std::vector<std::int16_t>> sine;
    CramLines start_palettes {};
    EffectTables tables;
    std::int32_t shake = 0;
    bool palettes_taken = false;
    CramLines working {};
    std::uint16_t ticks = 0, seed = 0;
    bool loaded = false;
    // Kept for the game session.
    std::uint16_t wait = 0;
    bool finished = false;
    std::uint8_t kind = 0;

    static NinjutsuFx make(NinjutsuKind kind);

    void tick(rom::RomBytes rom, NinjutsuKind kind, RunKeyframes run, std::uint16_t anim_pos,
              EffectPosition const& position, CramLines const& cram);

    // False when 20 objects are active: the caller skips this and every later spawn of the tick.
    bool spawn(std::uint8_t program, std::int32_t sub_index, std::uint8_t facing);
    void update_objects(rom::RomBytes rom, EffectPosition const& position);
    void update_sparks();

private:
    void load(rom::RomBytes rom, NinjutsuKind kind, CramLines const& cram);
    void run_keyframes(NinjutsuKind kind, std::uint16_t t, std::uint8_t facing);
    CramLines& take_palettes();
    void push_spark(std::int32_t x, std::int32_t y);
    void run_program(EffectObject& object, rom::RomBytes rom, EffectPosition const& position);
    void orbit(EffectObject& object, EffectPosition const& position);
    void flicker(EffectObject& object, EffectPosition const& position);
    void fan_and_fall(EffectObject& object, EffectPosition const& position);
    void piece(EffectObject& object, EffectPosition const& position);
    static void puff(EffectObject& object);
    void flame(EffectObject& object, EffectPosition const& position);
    void riser(EffectObject& object, rom::RomBytes rom, EffectPosition const& position);
    void spark(EffectObject& spark);
};

// The sparks, then the objects, each list from its last entry to its first.
void draw_special_effects(NinjutsuFx const& fx, render::Frame& frame, render::Lines const& lines, std::int32_t camera_x,
                          std::int32_t camera_y);

} // namespace quillon::ninjutsu_fx
