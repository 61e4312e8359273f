/*
 * Checks the JSON reader and writer on small records that describe their keys through a shape
 * function and a walk template shared by reading and writing. A Sheet carries required, optional
 * and omit-when-empty keys, a fixed-length array, a vector of tuple-layout Points, an optional
 * value and a map with numeric keys. The reader tests compare exact error messages with line and
 * column, and check that long values are quoted only in part. The remaining tests read every form
 * into a Sheet and check that the writer's pretty layout reads back equal.
 */
#include "json/reader.h"
#include "json/writer.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace json_cases {

using namespace quillon;

namespace {

// A record shaped like the records the program keeps: required and optional
// keys, a nested tuple, maps, sets and fixed-length arrays.
struct Point {
    std::int32_t x = 0;
    std::uint8_t z = 0;
    bool operator==(Point const&) const = default;
};
// The tuple layout makes a Point read and write as a JSON array [x, z], not an object. Its
// description shows up in messages such as "expected tuple struct Point with 2 elements".
constexpr json::Shape json_shape(Point const&) { return { "tuple struct Point", json::Layout::Tuple }; }
// The one template serves both reader and writer. The order of the field calls sets the key order
// on output and the element order in array forms.
template <typename Io>
void walk(Io& io, Point& p)
{
    io.field("x", p.x);
    io.field("z", p.z);
}

struct Sheet {
    std::string file;
    std::uint64_t width = 0;
    std::array<std::uint8_t, 3> colour {};
    std::vector<Point> points;
    std::optional<std::uint16_t> line;
    std::map<std::uint64_t, bool> flags;
    std::vector<std::uint64_t> extra;
    bool operator==(Sheet const&) const = default;
};
// The default layout is an object. In the array form its seven fields are taken in walk order.
constexpr json::Shape json_shape(Sheet const&) { return { "struct Sheet" }; }
template <typename Io>
void walk(Io& io, Sheet& s)
{
    // Only file and width are errors when absent.
    io.field("file", s.file, json::Key::Required);
    io.field("width", s.width, json::Key::Required);
    io.field("colour", s.colour);
    io.field("points", s.points);
    io.field("line", s.line);
    io.field("flags", s.flags);
    // The writer leaves extra out while it is empty, as the pretty-layout test shows.
    io.field("extra", s.extra, json::Key::OmitEmpty);
}

// STRICT rejects unknown keys and array-form records. LENIENT skips an unknown key together with
// its value. ARRAYS accepts a record written as an array.
constexpr json::Options STRICT {};
constexpr json::Options LENIENT { .unknown_keys = json::UnknownKeys::Skip };
constexpr json::Options ARRAYS { .record_arrays = json::RecordArrays::Accept };

// Success returns "ok", so a case expecting an error fails with a readable mismatch.
std::string read_error(std::string_view text, json::Options options = STRICT)
{
    Sheet sheet;
    auto result = json::read(text, sheet, options);
    return result ? std::string("ok") : result.error();
}

TEST(JsonReader, MessagesNameWhatWasFoundAndWhere)
{
    struct Case {
        char const* name;
        char const* text;
        json::Options options;
        char const* message;
    };
    // Keys are case-sensitive, so "Width" is unknown under STRICT. The nesting case uses LENIENT
    // so that the unknown key "z" is skipped and only the depth limit can fail. Map keys must be
    // decimal strings that fit in a u64.
    Case const cases[] = {
        { "a key of another case is unknown when strict", "{\"file\": \"a\", \"Width\": 1}", STRICT,
          "unknown field `Width`, expected one of `file`, `width`, `colour`, `points`, `line`, `flags`, `extra` at "
          "line 1 column 22" },
        { "the same key skipped when lenient, then width is missing",
          "{\"file\": \"a\", \"Width\": {\"x\": [1, null]}}", LENIENT, "missing field `width` at line 1 column 40" },
        { "a key twice", "{\"file\": \"a\", \"file\": \"b\", \"width\": 1}", STRICT,
          "duplicate field `file` at line 1 column 21" },
        { "a map key twice", "{\"file\": \"a\", \"width\": 1, \"flags\": {\"3\": true, \"3\": false}}", STRICT,
          "duplicate key `3` at line 1 column 51" },
        { "a map key that is not decimal", "{\"file\": \"a\", \"width\": 1, \"flags\": {\"-3\": true}}", STRICT,
          "invalid value: string \"-3\", expected u64 at line 1 column 41" },
        { "a negative width", "{\"file\": \"a\", \"width\": -1}", STRICT,
          "invalid value: integer `-1`, expected u64 at line 1 column 25" },
        { "a fractional width", "{\"file\": \"a\", \"width\": 8.5}", STRICT,
          "invalid type: floating point `8.5`, expected u64 at line 1 column 26" },
        { "a width past 64 bits", "{\"file\": \"a\", \"width\": 18446744073709551616}", STRICT,
          "invalid value: integer `18446744073709551616`, expected u64 at line 1 column 43" },
        { "a colour byte of 256", "{\"file\": \"a\", \"width\": 1, \"colour\": [1, 256, 3]}", STRICT,
          "invalid value: integer `256`, expected u8 at line 1 column 43" },
        { "a colour of two bytes", "{\"file\": \"a\", \"width\": 1, \"colour\": [1, 2]}", STRICT,
          "invalid length 2, expected an array of length 3 at line 1 column 42" },
        { "a string for a number", "{\"file\": \"a\", \"width\": \"wide\"}", STRICT,
          "invalid type: string \"wide\", expected u64 at line 1 column 29" },
        { "an object for a string", "{\"file\": {}}", STRICT,
          "invalid type: map, expected a string at line 1 column 9" },
        { "a tuple short of a value", "{\"file\": \"a\", \"width\": 1, \"points\": [[1]]}", STRICT,
          "invalid length 1, expected tuple struct Point with 2 elements at line 1 column 40" },
        { "a tuple with a value too many", "{\"file\": \"a\", \"width\": 1, \"points\": [[1, 2, 3]]}", STRICT,
          "invalid length 3, expected tuple struct Point with 2 elements at line 1 column 46" },
        { "an i32 past its range", "{\"file\": \"a\", \"width\": 1, \"points\": [[2147483648, 0]]}", STRICT,
          "invalid value: integer `2147483648`, expected i32 at line 1 column 48" },
        { "a record as an array when arrays are refused", "[\"a\", 1]", STRICT,
          "invalid type: sequence, expected struct Sheet at line 1 column 0" },
        { "a record array without a required value", "[\"a\"]", ARRAYS,
          "invalid length 1, expected struct Sheet with 7 elements at line 1 column 5" },
        { "data after the document", "{\"file\": \"a\", \"width\": 1} x", STRICT,
          "trailing characters at line 1 column 26" },
        { "a trailing comma", "{\"file\": \"a\", \"width\": 1,}", STRICT, "trailing comma at line 1 column 25" },
        { "an unfinished object", "{\"file\": \"a\",\n \"width\": 1", STRICT,
          "EOF while parsing an object at line 2 column 11" },
        { "an unfinished string", "{\"file\": \"a", STRICT, "EOF while parsing a string at line 1 column 11" },
        { "a raw line break in a string", "{\"file\": \"a\nb\"}", STRICT,
          "control character (\\u0000-\\u001F) found while parsing a string at line 1 column 11" },
        { "an unknown escape", "{\"file\": \"\\q\"}", STRICT, "invalid escape at line 1 column 12" },
        { "half a surrogate pair", "{\"file\": \"\\ud800x\"}", STRICT,
          "unexpected end of hex escape at line 1 column 16" },
        { "invalid UTF-8 in a string", "{\"file\": \"\xC3\x28\"}", STRICT,
          "invalid unicode code point at line 1 column 10" },
        { "a leading zero", "{\"file\": \"a\", \"width\": 01}", STRICT, "invalid number at line 1 column 24" },
        { "a key that is not a string", "{file: 1}", STRICT, "key must be a string at line 1 column 1" },
        { "nesting past the limit",
          "{\"file\": \"a\", \"width\": 1, \"z\": "
          "[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["
          "[[[[[[[[[[[[[[[[[[[[[[[[]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]"
          "]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]]}",
          LENIENT, "recursion limit exceeded at line 1 column 158" },
        { "nothing at all", "", STRICT, "EOF while parsing a value at line 1 column 0" },
    };
    // The case name is streamed so a failing row can be identified.
    for (auto const& c : cases)
        EXPECT_EQ(read_error(c.text, c.options), c.message) << c.name;
}

TEST(JsonReader, MessagesQuoteOnlyTheStartOfALongValue)
{
    // A file can hold megabytes in one value: a message quotes its first 40 bytes and its length.
    std::string const digits(1 << 20, '7');
    std::string const letters(1 << 20, 'k');
    // 1 << 20 is 1048576, so a quoted value is its first 40 bytes followed by "... (1048576
    // bytes)".
    std::string const start = std::string(40, '7') + "... (1048576 bytes)";
    struct Case {
        char const* name;
        std::string text;
        json::Options options;
        std::string quoted;
    };
    // In the fraction case the 40 bytes are "1." plus 38 sevens: the cut counts the whole number
    // text.
    Case const cases[] = {
        { "a number past 64 bits", "{\"file\": \"a\", \"width\": " + digits + "}", STRICT, "integer `" + start + "`" },
        { "a fraction", "{\"file\": \"a\", \"width\": 1." + digits + "}", STRICT,
          "floating point `1." + std::string(38, '7') },
        { "a number for a string", "{\"file\": " + digits + "}", STRICT, "integer `" + start + "`" },
        { "a string for a number", "{\"file\": \"a\", \"width\": \"" + letters + "\"}", STRICT,
          std::string(40, 'k') + "... (1048576" },
        { "an unknown key", "{\"" + letters + "\": 1}", STRICT,
          "unknown field `" + std::string(40, 'k') + "... (1048576 bytes)`" },
        { "a map key", "{\"file\": \"a\", \"width\": 1, \"flags\": {\"" + letters + "\": true}}", STRICT,
          "string \"" + std::string(40, 'k') + "... (1048576 bytes)\"" },
    };
    for (auto const& c : cases) {
        std::string const message = read_error(c.text, c.options);
        EXPECT_NE(message.find(c.quoted), std::string::npos) << c.name << ": " << message.substr(0, 200);
        // A message stays under 200 bytes however large the offending value is.
        EXPECT_LT(message.size(), 200u) << c.name;
    }
    // A cut never splits a character.
    EXPECT_EQ(excerpt(std::string(39, 'a') + "\xC3\xA9" + "b"), std::string(39, 'a') + "... (42 bytes)");
    // Text of 40 bytes or fewer is returned unchanged.
    EXPECT_EQ(excerpt("short"), "short");
}

TEST(JsonReader, ReadsEveryFormIntoTheRecord)
{
    Sheet sheet;
    // Keys come in any order, surrounding whitespace is allowed, and the surrogate pair decodes to
    // U+1F600, with \/ giving /.
    auto result = json::read(
        " {\"width\": 640, \"file\": \"a\\\"b\\u00e9\\ud83d\\ude00\\/\", \"colour\": [0, 128, 255], "
        "\"points\": [[-5, 1], [2147483647, 255]], \"line\": null, \"flags\": {\"10\": true, \"2\": false}} \n",
        sheet, STRICT);
    ASSERT_TRUE(result) << result.error();
    // The map is ordered by numeric key, so "10" and "2" end up as 2 then 10. An absent extra
    // stays empty.
    Sheet expected {
        "a\"b\u00e9\U0001F600/",        640, { 0, 128, 255 }, { { -5, 1 }, { 2147483647, 255 } }, std::nullopt,
        { { 2, false }, { 10, true } }, {}
    };
    EXPECT_EQ(sheet, expected);

    // The array form, when allowed: optional values at the end may be left out.
    ASSERT_TRUE(json::read("[\"b\", 3, [1, 2, 3]]", sheet, ARRAYS));
    EXPECT_EQ(sheet, (Sheet { "b", 3, { 1, 2, 3 }, {}, std::nullopt, {}, {} }));
}

TEST(JsonWriter, PrettyLayoutReadsBackTheSame)
{
    Sheet sheet { "tab\there \"q\" \x01", 2, { 1, 2, 3 }, { { -7, 0 } }, 9, {}, {} };
    std::string text = json::write(sheet);
    EXPECT_EQ(text,
              "{\n"
              "  \"file\": \"tab\\there \\\"q\\\" \\u0001\",\n"
              "  \"width\": 2,\n"
              "  \"colour\": [\n"
              "    1,\n"
              "    2,\n"
              "    3\n"
              "  ],\n"
              "  \"points\": [\n"
              "    [\n"
              "      -7,\n"
              "      0\n"
              "    ]\n"
              "  ],\n"
              "  \"line\": 9,\n"
              "  \"flags\": {}\n"
              "}");
    Sheet back;
    // Reading back under STRICT proves the output has no unknown keys and uses the object form.
    ASSERT_TRUE(json::read(text, back, STRICT));
    EXPECT_EQ(back, sheet);

    // A field that is left out when empty is written once it holds something.
    sheet.extra = { 4 };
    // extra is written last because it comes last in walk.
    EXPECT_NE(json::write(sheet).find("\"extra\": [\n    4\n  ]\n}"), std::string::npos);
}

} // namespace

} // namespace json_cases
