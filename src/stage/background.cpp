/*
 * Picks the planes a scene draws in place of the stage's own. Loaded boss planes win, each variant
 * placed on plane A or B with its own offset and palette line count. Otherwise only round 6,
 * substage 3 gets a plane A picture built from its layout, and every other stage answers nullopt.
 */
#include "stage/background.h"

namespace quillon::stage {

std::optional<BackgroundPlanes> build_background_planes(StageData const& data)
{
    BackgroundPlanes planes;
    if (data.boss_planes) {
        if (auto const* corridor = std::get_if<CorridorPlanes>(&*data.boss_planes)) {
            planes.plane_a = plane_from_cells(corridor->corridor);
            planes.plane_b = plane_from_cells(corridor->head);
            planes.plane_b->x = corridor->head_x;
            planes.plane_b->y = corridor->head_y + 272;
            planes.palette_lines = 3;
        } else if (auto const* hull = std::get_if<HullPlanes>(&*data.boss_planes)) {
            planes.plane_a = plane_from_cells(hull->hull);
            planes.palette_lines = 0;
        } else if (auto const* mech = std::get_if<MechPlanes>(&*data.boss_planes)) {
            planes.plane_b = plane_from_cells(mech->mech);
            planes.plane_b->x = mech->mech_x - 84;
            planes.plane_b->y = mech->mech_y + 304;
            planes.palette_lines = 4;
        }
        return planes;
    }
    if (data.stage.round != 6 || data.stage.substage != 3)
        return std::nullopt;
    NameTablePlane picture = NameTablePlane::make(PLANE_A_BASE);
    for (std::size_t r = 0; r < 64; ++r) {
        for (std::size_t c = 0; c < 64; ++c) {
            // Each layout entry is a 2×2 metatile, 32 entries to a column when horizontal and to a
            // row otherwise: horizontally, r = 5 and c = 9 read entry 2 + 32 * 4 = 130, cell 1 + 2
            // * 1 = 3.
            std::size_t index
                = data.orientation == Orientation::Horizontal ? r / 2 + 32 * (c / 2) : c / 2 + 32 * (r / 2);
            std::uint16_t cell = 0;
            // An entry or metatile beyond the data leaves the cell 0.
            if (index < data.layout.size() && data.layout[index] < data.metatiles.size())
                cell = data.metatiles[data.layout[index]][(c % 2) + 2 * (r % 2)];
            picture.cells[r * 64 + c] = cell;
        }
    }
    planes.plane_a = plane_from_cells(picture);
    planes.palette_lines = 4;
    return planes;
}

} // namespace quillon::stage
