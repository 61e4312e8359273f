// The profile reader over arbitrary text: every outcome must be a profile or a
// message, never a crash; and whatever reads must write and read back the same.

#include "profile/data.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace quillon::profile;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto profile = read_profile(text);
    if (!profile)
        return 0;
    for (auto const& [key, record] : profile->time_trials)
        (void)record.is_valid();
    std::string written = write_profile(*profile);
    auto again = read_profile(written);
    if (!again || !(*again == *profile) || write_profile(*again) != written)
        __builtin_trap();
    return 0;
}
