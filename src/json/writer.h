#pragma once

// The pretty writer for the program's own records: a two-space indent, every
// member and element on a line of its own, keys in the walk's order, empty
// containers as {} and [], integers in plain decimal, and no line break after
// the last closing bracket.

#include "json/record.h"
#include "json/traits.h"

#include <concepts>
#include <type_traits>

#include <cstdint>
#include <string>
#include <string_view>

namespace quillon::json {

class Writer {
public:
    template <typename T>
    void write(T const& value);

    std::string take() { return std::move(m_out); }
    void reserve(std::size_t bytes) { m_out.reserve(bytes); }

    // The pieces the typed writes are made of.
    void open(char bracket);
    void close(char bracket, bool empty);
    // Before each member or element: the separator and the indent.
    void next_line(bool& first);
    void key(std::string_view name);
    void string(std::string_view text);
    void unsigned_number(std::uint64_t value);
    void signed_number(std::int64_t value);
    void boolean(bool value) { m_out += value ? "true" : "false"; }
    void null() { m_out += "null"; }
    // JSON text that was read, written back as it stands.
    void raw(std::string_view text) { m_out += text; }

private:
    template <typename Range>
    void write_elements(Range const& range);

    std::string m_out;
    int m_depth = 0;
};

template <typename T>
bool is_empty(T const& value)
{
    if constexpr (detail::IsOptional<T>::value)
        return !value.has_value();
    else if constexpr (requires { value.empty(); })
        return value.empty();
    else
        return false;
}

class FieldWriter {
public:
    FieldWriter(Writer& writer, Layout layout)
        : m_writer(writer)
        , m_layout(layout)
    {
    }

    template <typename T>
    void field(std::string_view name, T const& value, Key key = Key::Optional)
    {
        if (key == Key::OmitEmpty && is_empty(value))
            return;
        m_writer.next_line(first);
        if (m_layout == Layout::Object)
            m_writer.key(name);
        m_writer.write(value);
    }

    bool first = true;

private:
    Writer& m_writer;
    Layout m_layout;
};

template <typename Range>
void Writer::write_elements(Range const& range)
{
    open('[');
    bool first = true;
    for (auto const& element : range) {
        next_line(first);
        write(element);
    }
    close(']', first);
}

template <typename T>
void Writer::write(T const& value)
{
    if constexpr (std::same_as<T, bool>) {
        boolean(value);
    } else if constexpr (std::same_as<T, std::string>) {
        string(value);
    } else if constexpr (std::integral<T>) {
        if constexpr (std::is_signed_v<T>)
            signed_number(value);
        else
            unsigned_number(value);
    } else if constexpr (detail::IsOptional<T>::value) {
        if (value)
            write(*value);
        else
            null();
    } else if constexpr (detail::IsArray<T>::value || detail::IsVector<T>::value || detail::IsSet<T>::value) {
        write_elements(value);
    } else if constexpr (detail::IsMap<T>::value) {
        open('{');
        bool first = true;
        for (auto const& [map_key, element] : value) {
            next_line(first);
            if constexpr (std::same_as<typename T::key_type, std::string>)
                key(map_key);
            else
                key(std::to_string(map_key));
            write(element);
        }
        close('}', first);
    } else if constexpr (Record<T>) {
        Shape shape = json_shape(value);
        bool tuple = shape.layout == Layout::Tuple;
        open(tuple ? '[' : '{');
        FieldWriter fields(*this, shape.layout);
        // One walk serves both directions; writing only reads the fields.
        walk(fields, const_cast<T&>(value));
        if constexpr (KeepsUnknown<T>) {
            for (auto const& member : value.unknown) {
                next_line(fields.first);
                key(member.key);
                raw(member.value);
            }
        }
        close(tuple ? ']' : '}', fields.first);
    } else {
        static_assert(sizeof(T) == 0, "no JSON form for this type");
    }
}

template <typename T>
std::string write(T const& value)
{
    Writer writer;
    writer.write(value);
    return writer.take();
}

} // namespace quillon::json
