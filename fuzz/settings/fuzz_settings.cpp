// Any text as a settings file: what a save writes from the record it gives
// must read back as the same record, without warnings.
#include "settings/settings.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using namespace quillon::settings;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto first = parse_settings(text);
    std::string written = serialize_settings(first.settings);
    auto again = parse_settings(written);
    if (!again.warnings.empty() || again.settings != first.settings)
        __builtin_trap();
    return 0;
}
