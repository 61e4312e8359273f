/*
 * Provides two test doubles that player tests pass to TerrainQuery and to the Harness. GridMap is
 * a terrain of 16-pixel blocks stored column by column with 32 rows per column, so it is always
 * 512 px high; tests fill it with collision codes. FakeCombat is a CombatLink whose health and
 * death flag are plain fields. It spends one unit of a cast stock per cast and records the kind of
 * each attack spawned.
 */
#pragma once

// Test doubles: a terrain of whole 16 x 16 blocks, and combat.

#include "player/links.h"
#include "support/terrain.h"

#include <vector>

namespace quillon::player::test {

class GridMap final : public quillon::test::OpenTerrain {
public:
    explicit GridMap(unsigned columns)
        : m_columns(columns)
        , m_codes(columns * 32, 0)
    {
    }
    // The index is column * 32 + row and is not range-checked, so row must be below 32 and column
    // below the count given to the constructor.
    void set(unsigned column, unsigned row, std::uint8_t code) { m_codes[column * 32 + row] = code; }
    void fill(unsigned c0, unsigned c1, unsigned r0, unsigned r1, std::uint8_t code)
    {
        for (unsigned c = c0; c <= c1; ++c)
            for (unsigned r = r0; r <= r1; ++r)
                set(c, r, code);
    }

    std::uint32_t width_px() const override { return m_columns * 16; }
    std::uint32_t height_px() const override { return 512; }
    // Pixels convert to blocks by dividing by 16, so (40, 40) reads block (2, 2). Negative
    // coordinates are rejected before the division, because integer division rounds toward zero
    // and -1 / 16 would otherwise read column 0. Anything outside the grid answers code 0, which
    // means empty.
    std::uint8_t cell_code(std::int32_t x, std::int32_t y) const override
    {
        if (x < 0 || y < 0 || y >= 512 || static_cast<unsigned>(x / 16) >= m_columns)
            return 0;
        return m_codes[(x / 16) * 32 + y / 16];
    }

private:
    unsigned m_columns;
    std::vector<std::uint8_t> m_codes;
};

class FakeCombat final : public CombatLink {
public:
    std::uint16_t hp = 16;
    bool is_dead = false;
    std::uint8_t stock = 3;
    std::uint8_t kind = 1;
    std::vector<std::uint8_t> attacks;

    std::uint16_t health() const override { return hp; }
    void set_health(std::uint16_t value) override { hp = value; }
    bool invincible() const override { return false; }
    bool dead() const override { return is_dead; }
    void mark_dead() override { is_dead = true; }
    bool may_cast() const override { return stock > 0; }
    std::uint8_t ninjutsu_kind() const override { return kind; }
    // Casts of kind 3 do not use the stock; every other kind takes one, and may_cast turns false
    // once the stock reaches 0.
    void record_cast(std::uint8_t k) override
    {
        if (k != 3)
            --stock;
    }
    // Every spawn is recorded in `attacks`, and each one reports the same fixed result.
    AttackSpawn spawn_player_attack(std::uint8_t k, std::int32_t, std::int32_t, bool, bool, std::int32_t) override
    {
        attacks.push_back(k);
        return { 0, false };
    }
};

} // namespace quillon::player::test
