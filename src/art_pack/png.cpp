#include "art_pack/png.h"
#include "art_pack/pack_file.h"
#include "platform/files.h"
#include "art_pack/source.h"

#include <png.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <functional>
#include <stop_token>

namespace quillon::art_pack {

void SheetRows::release_before(uint64_t y)
{
    while (m_ready > 0 && m_first < y) {
        // A spare buffer is kept only while it is cheap to: pushing it can fail only where no memory is left.
        try {
            m_spare.push_back(std::move(m_rows.front()));
        } catch (...) {
        }
        m_rows.pop_front();
        ++m_first;
        --m_ready;
    }
}

bool SheetRows::begin(uint64_t width, uint64_t height, bool interlaced) noexcept
{
    m_width = width;
    m_height = height;
    m_interlaced = interlaced;
    if (!interlaced)
        return true;
    try {
        m_rows.assign(std::size_t(height), std::vector<Rgba>(std::size_t(width)));
    } catch (...) {
        return false;
    }
    return true;
}

Rgba* SheetRows::add_row() noexcept
{
    try {
        if (m_spare.empty())
            m_rows.emplace_back(std::size_t(m_width));
        else {
            m_rows.push_back(std::move(m_spare.back()));
            m_spare.pop_back();
        }
    } catch (...) {
        return nullptr;
    }
    ++m_ready;
    return m_rows.back().data();
}

bool SheetRows::complete() noexcept
{
    if (m_interlaced) {
        m_ready = m_rows.size();
        return true;
    }
    while (end() < m_height) {
        Rgba* row = add_row();
        if (!row)
            return false;
        std::fill_n(row, m_width, Rgba { 0, 0, 0, 0 });
    }
    return true;
}

void SheetReader::give(SheetRows& rows)
{
    if (rows.width() == 0) // no header yet
        return;
    if (m_outcome && !m_started) {
        m_started = true;
        m_outcome = start(rows.width(), rows.height());
    }
    if (m_outcome)
        m_outcome = take(rows);
    if (!m_outcome)
        rows.release_before(rows.end());
}

Result<void> WholeImage::start(uint64_t width, uint64_t height)
{
    image.width = width;
    image.height = height;
    try {
        image.pixels.reserve(std::size_t(width * height));
    } catch (...) {
        return fail("out of memory for the PNG");
    }
    return {};
}

Result<void> WholeImage::take(SheetRows& rows)
{
    for (uint64_t y = rows.first(); y < rows.end(); ++y) {
        auto const row = rows.row(y);
        image.pixels.insert(image.pixels.end(), row.begin(), row.end());
    }
    rows.release_before(rows.end());
    return {};
}

namespace {

// The next bytes of a PNG, empty at the end.
using PngInput = std::function<Result<std::span<uint8_t const>>()>;

// What the decoder works on. Everything here is plain data: libpng reports errors by longjmp, which must
// not cross a live C++ object with a destructor.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    char error[256] = {};
    bool too_large = false;
    bool done = false;  // every row of the last pass is in
    bool ended = false; // the end chunk was read
    uint32_t width = 0;
    uint32_t height = 0;
    int last_pass = 0;
    SheetRows* rows = nullptr;
};

void on_error(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->error, sizeof state->error, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) { }

// The header: refuses an image too large before any pixel data is inflated, and sets up the expansions.
void on_header(png_structp png, png_infop info)
{
    auto& state = *static_cast<PngState*>(png_get_progressive_ptr(png));
    state.width = png_get_image_width(png, info);
    state.height = png_get_image_height(png, info);
    if (uint64_t(state.width) * state.height * 4 > DECODED_SHEET_LIMIT) {
        state.too_large = true;
        png_error(png, "PNG exceeds 64 MiB decoded RGBA size");
    }
    png_set_expand(png);   // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
    png_set_strip_16(png); // keeps the high byte
    png_set_gray_to_rgb(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    state.last_pass = png_set_interlace_handling(png) - 1;
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != std::size_t(state.width) * 4)
        png_error(png, "unexpected PNG row size");
    if (!state.rows->begin(state.width, state.height, state.last_pass > 0))
        png_error(png, "out of memory for the PNG");
}

void on_row(png_structp png, png_bytep row, png_uint_32 number, int pass)
{
    auto& state = *static_cast<PngState*>(png_get_progressive_ptr(png));
    // Interlaced images report every row in every pass, without data where the pass has none; plain ones
    // report each row once, in order.
    if (row && number < state.height) {
        Rgba* target = state.last_pass > 0 ? state.rows->interlaced_row(number) : state.rows->add_row();
        if (!target)
            png_error(png, "out of memory for the PNG");
        png_progressive_combine_row(png, target->data(), row);
    }
    state.done = pass == state.last_pass && number + 1 == state.height;
}

void on_end(png_structp png, png_infop) { static_cast<PngState*>(png_get_progressive_ptr(png))->ended = true; }

// Sets the decoder's limits: its own allocations, and no ancillary chunk inflated or kept (text and
// profiles could make it inflate far more than the image).
bool configure(PngState& state)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_set_chunk_malloc_max(state.png, DECODER_MEMORY_LIMIT);
    png_set_keep_unknown_chunks(state.png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    // The image data's chunks carry CRCs, and the stream's own checksum follows the last row, which is never
    // read: computing it was a fifth of a large sheet's decoding.
    png_set_option(state.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_set_progressive_read_fn(state.png, &state, on_header, on_row, on_end);
    return true;
}

bool process(PngState& state, std::span<uint8_t const> bytes)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_process_data(state.png, state.info, const_cast<png_bytep>(bytes.data()), bytes.size());
    return true;
}

// Feeds the decoder until the image's rows are complete: what follows them is never read, so data after the
// last row (a stream of zeros, say) costs nothing.
Result<void> decode(PngInput const& input, SheetReader& reader, std::stop_token const& stop)
{
    PngState state;
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!state.png)
        return fail("could not create the PNG decoder");
    state.info = png_create_info_struct(state.png);
    struct Cleanup {
        PngState& state;
        ~Cleanup() { png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr); }
    } cleanup { state };
    if (!state.info || !configure(state))
        return fail("could not create the PNG decoder");
    SheetRows rows;
    state.rows = &rows;
    while (!state.done && !state.ended) {
        std::span<uint8_t const> bytes = TRY(input());
        if (bytes.empty())
            return fail("Read Error: file truncated");
        // Fed in small pieces, as a piece of compressed zeros inflates to about a thousand times its size: the
        // rows a piece adds are handed on before the next.
        while (!bytes.empty()) {
            if (stop.stop_requested())
                return fail(std::string(LOAD_STOPPED));
            auto const piece = bytes.first(std::min<std::size_t>(bytes.size(), 1024));
            bytes = bytes.subspan(piece.size());
            if (!process(state, piece))
                return fail(state.error);
            reader.give(rows);
        }
    }
    // The end chunk came before the last row: the header promised rows the data does not hold.
    if (!state.done)
        return fail("PNG image data ends before its last row");
    if (!rows.complete())
        return fail("out of memory for the PNG");
    reader.give(rows);
    return {};
}

bool encode(std::FILE* file, uint32_t width, uint32_t height, Rgba const* pixels, PngState& state)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        std::snprintf(state.error, sizeof state.error, "could not create the PNG encoder");
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < height; ++y)
        png_write_row(png, pixels[std::size_t(y) * width].data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

} // namespace

Result<void> write_png_rgba(std::filesystem::path const& path, uint32_t width, uint32_t height,
                            std::span<Rgba const> pixels)
{
    if (pixels.size() != std::size_t(width) * height || width == 0 || height == 0)
        return fail("PNG pixels do not match its size");
    auto created = platform::create_file(path, platform::Creation::Replace);
    if (!created)
        return fail(created.error().message);
    std::FILE* file = *created;
    PngState state;
    bool const encoded = encode(file, width, height, pixels.data(), state);
    bool const closed = std::fclose(file) == 0;
    if (!encoded)
        return fail(state.error);
    if (!closed)
        return fail(std::strerror(errno));
    return {};
}

Result<void> decode_png_rgba(std::span<uint8_t const> bytes, SheetReader& reader, std::stop_token const& stop)
{
    return decode(
        [&bytes]() -> Result<std::span<uint8_t const>> {
            auto const piece = bytes.first(std::min<std::size_t>(bytes.size(), 65536));
            bytes = bytes.subspan(piece.size());
            return piece;
        },
        reader, stop);
}

Result<SheetImage> decode_png_rgba(std::span<uint8_t const> bytes)
{
    WholeImage whole;
    TRY(decode_png_rgba(bytes, whole));
    TRY(whole.outcome());
    return std::move(whole.image);
}

Result<void> decode_png_rgba(PackFile& file, uint64_t limit, SheetReader& reader, std::stop_token const& stop)
{
    if (file.size() > limit)
        return fail(exceeds_message(limit));
    std::array<uint8_t, 8192> buffer;
    uint64_t total = 0;
    return decode(
        [&]() -> Result<std::span<uint8_t const>> {
            std::size_t const got = TRY(file.read(buffer));
            // The file may have grown since it was opened.
            total += got;
            if (total > limit)
                return fail(exceeds_message(limit));
            return std::span<uint8_t const>(buffer.data(), got);
        },
        reader, stop);
}

Result<SheetImage> decode_png_rgba(PackFile& file, uint64_t limit)
{
    WholeImage whole;
    TRY(decode_png_rgba(file, limit, whole));
    TRY(whole.outcome());
    return std::move(whole.image);
}

Result<SheetImage> decode_png_rgba(std::filesystem::path const& path)
{
    PackFile file = TRY(PackFile::open(path, PackFile::Links::Followed));
    return decode_png_rgba(file, SHEET_ENTRY_LIMIT);
}

} // namespace quillon::art_pack
