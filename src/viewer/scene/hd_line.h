#pragma once

// The high-resolution way of a plane line: under an art pack, a line at a fractional offset or under a column
// wave is sampled texel by texel into the HD plane, so that replacement art follows the wave as finely as the
// output scale allows. The native plane is drawn by the native ways, as without a pack.

#include "render/frame.h"
#include "stage/scroll.h"

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace quillon::viewer::scene {

class HdLine {
public:
    using Columns = std::array<float, stage::SCROLL_COLUMNS>;

    // Display line `line` at offset h: for each texel row, each run of texels that reads one cell is handed to
    // span(cell word, texel x relative to the console screen, texel row, samples).
    template <class Cells, class Span>
    void draw(render::Frame const& frame, Cells const& cells, std::int32_t line, float h, Columns const& columns,
        bool wave, Span const& span)
    {
        place(frame, h, columns, wave);
        std::int64_t const scale = frame.output_scale();
        std::size_t const count = m_cell.size();
        for (std::int64_t t = scale * line; t < scale * (line + 1); ++t) {
            float const y = float(t) / float(scale);
            for (std::size_t i = 0; i < count;) {
                std::int64_t const cell = m_cell[i];
                std::int64_t const row = cell_row(m_column[i] + y);
                // A run reads one cell: the same cell column and, under the wave, the same cell row.
                std::size_t j = i + 1;
                while (j < count && m_cell[j] == cell
                    && (wave ? cell_row(m_column[j] + y) == row : m_column[j] == m_column[i]))
                    ++j;
                for (std::size_t k = i; k < j; ++k)
                    m_samples[k] = {m_fraction[k], m_column[k] + y - 8.0f * float(row)};
                span(cells(cell, row), m_first + std::int64_t(i), t, std::span(m_samples).subspan(i, j - i));
                i = j;
            }
        }
    }

private:
    static std::int64_t cell_row(float y);
    // The cell column, the position in it and the column value of every output texel of the frame's width.
    void place(render::Frame const& frame, float h, Columns const& columns, bool wave);

    std::int64_t m_first = 0;
    std::vector<std::int64_t> m_cell;
    std::vector<float> m_fraction;
    std::vector<float> m_column;
    std::vector<render::TileSample> m_samples;
};

} // namespace quillon::viewer::scene
