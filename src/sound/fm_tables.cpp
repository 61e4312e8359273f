/*
 * Computes the FM and PSG lookup tables once on first use and hands out references to
 * function-local statics, whose initialisation C++ performs once even when several threads make
 * the first call together. fm_wave_table is derived from fm_tables, so its first call also builds
 * the base tables.
 */
#include "sound/fm_tables.h"

#include <cmath>
#include <numbers>
#include <vector>

namespace quillon::sound {

namespace {

FmTables build_fm_tables()
{
    FmTables tables;
    for (int i = 0; i < 1024; ++i) {
        tables.sine[i] = std::sin((i + 0.5) * 2.0 * std::numbers::pi / 1024.0);
        tables.att[i] = std::exp2(-i / 64.0);
    }
    // Vibrato depth in cents at each PM sensitivity.
    constexpr double DEPTH[8] = { 0.0, 3.4, 6.7, 10.0, 14.0, 20.0, 40.0, 80.0 };
    for (int p = 0; p < 8; ++p)
        for (int k = -7; k <= 7; ++k)
            tables.pm_ratio[p][k + 7] = p == 0 ? 1.0 : std::exp2((k / 7.0) * DEPTH[p] / 1200.0);
    return tables;
}

} // namespace

FmTables const& fm_tables()
{
    static FmTables const tables = build_fm_tables();
    return tables;
}

std::span<int16_t const> fm_wave_table()
{
    static std::vector<int16_t> const table = [] {
        FmTables const& tables = fm_tables();
        std::vector<int16_t> t((ATT_SILENT + 1) * 1024);
        // Row ATT_SILENT is never written and keeps the vector's zero fill.
        for (size_t att = 0; att < ATT_SILENT; ++att)
            for (size_t i = 0; i < 1024; ++i)
                t[att * 1024 + i]
                    = static_cast<int16_t>(static_cast<int32_t>(tables.sine[i] * tables.att[att] * 8191.0));
        return t;
    }();
    return table;
}

std::array<double, 16> const& psg_volume_table()
{
    static std::array<double, 16> const table = [] {
        std::array<double, 16> t {};
        for (int k = 0; k < 15; ++k)
            t[k] = 0.1 * std::pow(10.0, -k / 10.0);
        t[15] = 0.0;
        return t;
    }();
    return table;
}

} // namespace quillon::sound
