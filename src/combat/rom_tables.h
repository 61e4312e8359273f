#pragma once

// Constants and lists that enemies and effects take from the cartridge, data
// tables and operands inside its code alike, read once per combat context and
// read-only afterwards. Members are named after their cartridge addresses.

#include "combat/drip_table.h"
#include "core/result.h"
#include "rom/image.h"

#include <array>
#include <cstdint>
#include <utility>
#include <vector>

namespace quillon::combat {

struct TypeParams {
    std::uint64_t routine = 0;
    std::uint16_t score_bcd = 0;
    std::uint16_t mapping_id = 0;
    std::uint8_t contact_damage = 0;
    std::uint8_t health_minus_1 = 0;

    bool operator==(TypeParams const&) const = default;
};

struct ExplosionParams {
    std::uint32_t vy_shift = 0;
    std::uint32_t vx_shift = 0;
    std::uint8_t sound = 0;

    bool operator==(ExplosionParams const&) const = default;
};

struct PuffParams {
    std::int32_t vx = 0;
    std::int32_t vy = 0;
    std::int32_t ay = 0;
    std::uint32_t param = 0;
    std::uint16_t mapping = 0;

    bool operator==(PuffParams const&) const = default;
};

struct SamuraiStep {
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    std::int32_t c = 0; // << 4

    bool operator==(SamuraiStep const&) const = default;
};

// The operands of the type $B4 routine.
struct Data01c2d1 {
    std::vector<SamuraiStep> steps;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> pairs;
    std::uint64_t count_1c3bb = 0;
    std::uint32_t word_1c306 = 0;
    std::uint32_t long_1c330 = 0;
    std::array<std::uint32_t, 5> words_a {};
    std::array<std::uint32_t, 3> words_b {};
    std::uint32_t quick_1c51e = 0;
    std::uint16_t indirect_1c2fe = 0;
    std::array<std::uint16_t, 4> indirect_words {};
    std::uint16_t word_1c2f8 = 0;

    bool operator==(Data01c2d1 const&) const = default;
};

// 244 bytes of ambient effect data copied as they stand.
struct Data0379f4 {
    std::array<std::uint8_t, 64> bytes_379fc {};
    std::array<std::uint8_t, 64> bytes_38ba0 {};
    std::array<std::uint8_t, 32> bytes_3882c {};
    std::array<std::uint8_t, 16> bytes_3881c {};
    std::array<std::uint16_t, 24> words_37e18 {};
    std::uint32_t value_3884c = 0; // bytes $3884C.. lowest first
    std::uint16_t word_37972 = 0;
    std::uint16_t word_384ac = 0;
    std::array<std::uint8_t, 4> bytes_379f4 {};
    std::array<std::uint8_t, 3> bytes_379f8 {};

    bool operator==(Data0379f4 const&) const = default;
};

struct Data036fe6 {
    std::uint16_t word_36fe6 = 0;
    std::uint16_t count_37003 = 0; // the byte plus 1
    std::uint16_t word_37066 = 0;
    std::uint8_t byte_36ff3 = 0;

    bool operator==(Data036fe6 const&) const = default;
};

using WordPairs = std::vector<std::pair<std::uint16_t, std::uint16_t>>;

struct CombatRomTables {
    std::vector<std::int16_t> sine_table; // 1,024 entries
    std::vector<std::uint16_t> data_036f46;
    std::vector<std::uint16_t> data_036a1e;
    WordPairs pairs_0303de;
    std::array<std::array<std::uint16_t, 3>, 4> triples_030500 {};
    WordPairs pairs_03051a;
    std::vector<std::uint16_t> data_036d7c;
    std::vector<std::uint16_t> data_036878;
    std::vector<std::uint16_t> data_036856;
    std::vector<std::uint16_t> data_0368ac;
    std::vector<std::uint16_t> data_036834;
    std::vector<std::uint16_t> data_036784;
    std::vector<std::uint8_t> sound_list; // 66 effect sound ids
    std::vector<TypeParams> type_params;  // 64, type code 4i
    Data01c2d1 data_01c2d1;
    DripTable drip;
    std::array<std::uint16_t, 64> data_00a148 {};
    std::uint32_t data_015cb2 = 0;
    std::int32_t data_015cb4 = 0;
    std::int32_t data_015cb6 = 0;
    std::int32_t data_015cb8 = 0; // 16.16
    std::uint32_t data_015cba = 0;
    std::int32_t data_015cbc = 0;
    std::array<std::uint16_t, 4> data_015cbe {};
    std::array<std::uint16_t, 4> data_036f3e {};
    ExplosionParams explosion_a;
    ExplosionParams explosion_b;
    PuffParams puff_a;
    PuffParams puff_b;
    std::array<std::int32_t, 4> data_0151e2 {};
    std::array<std::uint16_t, 8> data_036774 {};
    std::array<std::array<std::uint16_t, 8>, 6> data_01b9e0 {};
    std::array<std::uint16_t, 8> data_043012 {};
    std::array<std::uint16_t, 8> data_042ff2 {};
    Data036fe6 data_036fe6;
    std::uint32_t data_036f78 = 0;
    std::uint32_t data_036a54 = 0;
    std::array<std::uint32_t, 3> data_012e1a {};
    ExplosionParams explosion_c;
    std::array<std::uint16_t, 10> data_031ad6 {};
    std::uint32_t explosion_gravity = 0;
    std::uint32_t data_01522e = 0;
    Data0379f4 data_0379f4;
    std::array<std::uint16_t, 3> data_036a16 {};
    std::uint16_t data_031aee = 0;
    std::uint16_t explosion_count = 0;
    std::uint16_t explosion_angle_base = 0;
    std::uint16_t explosion_angle_mask = 0;
    std::uint16_t data_01519e = 0;
    std::uint16_t data_0151a4 = 0;
    std::uint16_t data_015234 = 0;
    std::uint16_t data_01bf26 = 0;
    std::array<std::uint8_t, 46> event_sounds {};
    std::uint8_t sound_036f37 = 0;
    std::uint8_t sound_0368ed = 0;

    bool operator==(CombatRomTables const&) const = default;
};

inline constexpr std::size_t OBJECT_TYPES = 64;

Result<CombatRomTables> load_combat_rom_tables(rom::RomBytes rom);

} // namespace quillon::combat
