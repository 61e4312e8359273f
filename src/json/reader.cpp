/*
 * Implements a pull-style JSON reader: the caller asks for the value it expects next, and each
 * method reads it from m_text at the cursor m_at, skipping whitespace first. Containers are read
 * by opening the bracket, looping on next_element or next_member with read_map_key for each key,
 * and calling leave at the close, while enter counts nesting against MAX_DEPTH. fail records only
 * the first error, with its line and column. Type errors describe what was found by reading it
 * through unexpected.
 */
#include "json/reader.h"

#include "core/hex.h"
#include "core/utf8.h"

#include <algorithm>
#include <cstring>

namespace quillon::json {

namespace {

// Only the four JSON whitespace bytes; vertical tab and form feed are not blanks here.
bool is_space(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool is_digit(int c) { return c >= '0' && c <= '9'; }

void append_utf8(std::string& out, std::uint32_t code)
{
    // Encodes a code point as one to four UTF-8 bytes: 0xE9 becomes 0xC3 0xA9. Codes reach at most
    // 0x10FFFF, the top of a surrogate pair.
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | code >> 6);
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | code >> 12);
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | code >> 18);
        out += static_cast<char>(0x80 | (code >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (code >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

std::size_t utf8_length(unsigned char lead)
{
    // Length from the lead byte's high bits: 110xxxxx gives 2, 1110xxxx 3, 11110xxx 4;
    // continuation bytes and 0xF8 and above give 1, which parse_string rejects.
    return (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 1;
}

} // namespace

void Reader::fail(std::string_view message)
{
    // Later failures are ignored, so the message names where reading first went wrong.
    if (!ok())
        return;
    // Clamped so substr stays in range whatever the cursor holds.
    std::size_t at = std::min(m_at, m_text.size());
    std::string_view before = m_text.substr(0, at);
    std::size_t line = 1 + static_cast<std::size_t>(std::count(before.begin(), before.end(), '\n'));
    std::size_t line_start = before.rfind('\n');
    std::size_t column = line_start == std::string_view::npos ? at : at - line_start - 1;
    m_error = std::string(message) + " at line " + std::to_string(line) + " column " + std::to_string(column);
}

int Reader::skip_space()
{
    char const* p = m_text.data() + m_at;
    char const* end = m_text.data() + m_text.size();
    while (p < end) {
        // Indentation is most of a pretty file: skip it eight spaces at a time.
        std::uint64_t word;
        // The word test holds for either byte order since all eight bytes are 0x20; memcpy reads
        // it without an aligned load.
        if (end - p >= 8 && (std::memcpy(&word, p, 8), word == 0x2020202020202020u)) {
            p += 8;
            continue;
        }
        if (!is_space(static_cast<unsigned char>(*p)))
            break;
        ++p;
    }
    m_at = static_cast<std::size_t>(p - m_text.data());
    // Returns the next byte without consuming it, or END at the end of the text.
    return p < end ? static_cast<unsigned char>(*p) : END;
}

bool Reader::enter()
{
    // Each container entered counts one level, which bounds the recursion of skip_value on deeply
    // nested input.
    if (m_depth >= MAX_DEPTH) {
        fail("recursion limit exceeded");
        return false;
    }
    ++m_depth;
    return true;
}

bool Reader::open(char bracket, std::string_view expected)
{
    // On a wrong opening byte, invalid_type reports what stands there instead, consuming a scalar
    // to quote it.
    if (skip_space() != bracket) {
        invalid_type(expected);
        return false;
    }
    if (!enter())
        return false;
    // The bracket is consumed only after the depth check passes.
    ++m_at;
    return true;
}

bool Reader::next_item(char close, bool first, char const* eof, char const* separator)
{
    int c = skip_space();
    // An empty container ends on the first call; the close is consumed and false returned, as
    // false is also returned on any error.
    if (c == close) {
        ++m_at;
        return false;
    }
    // Every item after the first must follow a comma, and a close straight after that comma is a
    // trailing comma.
    if (!first) {
        if (c != ',') {
            fail(c == END ? eof : separator);
            return false;
        }
        ++m_at;
        c = skip_space();
        if (c == close) {
            fail("trailing comma");
            return false;
        }
    }
    if (c == END) {
        fail(eof);
        return false;
    }
    // On true the cursor sits on the item's first byte.
    return true;
}

bool Reader::next_element(bool first)
{
    return next_item(']', first, "EOF while parsing a list", "expected `,` or `]`");
}

bool Reader::next_member(bool first)
{
    if (!next_item('}', first, "EOF while parsing an object", "expected `,` or `}`"))
        return false;
    // Leaves the cursor on the key's quote, which read_map_key's parse_string steps over.
    if (peek_byte() != '"') {
        fail("key must be a string");
        return false;
    }
    return true;
}

bool Reader::read_map_key(std::string& key)
{
    // parse_string takes the byte at the cursor as the opening quote without checking it, so
    // next_member must have run first.
    if (!parse_string(&key))
        return false;
    int c = skip_space();
    if (c != ':') {
        fail(c == END ? "EOF while parsing an object" : "expected `:`");
        return false;
    }
    ++m_at;
    return true;
}

bool Reader::parse_decimal_key(std::string_view key, std::uint64_t& value)
{
    value = 0;
    // Plain decimal digits only: empty, signed or spaced keys fail, while leading zeros pass,
    // "007" reading as 7. The check before each step keeps 18446744073709551616 from wrapping.
    bool valid = !key.empty();
    for (char c : key) {
        if (!is_digit(c) || value > (UINT64_MAX - static_cast<unsigned>(c - '0')) / 10) {
            valid = false;
            break;
        }
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (!valid)
        fail("invalid value: string \"" + excerpt(key) + "\", expected u64");
    return valid;
}

bool Reader::expect_value_start()
{
    int c = skip_space();
    if (c == END) {
        fail("EOF while parsing a value");
        return false;
    }
    return true;
}

bool Reader::parse_literal(std::string_view word)
{
    // On a mismatch the cursor advances over the matching prefix so the error points at the first
    // differing byte: "trux" fails with "expected ident" at the x, and a text ending in "tru" with
    // an EOF error.
    if (m_text.substr(m_at, word.size()) != word) {
        // Point at the first byte that differs.
        while (m_at < m_text.size() && !word.empty() && m_text[m_at] == word.front()) {
            ++m_at;
            word.remove_prefix(1);
        }
        fail(m_at >= m_text.size() ? "EOF while parsing a value" : "expected ident");
        return false;
    }
    m_at += word.size();
    return true;
}

bool Reader::parse_number(Number& number)
{
    char const* begin = m_text.data();
    char const* end = begin + m_text.size();
    char const* p = begin + m_at;
    auto digit_at = [&](char const* q) { return q < end && is_digit(*q); };
    auto fail_here = [&](char const* q) {
        // Moves the cursor to the bad byte so fail reports its position; at the end of the text
        // the message is EOF.
        m_at = static_cast<std::size_t>(q - begin);
        fail(q >= end ? "EOF while parsing a value" : "invalid number");
        return false;
    };
    // magnitude holds only the integer digits; past UINT64_MAX it keeps the last value that fit
    // and overflow is set.
    number = {};
    if (p < end && *p == '-') {
        number.negative = true;
        ++p;
    }
    if (!digit_at(p))
        return fail_here(p);
    // Leading zeros are refused: "01" fails at the 1.
    if (*p == '0') {
        ++p;
        if (digit_at(p))
            return fail_here(p);
    } else {
        for (; digit_at(p); ++p) {
            auto digit = static_cast<unsigned>(*p - '0');
            if (number.magnitude > (UINT64_MAX - digit) / 10)
                number.overflow = true;
            else
                number.magnitude = number.magnitude * 10 + digit;
        }
    }
    if (p < end && *p == '.') {
        number.fraction = true;
        // A fraction and an exponent each need at least one digit: "1." and "1e" fail.
        if (!digit_at(++p))
            return fail_here(p);
        while (digit_at(p))
            ++p;
    }
    if (p < end && (*p == 'e' || *p == 'E')) {
        // An exponent marks the number as fractional too, so "1e2" is refused where an integer is
        // expected.
        number.fraction = true;
        ++p;
        if (p < end && (*p == '+' || *p == '-'))
            ++p;
        if (!digit_at(p))
            return fail_here(p);
        while (digit_at(p))
            ++p;
    }
    // text runs from the starting cursor, so it includes a leading minus.
    std::size_t start = m_at;
    m_at = static_cast<std::size_t>(p - begin);
    number.text = m_text.substr(start, m_at - start);
    return true;
}

bool Reader::parse_string(std::string* out)
{
    // The cursor must be on the opening quote, which is skipped unchecked. A null out checks the
    // string and keeps nothing.
    ++m_at; // the opening quote
    if (out)
        out->clear();
    while (true) {
        std::size_t run = m_at;
        // Plain ASCII runs are appended in one piece; the scan stops at the quote, a backslash, a
        // control byte or a non-ASCII byte.
        while (m_at < m_text.size()) {
            auto c = static_cast<unsigned char>(m_text[m_at]);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80)
                break;
            ++m_at;
        }
        if (out)
            out->append(m_text.substr(run, m_at - run));
        if (m_at >= m_text.size()) {
            fail("EOF while parsing a string");
            return false;
        }
        auto c = static_cast<unsigned char>(m_text[m_at]);
        if (c == '"') {
            ++m_at;
            return true;
        }
        if (c < 0x20) {
            fail("control character (\\u0000-\\u001F) found while parsing a string");
            return false;
        }
        if (c >= 0x80) {
            std::size_t length = utf8_length(c);
            // A length of 1 means a stray continuation or invalid lead byte; otherwise the
            // sequence must fit in the text and be accepted by valid_utf8.
            if (!valid_utf8(m_text.substr(m_at, length)) || m_text.size() - m_at < length || length == 1) {
                fail("invalid unicode code point");
                return false;
            }
            if (out)
                out->append(m_text.substr(m_at, length));
            m_at += length;
            continue;
        }
        // A backslash escape.
        ++m_at;
        if (m_at >= m_text.size()) {
            fail("EOF while parsing a string");
            return false;
        }
        char escape = m_text[m_at++];
        char plain = 0;
        switch (escape) {
        case '"': plain = '"'; break;
        case '\\': plain = '\\'; break;
        case '/': plain = '/'; break;
        case 'b': plain = '\b'; break;
        case 'f': plain = '\f'; break;
        case 'n': plain = '\n'; break;
        case 'r': plain = '\r'; break;
        case 't': plain = '\t'; break;
        // 'u' leaves plain at 0, which sends control to the hex escape below; every other accepted
        // escape sets a non-zero byte.
        case 'u': break;
        default: fail("invalid escape"); return false;
        }
        if (plain) {
            if (out)
                *out += plain;
            continue;
        }
        auto hex4 = [&](std::uint32_t& code) {
            // Fewer than four bytes left moves the cursor to the end so the error reads as EOF.
            if (m_text.size() - m_at < 4) {
                m_at = m_text.size();
                fail("EOF while parsing a string");
                return false;
            }
            code = 0;
            for (int k = 0; k < 4; ++k) {
                int digit = hex_value(m_text[m_at]);
                if (digit < 0) {
                    fail("invalid escape");
                    return false;
                }
                code = code << 4 | static_cast<std::uint32_t>(digit);
                ++m_at;
            }
            return true;
        };
        std::uint32_t code = 0;
        if (!hex4(code))
            return false;
        // A low surrogate cannot open a pair.
        if (code >= 0xDC00 && code <= 0xDFFF) {
            fail("lone leading surrogate in hex escape");
            return false;
        }
        if (code >= 0xD800 && code <= 0xDBFF) {
            // A high surrogate needs its low half straight after it.
            std::uint32_t low = 0;
            if (m_text.substr(m_at, 2) != "\\u") {
                fail("unexpected end of hex escape");
                return false;
            }
            m_at += 2;
            if (!hex4(low))
                return false;
            if (low < 0xDC00 || low > 0xDFFF) {
                fail("lone leading surrogate in hex escape");
                return false;
            }
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        }
        if (out)
            append_utf8(*out, code);
    }
}

void Reader::skip_value()
{
    // Consumes one value of any kind, checking its syntax but keeping nothing; after an earlier
    // failure it does nothing.
    if (!ok() || !expect_value_start())
        return;
    int c = peek_byte();
    Number number;
    switch (c) {
    case '{': {
        if (!enter())
            return;
        ++m_at;
        bool first = true;
        // A failing nested value stops the loop through ok(); leave still runs once enter has
        // succeeded.
        while (ok() && next_member(first)) {
            first = false;
            if (!parse_string(nullptr))
                break;
            int colon = skip_space();
            if (colon != ':') {
                fail(colon == END ? "EOF while parsing an object" : "expected `:`");
                break;
            }
            ++m_at;
            skip_value();
        }
        leave();
        return;
    }
    case '[': {
        if (!enter())
            return;
        ++m_at;
        bool first = true;
        while (ok() && next_element(first)) {
            first = false;
            skip_value();
        }
        leave();
        return;
    }
    case '"': parse_string(nullptr); return;
    case 't': parse_literal("true"); return;
    case 'f': parse_literal("false"); return;
    case 'n': parse_literal("null"); return;
    default:
        if (c == '-' || is_digit(c))
            parse_number(number);
        else
            fail("expected value");
    }
}

std::string Reader::unexpected()
{
    // Describes the value at the cursor for a type error, consuming it if it is a scalar; maps and
    // sequences are named but not entered. An empty result means reading the value failed and that
    // error is already recorded.
    if (!expect_value_start())
        return {};
    int c = peek_byte();
    switch (c) {
    case '{': return "map";
    case '[': return "sequence";
    case '"': {
        std::string text;
        if (!parse_string(&text))
            return {};
        return "string \"" + excerpt(text) + "\"";
    }
    case 't': return parse_literal("true") ? "boolean `true`" : "";
    case 'f': return parse_literal("false") ? "boolean `false`" : "";
    case 'n': return parse_literal("null") ? "null" : "";
    default: break;
    }
    if (c == '-' || is_digit(c)) {
        Number number;
        if (!parse_number(number))
            return {};
        // A number with only an exponent also counts as floating point, so "1e2" is described as
        // floating point `1e2`.
        return std::string(number.fraction ? "floating point `" : "integer `").append(excerpt(number.text)).append("`");
    }
    fail("expected value");
    return {};
}

void Reader::invalid_type(std::string_view expected)
{
    std::string found = unexpected();
    // If describing the value already failed, that error stands instead.
    if (ok())
        fail("invalid type: " + found + ", expected " + std::string(expected));
}

void Reader::read_bool(bool& value)
{
    int c = skip_space();
    // Exactly four or five bytes are consumed; what follows is left to the caller, so "truex"
    // reads as true with the cursor on the x.
    if (c == 't' && m_text.substr(m_at, 4) == "true") {
        m_at += 4;
        value = true;
    } else if (c == 'f' && m_text.substr(m_at, 5) == "false") {
        m_at += 5;
        value = false;
    } else {
        invalid_type("a boolean");
    }
}

void Reader::read_string(std::string& value)
{
    if (skip_space() == '"')
        parse_string(&value);
    else
        invalid_type("a string");
}

bool Reader::parse_integer(Number& number, std::string_view expected)
{
    int c = skip_space();
    if (c != '-' && !is_digit(c)) {
        invalid_type(expected);
        return false;
    }
    if (!parse_number(number))
        return false;
    // Any fraction or exponent is refused even when the value is whole, such as 2.0.
    if (number.fraction) {
        fail("invalid type: floating point `" + excerpt(number.text) + "`, expected " + std::string(expected));
        return false;
    }
    return true;
}

void Reader::out_of_range(Number const& number, std::string_view expected)
{
    fail("invalid value: integer `" + excerpt(number.text) + "`, expected " + std::string(expected));
}

void Reader::read_unsigned(std::uint64_t& value, std::uint64_t max, std::string_view expected)
{
    Number number;
    if (!parse_integer(number, expected))
        return;
    // Negative zero is accepted as 0; any other minus sign is out of range.
    bool negative = number.negative && number.magnitude != 0;
    if (negative || number.overflow || number.magnitude > max)
        return out_of_range(number, expected);
    value = number.magnitude;
}

void Reader::read_signed(std::int64_t& value, std::int64_t min, std::int64_t max, std::string_view expected)
{
    Number number;
    if (!parse_integer(number, expected))
        return;
    // Limits as magnitudes: max for positive numbers, -min for negative ones.
    std::uint64_t limit
        = number.negative ? static_cast<std::uint64_t>(-(min + 1)) + 1 : static_cast<std::uint64_t>(max);
    // The limit above is formed as -(min + 1) + 1 so INT64_MIN's magnitude 2^63 needs no signed
    // overflow: with min -128 it is 128, so "-128" passes and "-129" fails.
    if (number.overflow || number.magnitude > limit)
        return out_of_range(number, expected);
    // 0 - magnitude wraps in unsigned arithmetic and the conversion gives the negative value,
    // INT64_MIN for a magnitude of 2^63.
    value = number.negative ? static_cast<std::int64_t>(0 - number.magnitude)
                            : static_cast<std::int64_t>(number.magnitude);
}

void Reader::fail_unknown_field(std::string_view key, std::vector<std::string_view> const& names)
{
    std::string message = "unknown field `" + excerpt(key) + "`, ";
    // The expected clause follows the number of names: none, one, two joined by "or", or a
    // comma-separated list.
    if (names.empty()) {
        message += "there are no fields";
    } else if (names.size() == 1) {
        message += "expected `" + std::string(names[0]) + "`";
    } else if (names.size() == 2) {
        message += "expected `" + std::string(names[0]) + "` or `" + std::string(names[1]) + "`";
    } else {
        message += "expected one of ";
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (i)
                message += ", ";
            // Appended, not `"`" + std::string(...)`: g++ 12 at -O3 sees no
            // bound on the loop's strings and warns of a copy past any object.
            message.append("`").append(names[i]).append("`");
        }
    }
    fail(message);
}

} // namespace quillon::json
