/*
 * Tests the manifest reader, the writer and the tile hex codec. The reader takes records either as
 * JSON objects or as arrays of their values. A refusal must give its exact message and the line
 * and column where reading stopped. The writer's layout must read back into an equal manifest.
 * Tile hex must be exactly 64 hex digits, read in either case and written in lower case.
 */
#include "art_pack/manifest.h"

#include <gtest/gtest.h>

namespace quillon::art_pack {
namespace {

// Builds a JSON array of that many colours, each [1,2,3]; palette_json(2) gives
// "[[1,2,3],[1,2,3]]".
std::string palette_json(std::size_t colors)
{
    std::string out = "[";
    for (std::size_t i = 0; i < colors; ++i)
        out += i ? ",[1,2,3]" : "[1,2,3]";
    return out + "]";
}

// Four lines of 16 colours each: the only shape the reader takes for a sheet's palettes, as the
// length errors below show.
std::string palettes_json()
{
    return "[" + palette_json(16) + "," + palette_json(16) + "," + palette_json(16) + "," + palette_json(16) + "]";
}

// 64 hex characters: the one length parse_tile_hex accepts.
std::string const TILE(64, '1');

TEST(ManifestReader, AcceptsMinimalAndDefaultedRecords)
{
    auto minimal = parse_manifest(R"({"version": 1, "name": "Forest"})");
    ASSERT_TRUE(minimal) << minimal.error();
    EXPECT_EQ(minimal->name, "Forest");
    EXPECT_TRUE(minimal->sheets.empty());
    EXPECT_TRUE(minimal->player_frames.empty());

    // A baseline left out and one given as null must both read as no baseline.
    for (std::string const baseline : { "", R"(, "baseline": null)" }) {
        std::string const text = R"({"version":1,"name":"a","sheets":[{"file":"a.png","width":8,"height":8,"palettes":)"
            + palettes_json() + R"(,"cells":[{"tile":")" + TILE + R"(","line":7,"x":3,"y":4)" + baseline + "}]}]}";
        auto read = parse_manifest(text);
        ASSERT_TRUE(read) << read.error();
        Cell const& cell = read->sheets.at(0).cells.at(0);
        EXPECT_EQ(cell.line, 7); // the loader, not the reader, refuses lines above 3
        EXPECT_FALSE(cell.flip_x);
        EXPECT_FALSE(cell.flip_y);
        EXPECT_FALSE(cell.baseline);
    }

    // Records may be arrays of their values; trailing optional values take their defaults.
    auto tuple
        = parse_manifest(R"([1, "t", [["s.png", 8, 8, )" + palettes_json() + R"(, [[")" + TILE + R"(", 2, 0, 0]]]]])");
    ASSERT_TRUE(tuple) << tuple.error();
    // In the array form a cell's values come in the order tile, line, x, y, so the 2 is its line.
    EXPECT_EQ(tuple->sheets.at(0).cells.at(0).line, 2);
}

TEST(ManifestReader, RefusesWithTheMessageAndPosition)
{
    std::string const sheet_head = R"({"version":1,"name":"a","sheets":[{"file":"a.png",)";
    struct Case {
        char const* what;
        std::string text;
        std::string message;
    };
    // An unknown or repeated key is reported at the colon after it. sheet_head is 50 characters
    // and "Width" with its quotes ends at 57, so the column is 58. A missing key is reported at
    // the closing brace of its record.
    Case const cases[] = {
        { "an unknown key names every key", sheet_head + R"("Width":8})",
          "unknown field `Width`, expected one of `file`, `width`, `height`, `palettes`, `cells` at line 1 column 58" },
        { "a repeated key", R"({"version":1,"version":1,"name":"a"})",
          "duplicate field `version` at line 1 column 23" },
        { "a missing required key", sheet_head + R"("width":8,"height":8,"palettes":)" + palettes_json() + "}]}",
          "missing field `cells` at line 1 column " + std::to_string(sheet_head.size() + 33 + palettes_json().size()) },
        { "a missing version", R"({"name":"a"})", "missing field `version` at line 1 column 12" },
        { "a palette line of 15 colours", sheet_head + R"("width":8,"height":8,"palettes":[)" + palette_json(15),
          "invalid length 15, expected an array of length 16 at line 1 column "
              + std::to_string(sheet_head.size() + 33 + palette_json(15).size()) },
        { "three palettes",
          sheet_head + R"("width":8,"height":8,"palettes":[)" + palette_json(16) + "," + palette_json(16) + ","
              + palette_json(16) + "]",
          "invalid length 3, expected an array of length 4 at line 1 column "
              + std::to_string(sheet_head.size() + 34 + 3 * palette_json(16).size() + 2) },
        { "a colour of two numbers", sheet_head + R"("width":8,"height":8,"palettes":[[[1,2])",
          "invalid length 2, expected an array of length 3 at line 1 column "
              + std::to_string(sheet_head.size() + 39) },
        { "a negative width", sheet_head + R"("width":-8})",
          "invalid value: integer `-8`, expected u64 at line 1 column 60" },
        { "a fractional width", sheet_head + R"("width":8.5})",
          "invalid type: floating point `8.5`, expected u64 at line 1 column 61" },
        { "a line of 300",
          R"({"version":1,"name":"a","sheets":[{"file":"a","width":8,"height":8,"palettes":)" + palettes_json()
              + R"(,"cells":[{"tile":"x","line":300)",
          "invalid value: integer `300`, expected u8 at line 1 column "
              + std::to_string(73 + palettes_json().size() + 37) },
        { "a short record array", R"([1])",
          "invalid length 1, expected struct Manifest with 4 elements at line 1 column 3" },
        { "a name that is a number", R"({"version":1,"name":5})",
          "invalid type: integer `5`, expected a string at line 1 column 21" },
        { "text after the value", R"({"version":1,"name":"a"} x)", "trailing characters at line 1 column 25" },
        { "lines are counted", "{\n  \"version\": 1,\n  \"nme\": \"a\"\n}",
          "unknown field `nme`, expected one of `version`, `name`, `sheets`, `player_frames` at line 3 column 8" },
    };
    // Every case must be refused with exactly its message, position included.
    for (Case const& c : cases) {
        auto read = parse_manifest(c.text);
        ASSERT_FALSE(read) << c.what;
        EXPECT_EQ(read.error(), c.message) << c.what;
    }
}

TEST(ManifestWriter, WritesTheLayoutAndReadsBack)
{
    Manifest manifest;
    manifest.name = "W";
    // An empty manifest is written with two-space indents and an empty sheets array, but with no
    // player_frames key.
    EXPECT_EQ(write_manifest(manifest), "{\n  \"version\": 1,\n  \"name\": \"W\",\n  \"sheets\": []\n}");

    Sheet sheet;
    sheet.file = "s.png";
    sheet.width = 16;
    sheet.height = 8;
    sheet.palettes[1][2] = { 4, 5, 6 };
    // A cell without a baseline is written without that key: the expected text ends the cell right
    // after flip_y.
    sheet.cells.push_back({ TILE, 1, 8, 0, true, false, std::nullopt });
    // The seventh value is the baseline, 64 colours; it must survive the round trip below.
    sheet.cells.push_back({ TILE, 0, 0, 0, false, true, std::vector<Rgba>(64, Rgba { 1, 2, 3, 4 }) });
    manifest.sheets.push_back(sheet);
    manifest.player_frames.push_back({ "p.png", 16, 24, -8, -24, { 5, 6 }, {} });
    std::string const text = write_manifest(manifest);
    EXPECT_NE(text.find("      \"cells\": [\n        {\n          \"tile\": \"" + TILE
                        + "\",\n          \"line\": 1,\n"
                          "          \"x\": 8,\n          \"y\": 0,\n          \"flip_x\": true,\n          "
                          "\"flip_y\": false\n        },"),
              std::string::npos)
        << text;
    // The frame's palette, left at its default, is written out as colours of zeros, one number per
    // line.
    EXPECT_NE(text.find("\"palette\": [\n        [\n          0,\n          0,\n          0\n        ],"),
              std::string::npos)
        << text;
    EXPECT_NE(text.find("\"frames\": [\n        5,\n        6\n      ],"), std::string::npos) << text;
    EXPECT_NE(text.find("\"left\": -8,"), std::string::npos);
    EXPECT_EQ(text.back(), '}');

    auto read = parse_manifest(text);
    ASSERT_TRUE(read) << read.error();
    // Equality covers every field, so anything the writer drops or reorders fails here.
    EXPECT_EQ(*read, manifest);
}

TEST(TileHex, ParsesBothCasesAndRefusesMalformedText)
{
    std::string lower = "0123456789abcdef";
    lower = lower + lower + lower + lower;
    std::string upper = lower;
    for (char& c : upper)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    auto tile = parse_tile_hex(lower);
    ASSERT_TRUE(tile);
    // Each pair of hex digits is one byte: "01" gives bytes[0] and "ef", at characters 14 and 15,
    // gives bytes[7].
    EXPECT_EQ(tile->bytes[0], 0x01);
    EXPECT_EQ(tile->bytes[7], 0xef);
    EXPECT_EQ(tile->index(1, 0), 1);
    EXPECT_EQ(*parse_tile_hex(upper), *tile);
    // Writing gives lower case, so only the lower-case text round-trips exactly.
    EXPECT_EQ(tile_hex(*tile), lower);

    std::string with_zz = lower;
    with_zz.replace(10, 2, "zz");
    // Its 64 bytes end in a two-byte UTF-8 character, and it is refused with the length message
    // rather than the hex one.
    std::string non_ascii = lower.substr(0, 62) + "\xC3\xA9";
    struct Case {
        std::string text;
        char const* message;
    };
    Case const cases[] = {
        { lower.substr(0, 63), "tile must contain 64 hexadecimal characters" },
        { lower + "0", "tile must contain 64 hexadecimal characters" },
        { non_ascii, "tile must contain 64 hexadecimal characters" },
        { with_zz, "invalid tile hex" },
    };
    for (Case const& c : cases) {
        auto parsed = parse_tile_hex(c.text);
        ASSERT_FALSE(parsed) << c.text;
        EXPECT_EQ(parsed.error(), c.message);
    }
}

} // namespace
} // namespace quillon::art_pack
