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

#include <string_view>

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

// Anything that has a walk and a shape is read and written as a record.
template <typename T>
concept Record = requires(T& value) {
    { json_shape(value) };
};

} // namespace quillon::json
