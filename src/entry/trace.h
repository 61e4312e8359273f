#pragma once

// The CSV trace of a headless play run: one row per tick.

#include "core/result.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string_view>

namespace quillon::entry {

// One tick of a running game.
struct TraceRow {
    uint64_t tick = 0;
    uint32_t part = 0;
    int32_t x_fixed = 0; // 8.8
    int32_t y_fixed = 0; // 8.8
    int32_t vy = 0;      // 8.8
    int32_t camera_x = 0;
    int32_t camera_y = 0;
    bool grounded = false;
    bool complete = false;
    uint32_t round = 0;
    uint32_t substage = 0;
    uint8_t health = 0;
    uint32_t score = 0;
    uint8_t lives = 0;
};

extern std::string_view const TRACE_HEADER;

// Rows go through an 8192-byte buffer; every failure is the system's error text alone.
class TraceWriter {
public:
    // Creates the file and writes the header line.
    static Result<TraceWriter> create(std::filesystem::path const& path);

    Result<void> write_game_row(TraceRow const& row);
    // A tick with no running game (a menu or front-end screen): only the tick and whether the ending shows.
    Result<void> write_menu_row(uint64_t tick, bool ending);
    Result<void> flush();

private:
    struct Closer {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    explicit TraceWriter(std::FILE* file);
    Result<void> write(std::string_view text);

    std::unique_ptr<std::FILE, Closer> m_file;
    std::unique_ptr<char[]> m_buffer;
};

} // namespace quillon::entry
