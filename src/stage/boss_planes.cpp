/*
 * Builds the name-table planes that boss stages redraw, and applies the redraw requests sent while
 * they run. Three writers each put a width by height rectangle at the address in a video command,
 * rows PLANE_ROW_BYTES apart, adding a base to each entry. They handle byte maps, word maps read
 * straight from the image, and LZ-packed word maps whose operands come from a fixed code pattern.
 * load_boss_planes fills the corridor, hull or mech planes once, and plane_from_cells keeps a
 * pristine copy that PlaneRestore and HeadCopy later read back. draw_boss_planes routes each
 * signal to its writer on the plane its address selects.
 */
#include "stage/boss_planes.h"

#include "rom/reader.h"
#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <algorithm>
#include <fmt/format.h>

namespace quillon::stage {

// Entries past the end of bytes are written as base + 0, the sum wraps at 16 bits, and whether the
// command's address is even is passed with every write.
Result<void> write_byte_map(NameTablePlane& plane, std::uint32_t command, std::uint16_t base, std::uint64_t width,
                            std::uint64_t height, std::span<std::uint8_t const> bytes)
{
    std::uint32_t start = video_address(command);
    bool valid = video_address_even(command);
    for (std::uint64_t r = 0; r < height; ++r) {
        for (std::uint64_t q = 0; q < width; ++q) {
            std::uint64_t i = r * width + q;
            std::uint8_t byte = i < bytes.size() ? bytes[i] : 0;
            TRY(plane.write(static_cast<std::uint32_t>(start + PLANE_ROW_BYTES * r + 2 * q),
                            static_cast<std::uint16_t>(base + byte), valid));
        }
    }
    return {};
}

// Layout at address: the command long, the base word, width less one, height less one, then the
// words row by row from address + 10. A read past the image fails the map and leaves the rows
// already written in place.
Result<void> write_word_map(NameTablePlane& plane, rom::RomBytes rom, std::uint64_t address)
{
    auto command = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, address)));
    std::uint16_t base = TRY(rom::read_word(rom, address + 4));
    std::uint64_t width = TRY(rom::read_word(rom, address + 6)) + 1u;
    std::uint64_t height = TRY(rom::read_word(rom, address + 8)) + 1u;
    std::uint32_t start = video_address(command);
    bool valid = video_address_even(command);
    for (std::uint64_t r = 0; r < height; ++r) {
        for (std::uint64_t q = 0; q < width; ++q) {
            std::uint16_t word = TRY(rom::read_word(rom, address + 10 + 2 * (r * width + q)));
            TRY(plane.write(static_cast<std::uint32_t>(start + PLANE_ROW_BYTES * r + 2 * q),
                            static_cast<std::uint16_t>(base + word), valid));
        }
    }
    return {};
}

Result<WordMapCode> read_word_map_code(rom::RomBytes rom, std::uint64_t b)
{
    auto mismatch = [&] { return fail(fmt::format("no Func_00429A call at ${:06x}", b)); };
    // The words at offsets 0, 6, 12 and 20, the bytes at 16 and 18 and the long at 22 must all
    // match this fixed pattern before any operand is taken.
    if (TRY(rom::read_word(rom, b)) != 0x43F9 || TRY(rom::read_word(rom, b + 6)) != 0x203C
        || TRY(rom::read_word(rom, b + 12)) != 0x363C || TRY(rom::read_word(rom, b + 20)) != 0x4EB9
        || TRY(rom::read_byte(rom, b + 16)) != 0x72 || TRY(rom::read_byte(rom, b + 18)) != 0x74
        || TRY(rom::read_long(rom, b + 22)) != 0x0000429A)
        return mismatch();
    WordMapCode code;
    // Operands are the data pointer at +2, the command at +8, the base at +14, and width and
    // height less one as bytes at +17 and +19, so neither can exceed 256.
    code.data = TRY(rom_regions::read_pointer(rom, b + 2));
    code.command = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, b + 8)));
    code.base = TRY(rom::read_word(rom, b + 14));
    code.width = TRY(rom::read_byte(rom, b + 17)) + 1u;
    code.height = TRY(rom::read_byte(rom, b + 19)) + 1u;
    return code;
}

static Result<void> write_lz_word_map(NameTablePlane& plane, rom::RomBytes rom, WordMapCode const& code)
{
    auto unpacked = TRY(rom::unpack_flag_lz(rom, code.data, rom::UNPACK_LIMIT));
    // Unlike the byte maps, short data is refused rather than zero-padded: a 40 by 28 map needs
    // 2240 bytes.
    if (unpacked.bytes.size() < 2 * code.width * code.height)
        return fail(fmt::format("short LZ word map at ${:06x}", code.data));
    std::uint32_t start = video_address(code.command);
    bool valid = video_address_even(code.command);
    for (std::uint64_t r = 0; r < code.height; ++r) {
        for (std::uint64_t q = 0; q < code.width; ++q) {
            std::uint64_t i = 2 * (r * code.width + q);
            auto word = rom::word_at(unpacked.bytes, i);
            TRY(plane.write(static_cast<std::uint32_t>(start + PLANE_ROW_BYTES * r + 2 * q),
                            static_cast<std::uint16_t>(code.base + word), valid));
        }
    }
    return {};
}

// This form first reads the operands from the code at code_address.
Result<void> write_lz_word_map(NameTablePlane& plane, rom::RomBytes rom, std::uint64_t code_address)
{
    auto code = TRY(read_word_map_code(rom, code_address));
    return write_lz_word_map(plane, rom, code);
}

static Result<CorridorPlanes> load_corridor(rom::RomBytes rom)
{
    CorridorPlanes planes;
    // The corridor's operands sit at fixed image addresses, and its unpacked bytes must cover
    // width * height.
    auto command = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, 0x319C)));
    std::uint16_t base = TRY(rom::read_word(rom, 0x31A2));
    std::uint64_t width = TRY(rom::read_word(rom, 0x31A6)) + 1u;
    std::uint64_t height = TRY(rom::read_word(rom, 0x31AA)) + 1u;
    auto corridor = TRY(rom::unpack_flag_lz(rom, TRY(rom_regions::read_pointer(rom, 0x31AE)), rom::UNPACK_LIMIT));
    if (corridor.bytes.size() < width * height)
        return fail("short 3-3 corridor map");
    TRY(write_byte_map(planes.corridor, command, base, width, height, corridor.bytes));

    // The eight floor rows reuse the first 8 * row_width corridor bytes with their own base, each
    // row placed by its own command from the pointer table at 0x31C0.
    std::uint16_t floor_base = TRY(rom::read_word(rom, 0x3172));
    std::uint64_t row_width = TRY(rom::read_word(rom, 0x316C)) + 1u;
    // The eight floor rows are cut from the corridor bytes.
    if (corridor.bytes.size() < 8 * row_width)
        return fail("short 3-3 corridor floor rows");
    std::uint64_t rows = TRY(rom_regions::read_pointer(rom, 0x31C0));
    for (std::uint64_t i = 0; i < 8; ++i) {
        auto row_command = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, rows + 4 * i)));
        std::span<std::uint8_t const> row(corridor.bytes.data() + row_width * i, row_width);
        TRY(write_byte_map(planes.corridor, row_command, floor_base, row_width, 1, row));
    }

    std::uint64_t n = TRY(rom::read_byte(rom, 0x31D3));
    auto a = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, 0x31D6)));
    auto b = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, 0x31DC)));
    auto c = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, 0x31E2)));
    std::vector<std::uint8_t> floor;
    auto put = [&](std::uint32_t value) {
        for (int shift = 24; shift >= 0; shift -= 8)
            floor.push_back(static_cast<std::uint8_t>(value >> shift));
    };
    // The generated floor is n + 1 pairs of c and c + a + b, then n + 1 pairs of c + a and c + 2a
    // + b, each a big-endian long; n = 1 gives 8 longs, or 32 bytes, of which the first
    // floor_width * floor_height are drawn.
    for (std::uint64_t i = 0; i <= n; ++i) {
        put(c);
        put(c + a + b);
    }
    for (std::uint64_t i = 0; i <= n; ++i) {
        put(c + a);
        put(c + 2 * a + b);
    }
    std::uint64_t floor_width = TRY(rom::read_word(rom, 0x3204)) + 1u;
    std::uint64_t floor_height = TRY(rom::read_word(rom, 0x3208)) + 1u;
    if (floor.size() < floor_width * floor_height)
        return fail("short generated 3-3 floor");
    auto floor_command = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, 0x31FA)));
    std::uint16_t generated_base = TRY(rom::read_word(rom, 0x3200));
    TRY(write_byte_map(planes.corridor, floor_command, generated_base, floor_width, floor_height, floor));

    TRY(write_word_map(planes.head, rom, 0x2D2EE));
    // The head position is the high word of each long read.
    planes.head_x = static_cast<std::int16_t>(TRY(rom_regions::read_pointer(rom, 0x2C1FA)) >> 16);
    planes.head_y = static_cast<std::int16_t>(TRY(rom_regions::read_pointer(rom, 0x2C302)) >> 16);
    return planes;
}

Result<std::optional<BossPlanes>> load_boss_planes(rom::RomBytes rom, std::uint8_t round, std::uint8_t substage)
{
    // Only substage 3 of rounds 3, 4 and 5 has boss planes; anything else succeeds with no planes.
    if (substage != 3)
        return std::optional<BossPlanes> {};
    if (round == 3)
        return std::optional<BossPlanes> { TRY(load_corridor(rom)) };
    if (round == 4) {
        HullPlanes planes;
        TRY(write_lz_word_map(planes.hull, rom, 0x2DC18));
        return std::optional<BossPlanes> { std::move(planes) };
    }
    if (round == 5) {
        MechPlanes planes;
        TRY(write_word_map(planes.mech, rom, 0x35A28));
        // The mech also carries two 16-colour fade lines read from fixed addresses.
        for (std::size_t k = 0; k < 16; ++k) {
            planes.fade_palettes[0][k] = TRY(rom::read_word(rom, 0x427C2 + 2 * k));
            planes.fade_palettes[1][k] = TRY(rom::read_word(rom, 0x428C2 + 2 * k));
        }
        return std::optional<BossPlanes> { std::move(planes) };
    }
    return std::optional<BossPlanes> {};
}

BackgroundPlane plane_from_cells(NameTablePlane const& plane)
{
    BackgroundPlane background;
    // plane is the copy that redraws change, while pristine stays as loaded for restores and head
    // copies.
    background.plane = plane;
    background.pristine = plane;
    return background;
}

Result<BackgroundPlane*> plane_at(BackgroundPlanes& planes, std::uint16_t address)
{
    // Addresses above 0xDFFF choose plane B and the rest plane A, so 0xC086 picks A and 0xE000
    // picks B; a missing plane fails the draw.
    auto& selected = address > 0xDFFF ? planes.plane_b : planes.plane_a;
    if (!selected)
        return fail(fmt::format("no boss-drawn plane at ${:04x}", address));
    return &*selected;
}

static std::uint16_t pristine_cell(BackgroundPlane const& plane, std::uint32_t address)
{
    // The address becomes a word offset from the pristine base, wrapped into the plane's cell
    // count, and a never-written cell reads 0.
    std::size_t index = ((address - plane.pristine.base) / 2) % PLANE_CELLS;
    return plane.pristine.cells[index].value_or(0);
}

namespace signal = game_types::signal;

static Result<void> draw_door(BackgroundPlanes& planes, rom::RomBytes rom, signal::KabukiDoor const& door)
{
    static constexpr std::uint16_t DOORS[] = { 0xC086, 0xC09E, 0xC0B6, 0xC606, 0xC61E, 0xC636 };
    // Doors 0..2 are the upper positions and 3..5 the lower; all six lie below 0xE000, so doors
    // always draw on plane A.
    if (door.door > 5)
        return fail("invalid kabuki door");
    std::uint16_t start = DOORS[door.door];
    BackgroundPlane* plane = TRY(plane_at(planes, start));
    // The frame picks one of six picture pointers at 0x329C0, wrapping past 5; pictures are 10
    // words, or 20 bytes, a row.
    std::uint64_t picture = TRY(rom_regions::read_pointer(rom, 0x329C0 + 4u * (door.frame % 6)));
    // The upper doors skip the picture's first row.
    std::uint64_t rows = door.door <= 2 ? 10 : 11;
    std::uint64_t first = door.door <= 2 ? picture + 20 : picture;
    for (std::uint64_t r = 0; r < rows; ++r) {
        for (std::uint64_t q = 0; q < 10; ++q) {
            std::uint16_t word = TRY(rom::read_word(rom, first + 20 * r + 2 * q));
            TRY(plane->plane.write(static_cast<std::uint32_t>(start + PLANE_ROW_BYTES * r + 2 * q),
                                   static_cast<std::uint16_t>(word + 0x6080)));
        }
    }
    return {};
}

static Result<void> copy_head(BackgroundPlanes& planes, signal::HeadCopy const& head)
{
    // Only plane B is used, so a missing plane B fails here with its address.
    if (!planes.plane_b)
        return fail(fmt::format("no boss-drawn plane at ${:04x}", 0xE000));
    auto& plane = *planes.plane_b;
    // These offsets match the mech placement in build_background_planes; the unsigned arithmetic
    // wraps and then converts back to signed.
    plane.x = static_cast<std::int32_t>(static_cast<std::uint32_t>(head.x) - 84u);
    plane.y = static_cast<std::int32_t>(static_cast<std::uint32_t>(head.y) + 304u);
    // column_mode goes back to 0, the opposite of what a ColumnScroll sets.
    plane.column_mode = 0;
    for (std::size_t row = 45; row <= 62; ++row) {
        for (std::size_t column = 0; column <= 20; ++column) {
            // Rows 45..62 and columns 0..20 of the live plane are refilled from pristine. When
            // mirrored, column c reads pristine column 20 - c, so column 0 takes column 20, and
            // bit 0x0800 of each cell is flipped.
            std::size_t from = head.mirrored ? 20 - column : column;
            std::uint16_t cell = plane.pristine.cells[row * 64 + from].value_or(0);
            if (head.mirrored)
                cell ^= 0x0800;
            plane.plane.cells[row * 64 + column] = cell;
        }
    }
    return {};
}

static Result<void> draw_byte_map(BackgroundPlanes& planes, rom::RomBytes rom, std::uint32_t address)
{
    auto command = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, address)));
    // The plane comes from the command's own address, so the map lands on whichever plane holds
    // it.
    BackgroundPlane* plane = TRY(plane_at(planes, static_cast<std::uint16_t>(video_address(command))));
    std::uint16_t base = TRY(rom::read_word(rom, address + 4u));
    std::uint64_t width = TRY(rom::read_word(rom, address + 6u)) + 1u;
    std::uint64_t height = TRY(rom::read_word(rom, address + 8u)) + 1u;
    std::uint64_t start = address + 10u;
    // The bytes are read in place from the image, so all width * height must exist up front, and a
    // short map fails before any cell is written.
    if (!rom::has_bytes(rom, start, width * height))
        return fail("truncated byte map");
    return write_byte_map(plane->plane, command, base, width, height, rom.subspan(start, width * height));
}

// A rectangle of cells from the VRAM address, rows a plane row apart.
template <class Cell>
static Result<void> fill_rectangle(BackgroundPlanes& planes, std::uint16_t video_address, std::uint8_t columns,
                                   std::uint8_t rows, Cell cell)
{
    BackgroundPlane* plane = TRY(plane_at(planes, video_address));
    for (std::uint32_t r = 0; r < rows; ++r) {
        for (std::uint32_t q = 0; q < columns; ++q) {
            // cell receives the plane and the address, which lets PlaneRestore fetch the pristine
            // value at the same spot.
            std::uint32_t address = video_address + PLANE_ROW_BYTES * r + 2 * q;
            TRY(plane->plane.write(address, cell(*plane, address)));
        }
    }
    return {};
}

// Plane 0 is plane A, anything else plane B.
static std::optional<BackgroundPlane>& scrolled_plane(BackgroundPlanes& planes, std::uint8_t plane)
{
    return plane == 0 ? planes.plane_a : planes.plane_b;
}

Result<void> draw_boss_planes(BackgroundPlanes& planes, rom::RomBytes rom, game_types::BossPlaneSignal const& request)
{
    struct Draw {
        BackgroundPlanes& planes;
        rom::RomBytes rom;

        Result<void> operator()(signal::KabukiDoor const& s) { return draw_door(planes, rom, s); }
        Result<void> operator()(signal::HeadCopy const& s) { return copy_head(planes, s); }
        Result<void> operator()(signal::WordMap const& s)
        {
            // The command is read here only to pick the plane; write_word_map reads it again.
            auto command = static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, s.address)));
            BackgroundPlane* plane = TRY(plane_at(planes, static_cast<std::uint16_t>(video_address(command))));
            return write_word_map(plane->plane, rom, s.address);
        }
        Result<void> operator()(signal::ByteMap const& s) { return draw_byte_map(planes, rom, s.address); }
        Result<void> operator()(signal::PackedWordMap const& s)
        {
            // The operands are read once here to pick the plane, then handed to the writer
            // unchanged.
            auto code = TRY(read_word_map_code(rom, s.code_address));
            BackgroundPlane* plane = TRY(plane_at(planes, static_cast<std::uint16_t>(video_address(code.command))));
            return write_lz_word_map(plane->plane, rom, code);
        }
        Result<void> operator()(signal::PlaneFill const& s)
        {
            return fill_rectangle(planes, s.video_address, s.columns, s.rows,
                                  [&](BackgroundPlane const&, std::uint32_t) { return s.name; });
        }
        Result<void> operator()(signal::PlaneRestore const& s)
        {
            return fill_rectangle(planes, s.video_address, s.columns, s.rows, pristine_cell);
        }
        Result<void> operator()(signal::ColumnScroll const& s)
        {
            // Scroll requests for an absent plane are ignored, unlike drawing requests, which
            // fail.
            if (auto& selected = scrolled_plane(planes, s.plane)) {
                selected->column_mode = 1;
                selected->row_scroll = s.rows;
                selected->column_scroll = s.columns;
            }
            return {};
        }
        Result<void> operator()(signal::LineScrollFill const& s)
        {
            if (auto& selected = scrolled_plane(planes, s.plane)) {
                // Lines are clamped to the 224 screen lines: first_line 220 with 10 lines sets
                // 220..223, and a first_line of 224 or more sets nothing.
                std::size_t end = std::min<std::size_t>(std::size_t { s.first_line } + s.line_count, 224);
                for (std::size_t line = s.first_line; line < end; ++line)
                    selected->line_scroll[line] = static_cast<std::int16_t>(s.value);
            }
            return {};
        }
    };
    // Each alternative of the signal needs its own overload here, since std::visit does not
    // compile for an alternative the visitor cannot take.
    return std::visit(Draw { planes, rom }, request);
}

} // namespace quillon::stage
