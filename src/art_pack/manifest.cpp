/*
 * Converts between pack.json text and Manifest records, and between a tile's 32 bytes and its 64
 * hex digits. Reading is strict: unknown keys fail the parse. The palette converters copy the 16
 * colours between the manifest's triples and the renderer's colour records.
 */
#include "art_pack/manifest.h"

#include "core/hex.h"
#include "json/reader.h"
#include "json/writer.h"

namespace quillon::art_pack {

Result<Manifest> parse_manifest(std::string_view text)
{
    Manifest manifest;
    TRY(json::read(text, manifest, { json::UnknownKeys::Reject, json::RecordArrays::Accept }));
    return manifest;
}

std::string write_manifest(Manifest const& manifest) { return json::write(manifest); }

Result<render::Tile> parse_tile_hex(std::string_view text)
{
    // A non-ASCII byte makes the digit count meaningless, so such text takes the length message.
    bool ascii = true;
    for (char c : text)
        ascii = ascii && static_cast<unsigned char>(c) < 0x80;
    if (text.size() != 64 || !ascii)
        return fail("tile must contain 64 hexadecimal characters");
    render::Tile tile;
    for (std::size_t i = 0; i < 32; ++i) {
        int const high = hex_value(text[2 * i]);
        int const low = hex_value(text[2 * i + 1]);
        if (high < 0 || low < 0)
            return fail("invalid tile hex");
        // Each byte is spelled high digit first: "a3" gives 10 << 4 | 3 = 0xa3.
        tile.bytes[i] = uint8_t(high << 4 | low);
    }
    return tile;
}

std::string tile_hex(render::Tile const& tile)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string text;
    text.reserve(64);
    // Writes high then low digit, so parse_tile_hex reads this text back to the same tile.
    for (uint8_t byte : tile.bytes) {
        text += DIGITS[byte >> 4];
        text += DIGITS[byte & 15];
    }
    return text;
}

render::Palette to_palette(SheetPalette const& colors)
{
    render::Palette palette;
    for (std::size_t i = 0; i < 16; ++i)
        palette[i] = { colors[i][0], colors[i][1], colors[i][2] };
    return palette;
}

SheetPalette from_palette(render::Palette const& palette)
{
    SheetPalette colors;
    for (std::size_t i = 0; i < 16; ++i)
        colors[i] = { palette[i].r, palette[i].g, palette[i].b };
    return colors;
}

} // namespace quillon::art_pack
