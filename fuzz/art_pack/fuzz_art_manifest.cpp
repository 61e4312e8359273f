// The manifest reader over arbitrary text: a manifest or a message, never a crash; whatever reads must write
// and read back the same.

#include "art_pack/manifest.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

using namespace quillon::art_pack;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::string_view text(reinterpret_cast<char const*>(data), size);
    auto manifest = parse_manifest(text);
    if (!manifest)
        return 0;
    for (Sheet const& sheet : manifest->sheets)
        for (Cell const& cell : sheet.cells)
            (void)parse_tile_hex(cell.tile);
    std::string const written = write_manifest(*manifest);
    auto again = parse_manifest(written);
    if (!again || !(*again == *manifest))
        __builtin_trap();
    return 0;
}
