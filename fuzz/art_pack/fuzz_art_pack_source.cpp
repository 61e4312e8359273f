// A whole art pack loaded from a ZIP archive made of the input: every outcome is a pack or a message, and
// nothing outside the archive is read.

#include "art_pack/pack.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>

using namespace quillon::art_pack;

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    static std::filesystem::path const path
        = std::filesystem::temp_directory_path() / ("quillon-fuzz-pack-" + std::to_string(::getpid()) + ".zip");
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return 0;
    std::fwrite(data, 1, size, file);
    std::fclose(file);
    auto pack = ArtPack::load(path);
    if (pack) {
        for (auto const& [key, art] : pack->replacements)
            if (art->pixels.size() != std::size_t(64) * art->scale * art->scale)
                __builtin_trap();
        std::vector<quillon::render::PlayerCell> const cells { { -8, -16, {} },
                                                               { 0, 0, { true, false } },
                                                               { 100, 100, { false, true } } };
        for (auto const& [id, art] : pack->player_art)
            (void)pack->player_frame_art(id, cells);
    }
    std::filesystem::remove(path);
    return 0;
}
