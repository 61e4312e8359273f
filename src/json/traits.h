#pragma once

// The standard containers the reader and the writer map onto JSON: optionals
// as null or a value, arrays, vectors and sets as JSON arrays, maps as objects.

#include <array>
#include <cstddef>
#include <map>
#include <optional>
#include <set>
#include <type_traits>
#include <vector>

namespace quillon::json::detail {

template <typename T>
struct IsOptional : std::false_type {
};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {
};
template <typename T>
struct IsArray : std::false_type {
};
template <typename T, std::size_t N>
struct IsArray<std::array<T, N>> : std::true_type {
};
template <typename T>
struct IsVector : std::false_type {
};
template <typename T>
struct IsVector<std::vector<T>> : std::true_type {
};
template <typename T>
struct IsSet : std::false_type {
};
template <typename T>
struct IsSet<std::set<T>> : std::true_type {
};
template <typename T>
struct IsMap : std::false_type {
};
template <typename K, typename V>
struct IsMap<std::map<K, V>> : std::true_type {
};

} // namespace quillon::json::detail
