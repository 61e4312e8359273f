#pragma once

#include "front_vdp/loaders.h"
#include "vdp/vdp.h"

#include <cstdint>

namespace quillon::front_vdp {

// Writes word_at(i) + base for every cell i of a header's block into the name
// table, rows 128 bytes apart. Video addresses wrap at 64 KiB, so row r + 512
// lands on row r and column c + 32768 on column c: only the last 512 rows and
// 32768 columns can leave a word behind, which bounds the work of a bad header.
template <typename WordAt>
void write_map_cells(vdp::Vram& vram, MapHeader const& header, WordAt word_at)
{
    uint64_t first_row = header.height > 512 ? header.height - 512 : 0;
    uint64_t first_column = header.width > 32768 ? header.width - 32768 : 0;
    for (uint64_t row = first_row; row < header.height; ++row) {
        for (uint64_t column = first_column; column < header.width; ++column) {
            uint64_t i = row * header.width + column;
            auto address = static_cast<uint16_t>(header.address + row * 128 + column * 2);
            vdp::write_vram_word(vram, address, static_cast<uint16_t>(word_at(i) + header.base_attribute));
        }
    }
}

} // namespace quillon::front_vdp
