// Save files and histories from arbitrary bytes: every outcome must be a value
// or a message, never a crash or an unbounded allocation; and whatever reads
// must write and read back the same.
//
// The CRC trailer would stop almost every input at the checksum, so each input
// is also read once more with a trailer that matches, and with the ROM
// identity that the input itself names.

#include "devtools/save_file.h"

#include "rom/crc32.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

using namespace quillon;
using namespace quillon::devtools;

namespace {

std::uint32_t named_identity(std::span<std::uint8_t const> bytes)
{
    if (bytes.size() < 12)
        return 0;
    return bytes[8] | bytes[9] << 8 | bytes[10] << 16 | static_cast<std::uint32_t>(bytes[11]) << 24;
}

void check_save(std::span<std::uint8_t const> bytes)
{
    std::uint32_t identity = named_identity(bytes);
    auto state = parse_save(bytes, identity);
    if (!state)
        return;
    auto written = encode_save(*state, identity);
    if (!written)
        __builtin_trap();
    auto again = parse_save(*written, identity);
    if (!again || !(*again == *state))
        __builtin_trap();
}

void check_history(std::span<std::uint8_t const> bytes)
{
    ByteReader reader(bytes);
    auto history = read_history(reader);
    if (!history)
        return;
    std::vector<std::uint8_t> written;
    write_history(*history, written);
    ByteReader again_reader(written);
    auto again = read_history(again_reader);
    if (!again || !(*again == *history) || again_reader.remaining() != 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    std::span<std::uint8_t const> bytes(data, size);
    check_save(bytes);
    check_history(bytes);

    std::vector<std::uint8_t> sealed(bytes.begin(), bytes.end());
    std::uint32_t crc = rom::crc32(sealed);
    for (int i = 0; i < 4; ++i)
        sealed.push_back(static_cast<std::uint8_t>(crc >> (8 * i)));
    check_save(sealed);
    return 0;
}
