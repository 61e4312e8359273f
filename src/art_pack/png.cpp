#include "art_pack/png.h"
#include "art_pack/source.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace quillon::art_pack {

namespace {

// What the decoder works on. Everything here is plain data: libpng reports errors by longjmp, which must
// not cross a live C++ object with a destructor.
struct PngState {
    png_structp png = nullptr;
    png_infop info = nullptr;
    uint8_t const* bytes = nullptr;
    std::size_t size = 0;
    std::size_t at = 0;
    std::FILE* file = nullptr;
    char error[256] = {};
    bool too_large = false;
    uint32_t width = 0;
    uint32_t height = 0;
};

void on_error(png_structp png, png_const_charp message)
{
    auto* state = static_cast<PngState*>(png_get_error_ptr(png));
    std::snprintf(state->error, sizeof state->error, "%s", message ? message : "PNG error");
    png_longjmp(png, 1);
}

void on_warning(png_structp, png_const_charp) {}

void read_memory(png_structp png, png_bytep out, png_size_t count)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (count > state->size - state->at)
        png_error(png, "Read Error: file truncated");
    std::memcpy(out, state->bytes + state->at, count);
    state->at += count;
}

void read_file(png_structp png, png_bytep out, png_size_t count)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (std::fread(out, 1, count, state->file) != count)
        png_error(png, "Read Error: file truncated");
}

// Reads the header and sets up the expansions; false on an error or an image too large.
bool read_header(PngState& state)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_set_chunk_malloc_max(state.png, DECODER_MEMORY_LIMIT);
    png_read_info(state.png, state.info);
    state.width = png_get_image_width(state.png, state.info);
    state.height = png_get_image_height(state.png, state.info);
    if (uint64_t(state.width) * state.height * 4 > DECODED_SHEET_LIMIT) {
        state.too_large = true;
        return false;
    }
    png_set_expand(state.png); // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
    png_set_strip_16(state.png); // keeps the high byte
    png_set_gray_to_rgb(state.png);
    png_set_add_alpha(state.png, 0xFF, PNG_FILLER_AFTER);
    png_set_interlace_handling(state.png);
    png_read_update_info(state.png, state.info);
    if (png_get_rowbytes(state.png, state.info) != std::size_t(state.width) * 4)
        png_error(state.png, "unexpected PNG row size");
    return true;
}

bool read_rows(PngState& state, png_bytepp rows)
{
    if (setjmp(png_jmpbuf(state.png)))
        return false;
    png_read_image(state.png, rows);
    return true;
}

Result<SheetImage> decode(PngState& state)
{
    state.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, on_error, on_warning);
    if (!state.png)
        return fail("could not create the PNG decoder");
    state.info = png_create_info_struct(state.png);
    struct Cleanup {
        PngState& state;
        ~Cleanup() { png_destroy_read_struct(&state.png, state.info ? &state.info : nullptr, nullptr); }
    } cleanup {state};
    if (!state.info)
        return fail("could not create the PNG decoder");
    if (state.file)
        png_set_read_fn(state.png, &state, read_file);
    else
        png_set_read_fn(state.png, &state, read_memory);
    if (!read_header(state))
        return fail(state.too_large ? "PNG exceeds 64 MiB decoded RGBA size" : state.error);
    SheetImage image;
    image.width = state.width;
    image.height = state.height;
    image.pixels.resize(std::size_t(state.width) * state.height);
    std::vector<png_bytep> rows(state.height);
    for (uint32_t y = 0; y < state.height; ++y)
        rows[y] = image.pixels[std::size_t(y) * state.width].data();
    if (!read_rows(state, rows.data()))
        return fail(state.error);
    return image;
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

Result<void> write_png_rgba(std::filesystem::path const& path, uint32_t width, uint32_t height, std::span<Rgba const> pixels)
{
    if (pixels.size() != std::size_t(width) * height || width == 0 || height == 0)
        return fail("PNG pixels do not match its size");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return fail(std::strerror(errno));
    PngState state;
    bool const encoded = encode(file, width, height, pixels.data(), state);
    bool const closed = std::fclose(file) == 0;
    if (!encoded)
        return fail(state.error);
    if (!closed)
        return fail(std::strerror(errno));
    return {};
}

Result<SheetImage> decode_png_rgba(std::span<uint8_t const> bytes)
{
    PngState state;
    state.bytes = bytes.data();
    state.size = bytes.size();
    return decode(state);
}

Result<SheetImage> decode_png_rgba(std::filesystem::path const& path)
{
    PngState state;
    state.file = std::fopen(path.c_str(), "rb");
    if (!state.file)
        return fail(std::strerror(errno));
    char buffer[8192];
    std::setvbuf(state.file, buffer, _IOFBF, sizeof buffer);
    auto image = decode(state);
    std::fclose(state.file);
    return image;
}

} // namespace quillon::art_pack
