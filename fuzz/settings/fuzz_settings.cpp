// Any text as a settings file: what a save writes from the record it gives
// must read back to a record that writes the same text again. Lines the
// parser cannot read are kept for the player, so they may warn again.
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
    // Writing groups unknown entries by section, so only their order across
    // sections may change: the text written again is the same.
    if (serialize_settings(again.settings) != written)
        __builtin_trap();
    return 0;
}
