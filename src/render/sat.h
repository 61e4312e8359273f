#pragma once

// The frame's recorded sprite table.

#include <cstdint>

namespace quillon {

struct SpriteTable {
    bool recording = false;

    // Empties the table and stops recording.
    void reset() { recording = false; }
};

} // namespace quillon
