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

namespace quillon::scene {

// One pass's lines: the column values hold for the whole pass, so one object serves all its lines.
class HdLine {
public:
    using Columns = std::array<float, stage::SCROLL_COLUMNS>;

    // Display line `line` at offset h: for each texel row, each run of texels that reads one cell whose word
    // admit(word) accepts is handed to span(word, texel x relative to the console screen, texel row, samples).
    template <class Cells, class Admit, class Span>
    void draw(render::Frame const& frame, Cells const& cells, std::int32_t line, float h, Columns const& columns,
              bool wave, Admit const& admit, Span const& span)
    {
        if (m_x.empty())
            prepare(frame, columns, wave);
        place(h, wave);
        std::int64_t const scale = frame.output_scale();
        std::size_t const count = m_x.size();
        auto const draw_run = [&](std::size_t i, std::size_t j, std::int64_t t, std::int64_t row) {
            std::uint16_t const word = cells(m_cell[i], row);
            if (!admit(word))
                return;
            float const y = float(t) / float(scale);
            for (std::size_t k = i; k < j; ++k)
                m_samples[k] = { m_fraction[k], m_column[k] + y - 8.0f * float(row) };
            span(word, m_first + std::int64_t(i), t, std::span(m_samples).subspan(i, j - i));
        };
        std::int64_t const top = scale * line, bottom = scale * (line + 1);
        if (!wave) {
            // A run reads one cell on every texel row of the line: handed over one after the other, so that the
            // frame looks the cell's art up once.
            for (std::size_t i = 0; i < count; i = m_run_end[i])
                for (std::int64_t t = top; t < bottom; ++t)
                    draw_run(i, m_run_end[i], t, cell_row(m_column[i] + float(t) / float(scale)));
            return;
        }
        // Under the wave a run also keeps one cell row, which may change from texel row to texel row.
        for (std::int64_t t = top; t < bottom; ++t) {
            float const y = float(t) / float(scale);
            for (std::size_t i = 0; i < count;) {
                std::int64_t const row = cell_row(m_column[i] + y);
                std::size_t j = i + 1;
                while (j < m_run_end[i] && cell_row(m_column[j] + y) == row)
                    ++j;
                draw_run(i, j, t, row);
                i = j;
            }
        }
    }

private:
    static std::int64_t cell_row(float y);
    // The position and column value of every output texel of the frame's width.
    void prepare(render::Frame const& frame, Columns const& columns, bool wave);
    // The cell column of every texel at offset h, the position in it, and the runs of texels that read one cell
    // column with one column value (one cell column alone under the wave).
    void place(float h, bool wave);

    std::int64_t m_first = 0;
    std::vector<float> m_x;
    std::vector<float> m_column;
    std::vector<std::int64_t> m_cell;
    std::vector<float> m_fraction;
    std::vector<std::size_t> m_run_end; // for the first texel of each run, where it ends
    std::vector<render::TileSample> m_samples;
};

} // namespace quillon::scene
