#pragma once

// Broken variants of the default fixture: a copy with words poked or the
// image cut short, for the loaders' error paths.

#include "fixture/default_fixture.h"
#include "rom/image.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quillon::text::testing {

struct Variant {
    rom::RomImage bytes = fixture::default_fixture();

    Variant& word(std::uint64_t at, std::uint16_t value)
    {
        bytes.at(at) = static_cast<std::uint8_t>(value >> 8);
        bytes.at(at + 1) = static_cast<std::uint8_t>(value);
        return *this;
    }
    Variant& byte(std::uint64_t at, std::uint8_t value)
    {
        bytes.at(at) = value;
        return *this;
    }
    Variant& cut(std::size_t size)
    {
        bytes.resize(size);
        return *this;
    }
    operator rom::RomBytes() const { return bytes; }
};

using Change = std::function<void(Variant&)>;

template <typename T>
std::string error_of(T const& result)
{
    return result.has_value() ? std::string("(no error)") : result.error();
}

} // namespace quillon::text::testing
