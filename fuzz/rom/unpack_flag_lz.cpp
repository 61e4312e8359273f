// The whole input is the image; the stream starts at its first byte's value.
#include "rom/decompress.h"

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    quillon::rom::RomBytes image(data, size);
    std::uint64_t start = size > 0 ? data[0] : 0;
    auto result = quillon::rom::unpack_flag_lz(image, start, quillon::rom::UNPACK_LIMIT);
    if (result && (result->bytes.size() > quillon::rom::UNPACK_LIMIT || result->end > size))
        __builtin_trap();
    return 0;
}
