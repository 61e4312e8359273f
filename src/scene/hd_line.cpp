#include "scene/hd_line.h"

#include "core/fixed.h"

#include <algorithm>
#include <cmath>

namespace quillon::scene {

namespace {

// floor(value) as an integer, without the library call where the value is in range.
inline std::int64_t floor_of(float value)
{
    if (!(std::fabs(value) < 0x1p62f))
        return saturate<std::int64_t>(std::floor(value));
    std::int64_t const whole = std::int64_t(value);
    return float(whole) > value ? whole - 1 : whole;
}

} // namespace

std::int64_t HdLine::cell_row(float y) { return floor_of(y / 8.0f); }

void HdLine::prepare(render::Frame const& frame, Columns const& columns, bool wave)
{
    std::int64_t const scale = frame.output_scale();
    std::size_t const count = std::size_t(frame.width()) * std::size_t(scale);
    m_first = scale * frame.view_left();
    m_x.resize(count);
    m_column.resize(count);
    m_cell.resize(count);
    m_fraction.resize(count);
    m_run_end.resize(count);
    m_samples.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        float const x = float(m_first + std::int64_t(i)) / float(scale);
        m_x[i] = x;
        // Nearest column, or interpolated between columns under the wave.
        float const a = std::clamp(x / 16.0f, 0.0f, 19.0f);
        std::size_t const c = std::size_t(a);
        m_column[i] = wave ? columns[c] + (a - std::trunc(a)) * (columns[std::min<std::size_t>(c, 18) + 1] - columns[c])
                           : columns[c];
    }
}

void HdLine::place(float h, bool wave)
{
    std::size_t const count = m_x.size();
    // u grows along the line: a texel stays in its neighbour's cell while it is below that cell's end. Cell ends
    // are exact floats while |u| is below 2^24.
    bool const exact = count != 0 && std::fabs(m_x.front() + h) < 0x1p24f && std::fabs(m_x.back() + h) < 0x1p24f;
    std::int64_t cell = 0;
    float start = 0.0f, end = -0x1p25f;
    std::size_t run = 0;
    for (std::size_t i = 0; i < count; ++i) {
        float const u = m_x[i] + h;
        if (!exact || !(u < end)) {
            cell = cell_row(u);
            start = 8.0f * float(cell);
            end = start + 8.0f;
        }
        m_cell[i] = cell;
        m_fraction[i] = u - start;
        if (cell != m_cell[run] || (!wave && m_column[i] != m_column[run])) {
            m_run_end[run] = i;
            run = i;
        }
    }
    if (count != 0)
        m_run_end[run] = count;
}

} // namespace quillon::scene
