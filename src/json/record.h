#pragma once

// How a plain record takes part in JSON: next to the record, a `walk` that
// names every field once, in the order the file writes them, and a
// `json_shape` that names the record for messages. The reader and the writer
// both go through the same walk, so the two directions cannot drift apart.
//
//     constexpr json::Shape json_shape(Stats const&) { return { "struct Stats" }; }
//     template <typename Io> void walk(Io& io, Stats& s)
//     {
//         io.field("ticks", s.ticks);
//         io.field("completions", s.completions, json::Key::Required);
//     }

#include <concepts>
#include <string>
#include <string_view>
#include <vector>

namespace quillon::json {

enum class Layout : bool {
    Object, // {"key": value, ...}
    Tuple,  // [value, ...] with exactly as many values as fields
};

struct Shape {
    std::string_view name; // "struct Stats", as messages name it
    Layout layout = Layout::Object;
};

enum class Key {
    Optional,  // missing: the field keeps its default
    Required,  // missing: an error
    OmitEmpty, // like Optional; the writer leaves it out when empty or absent
};

// A member that a record's walk does not name, as it was read: the key and
// the value's JSON text.
struct UnknownMember {
    std::string key;
    std::string value;
    bool operator==(UnknownMember const&) const = default;
};
using UnknownMembers = std::vector<UnknownMember>;

// A record with a member `unknown` keeps the members it does not know when
// the reader skips unknown keys, and the writer puts them back after its own.
template <typename T>
concept KeepsUnknown = requires(T& value)
{
    {
        value.unknown
        } -> std::same_as<UnknownMembers&>;
};

// Anything that has a walk and a shape is read and written as a record.
template <typename T>
concept Record = requires(T& value)
{
    { json_shape(value) };
};

} // namespace quillon::json
