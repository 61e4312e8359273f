/*
 * Builds indented JSON text in m_out: open and close track nesting depth, next_line starts each
 * item on its own line indented two spaces per level, and the other methods write keys and values.
 * Passing close `empty` as true keeps a container with no items on one line.
 */
#include "json/writer.h"

#include <charconv>

namespace quillon::json {

void Writer::open(char bracket)
{
    m_out += bracket;
    ++m_depth;
}

void Writer::close(char bracket, bool empty)
{
    --m_depth;
    // An empty container closes right after its opening bracket, giving [] or {}.
    if (!empty) {
        m_out += '\n';
        m_out.append(static_cast<std::size_t>(2 * m_depth), ' ');
    }
    m_out += bracket;
}

void Writer::next_line(bool& first)
{
    // The comma ends the previous item, so the last item is never followed by one.
    m_out += first ? "\n" : ",\n";
    first = false;
    m_out.append(static_cast<std::size_t>(2 * m_depth), ' ');
}

void Writer::key(std::string_view name)
{
    string(name);
    m_out += ": ";
}

void Writer::string(std::string_view text)
{
    static constexpr char HEX[] = "0123456789abcdef";
    m_out += '"';
    for (char c : text) {
        switch (c) {
        case '"': m_out += "\\\""; break;
        case '\\': m_out += "\\\\"; break;
        case '\b': m_out += "\\b"; break;
        case '\f': m_out += "\\f"; break;
        case '\n': m_out += "\\n"; break;
        case '\r': m_out += "\\r"; break;
        case '\t': m_out += "\\t"; break;
        default:
            if (static_cast<unsigned char>(c) < 0x20) {
                m_out += "\\u00";
                m_out += HEX[c >> 4];
                m_out += HEX[c & 0xF];
            } else {
                m_out += c;
            }
        }
    }
    m_out += '"';
}

void Writer::unsigned_number(std::uint64_t value)
{
    // 24 bytes hold any 64-bit value, at most 20 characters.
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_out.append(buffer, end);
}

void Writer::signed_number(std::int64_t value)
{
    char buffer[24];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    m_out.append(buffer, end);
}

} // namespace quillon::json
