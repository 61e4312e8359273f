/*
 * Maps each output pixel of the frame's view, at its output scale, to the 8-pixel cell and in-cell
 * offset of the scrolled position x + h, and to a per-column value.
 */
#include "viewer/scene/hd_line.h"

#include "core/fixed.h"

#include <algorithm>
#include <cmath>

namespace quillon::viewer::scene {

std::int64_t HdLine::cell_row(float y) { return saturate<std::int64_t>(std::floor(y / 8.0f)); }

void HdLine::place(render::Frame const& frame, float h, Columns const& columns, bool wave)
{
    std::int64_t const scale = frame.output_scale();
    std::size_t const count = std::size_t(frame.width()) * std::size_t(scale);
    m_first = scale * frame.view_left();
    m_cell.resize(count);
    m_fraction.resize(count);
    m_column.resize(count);
    m_samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        float const x = float(m_first + std::int64_t(i)) / float(scale);
        float const u = x + h;
        std::int64_t const cell = cell_row(u);
        m_cell[i] = cell;
        // The fraction stays in [0, 8) even for negative positions: u = −3 gives cell −1 and
        // fraction 5.
        m_fraction[i] = u - 8.0f * float(cell);
        // Nearest column, or interpolated between columns under the wave.
        float const a = std::clamp(x / 16.0f, 0.0f, 19.0f);
        std::size_t const c = std::size_t(a);
        // The index min(c, 18) + 1 never reads past entry 19, and at a = 19 the fraction is 0.
        m_column[i] = wave ? columns[c] + (a - std::trunc(a)) * (columns[std::min<std::size_t>(c, 18) + 1] - columns[c])
                           : columns[c];
    }
}

} // namespace quillon::viewer::scene
