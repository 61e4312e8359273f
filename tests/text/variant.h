#pragma once

// Broken variants of the default fixture: a copy with words poked or the
// image cut short, for the loaders' error paths.

#include "fixture/variant.h"

#include <cstdint>
#include <functional>
#include <string>

namespace quillon::text::testing {

using Variant = fixture::Variant;

using Change = std::function<void(Variant&)>;

template <typename T>
std::string error_of(T const& result)
{
    return result.has_value() ? std::string("(no error)") : result.error();
}

} // namespace quillon::text::testing
