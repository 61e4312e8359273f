/*
 * Builds test inputs as bytes: ZIP archives assembled field by field in little-endian order, PNGs
 * encoded through libpng into a string, and 4-bit tiles with the palette and enlarged RGBA pixels
 * they are expected to become. zip_bytes writes each item's local header and data, builds the
 * matching central directory entries in a second string, then appends that directory and its end
 * records. write_file puts any of these byte strings on disk. png_bytes sends libpng's output
 * through a callback that appends to a local string; rgba_png and draw_tile produce the row data
 * it takes.
 */
#include "pack_files.h"

#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <fstream>
#include <stdexcept>

namespace quillon::art_pack::test {

namespace {

// Writes the low 16 bits of v, least significant byte first, as ZIP fields are stored; any bits
// above 16 are dropped.
void put16(std::string& out, uint32_t v)
{
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
// A 32-bit field as two 16-bit halves, low half first; e.g. 0x04034b50 becomes the bytes 50 4b 03
// 04.
void put32(std::string& out, uint32_t v)
{
    put16(out, v & 0xFFFF);
    put16(out, v >> 16);
}
// A 64-bit field as the low 32 bits, then the high 32, the layout the ZIP64 end records use.
void put64(std::string& out, uint64_t v)
{
    put32(out, uint32_t(v));
    put32(out, uint32_t(v >> 32));
}

// Compresses data as a raw deflate stream: negative window bits mean no zlib header or trailer,
// which is the form a ZIP entry with method 8 holds. The buffer is sized from deflateBound plus
// slack so that one Z_FINISH call can finish, and it is then cut to total_out.
std::string raw_deflate(std::string const& data)
{
    z_stream stream {};
    deflateInit2(&stream, 1, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&stream, data.size()) + 16, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = uInt(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = uInt(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

} // namespace

// Entries appear in input order, and a repeated name gives two entries. Each item's CRC is over
// item.data, the compressed size is that of the bytes actually stored, and claimed_size replaces
// only the uncompressed size, in both the local header and the directory entry, so a test can make
// headers disagree with the data.
std::string zip_bytes(std::vector<ZipItem> const& items)
{
    std::string out, directory;
    for (ZipItem const& item : items) {
        uint32_t const crc
            = uint32_t(crc32(0, reinterpret_cast<Bytef const*>(item.data.data()), uInt(item.data.size())));
        std::string const stored = item.deflate ? raw_deflate(item.data) : item.data;
        // Offset of this entry's local header, repeated in its directory entry so readers can find
        // the data from the directory.
        uint32_t const offset = uint32_t(out.size());
        // Bit 0 of the flags marks the entry encrypted; the data itself is stored as given.
        uint16_t const flags = item.encrypted ? 1 : 0;
        // Method 8 is deflate and 0 is stored.
        uint16_t const method = item.deflate ? 8 : 0;
        put32(out, 0x04034b50);
        put16(out, 20);
        put16(out, flags);
        put16(out, method);
        put32(out, 0x00210000); // 1980-01-01
        put32(out, crc);
        put32(out, uint32_t(stored.size()));
        put32(out, item.claimed_size.value_or(uint32_t(item.data.size())));
        put16(out, uint32_t(item.name.size()));
        put16(out, 0);
        out += item.name;
        out += stored;
        put32(directory, 0x02014b50);
        // Version made by: with a Unix mode the host byte is 3, so the external attributes below
        // are read as a Unix mode; without one the high byte is 0.
        put16(directory, item.unix_mode ? (3 << 8 | 20) : 20);
        put16(directory, 20);
        put16(directory, flags);
        put16(directory, method);
        put32(directory, 0x00210000);
        put32(directory, crc);
        put32(directory, uint32_t(stored.size()));
        put32(directory, item.claimed_size.value_or(uint32_t(item.data.size())));
        put16(directory, uint32_t(item.name.size()));
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        put16(directory, 0);
        // The Unix mode goes in the high 16 bits of the external attributes; e.g. mode 0120777
        // becomes 0xA1FF0000.
        put32(directory, item.unix_mode ? *item.unix_mode << 16 : 0);
        put32(directory, offset);
        directory += item.name;
    }
    // Where the central directory starts, needed by the classic end record and by the ZIP64
    // record.
    uint64_t const directory_at = out.size();
    out += directory;
    uint64_t const count = items.size();
    // Past 65,535 entries the 16-bit counts of the classic end record cannot hold the count, so a
    // ZIP64 end record and its locator are written before it, and the classic counts are set to
    // 0xFFFF.
    if (count > 0xFFFF) {
        uint64_t const record_at = out.size();
        put32(out, 0x06064b50);
        // Size of the rest of this record after this field: 2 + 2 + 4 + 4 + 8 + 8 + 8 + 8 = 44
        // bytes.
        put64(out, 44);
        put16(out, 45);
        put16(out, 45);
        put32(out, 0);
        put32(out, 0);
        put64(out, count);
        put64(out, count);
        put64(out, directory.size());
        put64(out, directory_at);
        // The locator: disk 0, the offset of the ZIP64 record written just above, and one disk in
        // total.
        put32(out, 0x07064b50);
        put32(out, 0);
        put64(out, record_at);
        put32(out, 1);
    }
    // Classic end record: disk numbers 0, the entry counts, the directory's size and offset, and a
    // comment length of 0.
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count > 0xFFFF ? 0xFFFF : uint32_t(count));
    put16(out, count > 0xFFFF ? 0xFFFF : uint32_t(count));
    put32(out, uint32_t(directory.size()));
    put32(out, uint32_t(directory_at));
    put16(out, 0);
    return out;
}

// Creates any missing parent folders, then writes the bytes unchanged in binary mode, replacing an
// existing file; the temporary stream closes at the end of the statement.
void write_file(std::filesystem::path const& path, std::string const& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

namespace {

// libpng write callback: the io pointer is the std::string handed to png_set_write_fn, and each
// block of encoded bytes is appended to it.
void append(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<char const*>(data), length);
}

// Output goes to memory, so there is nothing to flush.
void flush(png_structp) { }

} // namespace

// Encodes the layout exactly as given, so rows must already be packed for its bit depth and colour
// type. libpng reports errors by jumping back to the setjmp point, where they become a
// std::runtime_error. The PLTE and tRNS chunks are written only when their vectors are non-empty.
std::string png_bytes(PngLayout const& layout)
{
    std::string out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    std::vector<png_color> colors;
    std::vector<png_bytep> rows;
    if (setjmp(png_jmpbuf(png)))
        throw std::runtime_error("test PNG could not be written");
    png_set_write_fn(png, &out, append, flush);
    png_set_IHDR(png, info, layout.width, layout.height, layout.bit_depth, layout.color_type,
                 layout.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    // Each palette triple becomes a png_color of red, green and blue.
    for (auto const& c : layout.palette)
        colors.push_back({ c[0], c[1], c[2] });
    if (!colors.empty())
        png_set_PLTE(png, info, colors.data(), int(colors.size()));
    if (!layout.transparency.empty())
        png_set_tRNS(png, info, layout.transparency.data(), int(layout.transparency.size()), nullptr);
    png_write_info(png, info);
    // png_write_image reads the rows; the cast only meets its non-const pointer type.
    for (auto const& row : layout.rows)
        rows.push_back(const_cast<png_bytep>(row.data()));
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// Row y starts at pixel y * width and spans width * 4 bytes, so pixels must hold at least width *
// height entries. The layout's defaults give colour type 6 at 8 bits, not interlaced.
std::string rgba_png(uint32_t width, uint32_t height, std::vector<Rgba> const& pixels)
{
    PngLayout layout { width, height };
    for (uint32_t y = 0; y < height; ++y) {
        auto const* row = pixels[std::size_t(y) * width].data();
        layout.rows.emplace_back(row, row + std::size_t(width) * 4);
    }
    return png_bytes(layout);
}

// Each tile byte holds two 4-bit pixels, so putting index in both nibbles colours every pixel;
// e.g. index 1 fills each byte with 0x11.
render::Tile solid_tile(uint8_t index)
{
    render::Tile tile;
    tile.bytes.fill(uint8_t(index << 4 | index));
    return tile;
}

// Entry 0 is (0, 0, 255) and entry 15 is (240, 120, 15); no two entries match, so a drawn texel
// shows which index it came from.
SheetPalette ramp_palette()
{
    SheetPalette palette;
    for (std::size_t i = 0; i < 16; ++i)
        palette[i] = { uint8_t(i * 16), uint8_t(i * 8), uint8_t(255 - i * 16) };
    return palette;
}

// Output pixel (x, y) reads tile pixel (x / scale, y / scale), so at scale 3 each tile pixel
// becomes a 3 x 3 block of a 24 x 24 row-major image. Index 0 gives (0, 0, 0, 0); any other index
// gives its palette colour at alpha 255.
std::vector<Rgba> draw_tile(render::Tile const& tile, SheetPalette const& palette, uint32_t scale)
{
    uint32_t const side = 8 * scale;
    std::vector<Rgba> pixels(std::size_t(side) * side);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            uint8_t const index = tile.index(x / scale, y / scale);
            Rgb const c = palette[index];
            pixels[std::size_t(y) * side + x] = index == 0 ? Rgba { 0, 0, 0, 0 } : Rgba { c[0], c[1], c[2], 255 };
        }
    }
    return pixels;
}

} // namespace quillon::art_pack::test
