#pragma once

// A strict JSON reader for the program's own records. It reads straight into
// the records through their walks (record.h), with no document tree in
// between, so a profile holding hours of ghost frames reads in one pass.
// Messages name what was found and what was expected, and end with
// " at line {} column {}"; what they quote of the text is cut short (excerpt).

#include "core/result.h"
#include "core/utf8.h"
#include "json/record.h"
#include "json/traits.h"

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillon::json {

enum class UnknownKeys {
    Reject, // "unknown field `{}`, expected ..."
    Skip,   // read past the value, whatever it holds
};

enum class RecordArrays {
    Reject, // a record must be an object
    Accept, // a record may also be an array of its values in field order
};

struct Options {
    UnknownKeys unknown_keys = UnknownKeys::Reject;
    RecordArrays record_arrays = RecordArrays::Reject;
};

class Reader {
public:
    Reader(std::string_view text, Options options)
        : m_text(text)
        , m_options(options)
    {
    }

    // Reads one whole document into `value`: nothing but white space may follow.
    template <typename T>
    Result<void> document(T& value)
    {
        read(value);
        if (ok() && skip_space() != END)
            fail("trailing characters");
        if (!ok())
            return quillon::fail(m_error);
        return {};
    }

    template <typename T>
    void read(T& value);

private:
    static constexpr int END = -1;
    // Deeper nesting than any record of ours; bounds the recursion on bad input.
    static constexpr int MAX_DEPTH = 128;

    struct Number {
        bool negative = false;
        bool fraction = false; // a fraction or an exponent
        bool overflow = false; // the digits do not fit 64 bits
        std::uint64_t magnitude = 0;
        std::string_view text;
    };

    bool ok() const { return m_error.empty(); }
    void fail(std::string_view message);
    int skip_space();
    int peek_byte() const { return m_at < m_text.size() ? static_cast<unsigned char>(m_text[m_at]) : END; }

    bool expect_value_start(); // false (with the message) at the end of the text
    bool parse_number(Number& number);
    bool parse_string(std::string* out); // null: only checks it
    bool parse_literal(std::string_view word);
    // An integer where `expected` is wanted; other values fail with their description.
    bool parse_integer(Number& number, std::string_view expected);
    void out_of_range(Number const& number, std::string_view expected);
    void skip_value();
    // Describes the value at the cursor as "string \"x\"", "integer `5`", "map", ...
    std::string unexpected();
    void invalid_type(std::string_view expected);

    bool enter();
    void leave() { --m_depth; }
    // Between elements of an array or members of an object: true when another
    // one follows (its separator consumed), false at the closing bracket.
    bool next_item(char close, bool first, char const* eof, char const* separator);
    bool next_element(bool first);
    bool next_member(bool first);
    // Past the opening bracket of a container, or false with the message.
    bool open(char bracket, std::string_view expected);

    void read_bool(bool& value);
    void read_string(std::string& value);
    void read_unsigned(std::uint64_t& value, std::uint64_t max, std::string_view expected);
    void read_signed(std::int64_t& value, std::int64_t min, std::int64_t max, std::string_view expected);
    bool read_map_key(std::string& key);
    bool parse_decimal_key(std::string_view key, std::uint64_t& value);
    void fail_unknown_field(std::string_view key, std::vector<std::string_view> const& names);

    template <typename T>
    void read_integer(T& value);
    template <typename T>
    void read_array(T& value);
    template <typename T>
    void read_sequence(T& value);
    template <typename Map>
    void read_map(Map& map);
    template <typename T>
    void read_record(T& value);
    template <typename T>
    void read_record_object(T& value);
    template <typename T>
    void read_record_tuple(T& value, Shape shape, bool object_fields);

    template <typename T>
    friend class FieldReader;
    friend class FieldSequence;

    std::string_view m_text;
    Options m_options;
    std::size_t m_at = 0;
    int m_depth = 0;
    std::string m_error;
    std::string m_key;
};

namespace detail {

template <typename T>
constexpr std::string_view integer_name()
{
    if constexpr (std::same_as<T, std::uint8_t>)
        return "u8";
    else if constexpr (std::same_as<T, std::uint16_t>)
        return "u16";
    else if constexpr (std::same_as<T, std::uint32_t>)
        return "u32";
    else if constexpr (std::same_as<T, std::uint64_t>)
        return "u64";
    else if constexpr (std::same_as<T, std::int8_t>)
        return "i8";
    else if constexpr (std::same_as<T, std::int16_t>)
        return "i16";
    else if constexpr (std::same_as<T, std::int32_t>)
        return "i32";
    else
        return "i64";
}

// Walks that only look at the names and kinds of a record's fields.
struct FieldNames {
    std::vector<std::string_view> names;
    template <typename T>
    void field(std::string_view name, T&, Key = Key::Optional)
    {
        names.push_back(name);
    }
};

struct FieldCount {
    std::size_t count = 0;
    template <typename T>
    void field(std::string_view, T&, Key = Key::Optional)
    {
        ++count;
    }
};

} // namespace detail

// Object layout: the walk finds the field named by the current key.
template <typename Owner>
class FieldReader {
public:
    FieldReader(Reader& reader, std::string_view key)
        : m_reader(reader)
        , m_key(key)
    {
    }

    template <typename T>
    void field(std::string_view name, T& value, Key = Key::Optional)
    {
        std::size_t index = m_index++;
        if (m_found || name != m_key)
            return;
        m_found = true;
        std::uint64_t bit = std::uint64_t { 1 } << index;
        if (seen & bit) {
            m_reader.fail(std::string("duplicate field `").append(name).append("`"));
            return;
        }
        seen |= bit;
        m_reader.read(value);
    }

    bool found() const { return m_found; }
    std::uint64_t seen = 0;

private:
    Reader& m_reader;
    std::string_view m_key;
    std::size_t m_index = 0;
    bool m_found = false;
};

// After an object: names the first required field that was not given.
class MissingFields {
public:
    explicit MissingFields(std::uint64_t seen)
        : m_seen(seen)
    {
    }
    template <typename T>
    void field(std::string_view name, T&, Key key = Key::Optional)
    {
        std::size_t index = m_index++;
        if (key == Key::Required && !(m_seen & (std::uint64_t { 1 } << index)) && missing.empty())
            missing = name;
    }
    std::string_view missing;

private:
    std::uint64_t m_seen;
    std::size_t m_index = 0;
};

// Array layout: each field takes the next value.
class FieldSequence {
public:
    FieldSequence(Reader& reader, bool trailing_optional)
        : m_reader(reader)
        , m_trailing_optional(trailing_optional)
    {
    }

    template <typename T>
    void field(std::string_view, T& value, Key key = Key::Optional)
    {
        if (!m_reader.ok())
            return;
        if (!m_ended && !m_reader.next_element(m_read == 0))
            m_ended = true;
        if (!m_reader.ok())
            return;
        if (m_ended) {
            if (!m_trailing_optional || key == Key::Required)
                short_by = true;
            return;
        }
        ++m_read;
        m_reader.read(value);
    }

    std::size_t read_count() const { return m_read; }
    bool ended() const { return m_ended; }
    bool short_by = false;

private:
    Reader& m_reader;
    bool m_trailing_optional;
    bool m_ended = false;
    std::size_t m_read = 0;
};

template <typename T>
void Reader::read(T& value)
{
    if (!ok())
        return;
    if constexpr (std::same_as<T, bool>)
        read_bool(value);
    else if constexpr (std::same_as<T, std::string>)
        read_string(value);
    else if constexpr (std::integral<T>)
        read_integer(value);
    else if constexpr (detail::IsOptional<T>::value) {
        if (skip_space() == 'n') {
            if (parse_literal("null"))
                value.reset();
            return;
        }
        value.emplace();
        read(*value);
    } else if constexpr (detail::IsArray<T>::value)
        read_array(value);
    else if constexpr (detail::IsVector<T>::value || detail::IsSet<T>::value)
        read_sequence(value);
    else if constexpr (detail::IsMap<T>::value)
        read_map(value);
    else if constexpr (Record<T>)
        read_record(value);
    else
        static_assert(sizeof(T) == 0, "no JSON form for this type");
}

template <typename T>
void Reader::read_integer(T& value)
{
    if constexpr (std::is_signed_v<T>) {
        std::int64_t wide = 0;
        read_signed(wide, std::numeric_limits<T>::min(), std::numeric_limits<T>::max(), detail::integer_name<T>());
        value = static_cast<T>(wide);
    } else {
        std::uint64_t wide = 0;
        read_unsigned(wide, std::numeric_limits<T>::max(), detail::integer_name<T>());
        value = static_cast<T>(wide);
    }
}

template <typename T>
void Reader::read_array(T& value)
{
    constexpr std::size_t N = std::tuple_size_v<T>;
    static std::string const expected = "an array of length " + std::to_string(N);
    if (!open('[', expected))
        return;
    std::size_t count = 0;
    while (ok() && next_element(count == 0)) {
        if (count < N)
            read(value[count]);
        else
            skip_value();
        ++count;
    }
    if (ok() && count != N)
        fail("invalid length " + std::to_string(count) + ", expected " + expected);
    leave();
}

template <typename T>
void Reader::read_sequence(T& value)
{
    if (!open('[', "a sequence"))
        return;
    value.clear();
    typename T::value_type element {};
    bool first = true;
    while (ok() && next_element(first)) {
        first = false;
        element = {};
        read(element);
        if (!ok())
            break;
        if constexpr (detail::IsSet<T>::value)
            value.insert(std::move(element));
        else
            value.push_back(std::move(element));
    }
    leave();
}

template <typename Map>
void Reader::read_map(Map& map)
{
    using K = typename Map::key_type;
    if (!open('{', "a map"))
        return;
    map.clear();
    bool first = true;
    std::string key;
    while (ok() && next_member(first)) {
        first = false;
        if (!read_map_key(key))
            break;
        K parsed {};
        if constexpr (std::same_as<K, std::string>) {
            parsed = key;
        } else {
            static_assert(std::same_as<K, std::uint64_t>, "map keys are strings or u64");
            if (!parse_decimal_key(key, parsed))
                break;
        }
        auto [entry, inserted] = map.try_emplace(std::move(parsed));
        if (!inserted) {
            fail("duplicate key `" + excerpt(key) + "`");
            break;
        }
        read(entry->second);
    }
    leave();
}

template <typename T>
void Reader::read_record(T& value)
{
    Shape shape = json_shape(value);
    int start = skip_space();
    value = T {};
    if (shape.layout == Layout::Tuple && start == '[')
        read_record_tuple(value, shape, false);
    else if (shape.layout == Layout::Object && start == '{')
        read_record_object(value);
    else if (shape.layout == Layout::Object && start == '[' && m_options.record_arrays == RecordArrays::Accept)
        read_record_tuple(value, shape, true);
    else
        invalid_type(shape.name);
}

template <typename T>
void Reader::read_record_object(T& value)
{
    if (!enter())
        return;
    ++m_at;
    std::uint64_t seen = 0;
    bool first = true;
    while (ok() && next_member(first)) {
        first = false;
        if (!read_map_key(m_key))
            break;
        // The walk below may read nested records, which reuse m_key.
        std::string key = m_key;
        FieldReader<T> fields(*this, key);
        fields.seen = seen;
        walk(fields, value);
        seen = fields.seen;
        if (fields.found())
            continue;
        if (m_options.unknown_keys == UnknownKeys::Skip) {
            skip_space();
            std::size_t const start = m_at;
            skip_value();
            if constexpr (KeepsUnknown<T>) {
                if (ok())
                    value.unknown.push_back({ std::move(key), std::string(m_text.substr(start, m_at - start)) });
            }
            continue;
        }
        detail::FieldNames names;
        walk(names, value);
        fail_unknown_field(key, names.names);
    }
    if (ok()) {
        MissingFields missing(seen);
        walk(missing, value);
        if (!missing.missing.empty())
            fail(std::string("missing field `").append(missing.missing).append("`"));
    }
    leave();
}

template <typename T>
void Reader::read_record_tuple(T& value, Shape shape, bool object_fields)
{
    if (!enter())
        return;
    ++m_at;
    FieldSequence fields(*this, object_fields);
    walk(fields, value);
    if (ok()) {
        detail::FieldCount count;
        walk(count, value);
        std::size_t found = fields.read_count();
        bool extra = false;
        if (!fields.ended()) {
            // Count what follows for the message.
            while (ok() && next_element(found == 0)) {
                extra = true;
                skip_value();
                ++found;
            }
        }
        if (ok() && (fields.short_by || extra))
            fail("invalid length " + std::to_string(found) + ", expected " + std::string(shape.name) + " with "
                 + std::to_string(count.count) + (count.count == 1 ? " element" : " elements"));
    }
    leave();
}

// Reads a whole document into a record.
template <typename T>
Result<void> read(std::string_view text, T& value, Options options = {})
{
    Reader reader(text, options);
    return reader.document(value);
}

} // namespace quillon::json
