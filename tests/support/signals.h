#pragma once

// The signals or palette operations of one kind out of a list, in list order,
// and a list's kinds by number.

#include "game_types/game_signal.h"

#include <span>
#include <type_traits>
#include <variant>
#include <vector>

namespace quillon::test {

template <class Kind>
std::vector<Kind> of_kind(std::span<game_types::GameSignal const> signals)
{
    std::vector<Kind> out;
    for (auto const& s : signals)
        if (auto const* kind = std::get_if<Kind>(&s))
            out.push_back(*kind);
    return out;
}

template <class Op>
std::vector<Op> ops_of_kind(std::span<game_types::GameSignal const> signals)
{
    std::vector<Op> out;
    for (auto const& palette : of_kind<game_types::signal::Palette>(signals))
        if (auto const* op = std::get_if<Op>(&palette.op))
            out.push_back(*op);
    return out;
}

inline std::vector<game_types::PaletteOp> palette_ops(std::span<game_types::GameSignal const> signals)
{
    std::vector<game_types::PaletteOp> out;
    for (auto const& palette : of_kind<game_types::signal::Palette>(signals))
        out.push_back(palette.op);
    return out;
}

// A signal kind's or palette operation's number: its place in its variant.
template <class Kind>
inline constexpr std::size_t KIND = [] {
    if constexpr (std::is_constructible_v<game_types::GameSignal, std::in_place_type_t<Kind>>)
        return game_types::GameSignal(std::in_place_type<Kind>).index();
    else
        return game_types::PaletteOp(std::in_place_type<Kind>).index();
}();

template <class Variant>
std::vector<std::size_t> kinds(std::span<Variant const> list)
{
    std::vector<std::size_t> out;
    for (auto const& each : list)
        out.push_back(each.index());
    return out;
}

} // namespace quillon::test
