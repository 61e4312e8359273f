/*
 * Computes the reflected CRC-32 by slicing-by-8: eight 256-entry tables built at compile time let
 * the main loop fold eight input bytes per step, and a byte-at-a-time loop handles the tail.
 */
#include "rom/crc32.h"

#include <array>

namespace quillon::rom {
namespace {

using Tables = std::array<std::array<std::uint32_t, 256>, 8>;

// Table k advances a byte through k further zero bytes, so eight bytes fold in one step.
constexpr Tables make_tables()
{
    // Table 0 is the bytewise table: each entry is its byte run through eight shift-and-xor steps.
    Tables tables {};
    for (std::uint32_t i = 0; i < 256; ++i) {
        std::uint32_t crc = i;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ ((crc & 1) ? 0xEDB88320u : 0u);
        tables[0][i] = crc;
    }
    for (std::uint32_t i = 0; i < 256; ++i)
        for (std::size_t k = 1; k < 8; ++k)
            tables[k][i] = (tables[k - 1][i] >> 8) ^ tables[0][tables[k - 1][i] & 0xff];
    return tables;
}

constexpr Tables TABLES = make_tables();

} // namespace

std::uint32_t crc32_update(std::uint32_t crc, std::span<std::uint8_t const> bytes)
{
    // The running value is inverted on entry and exit, which is what lets crc32_update continue
    // from a finished CRC.
    crc = ~crc;
    std::uint8_t const* p = bytes.data();
    std::size_t n = bytes.size();
    for (; n >= 8; n -= 8, p += 8) {
        // Bytes are read little-endian whatever the host order; only the first four meet the
        // register, so only they are xored with it.
        std::uint32_t low = (std::uint32_t { p[0] } | std::uint32_t { p[1] } << 8 | std::uint32_t { p[2] } << 16
                             | std::uint32_t { p[3] } << 24)
            ^ crc;
        std::uint32_t high = std::uint32_t { p[4] } | std::uint32_t { p[5] } << 8 | std::uint32_t { p[6] } << 16
            | std::uint32_t { p[7] } << 24;
        crc = TABLES[7][low & 0xff] ^ TABLES[6][(low >> 8) & 0xff] ^ TABLES[5][(low >> 16) & 0xff]
            ^ TABLES[4][low >> 24] ^ TABLES[3][high & 0xff] ^ TABLES[2][(high >> 8) & 0xff]
            ^ TABLES[1][(high >> 16) & 0xff] ^ TABLES[0][high >> 24];
    }
    // The remaining zero to seven bytes go one at a time through table 0.
    for (; n > 0; --n, ++p)
        crc = (crc >> 8) ^ TABLES[0][(crc ^ *p) & 0xff];
    return ~crc;
}

std::uint32_t crc32(std::span<std::uint8_t const> bytes) { return crc32_update(0, bytes); }

} // namespace quillon::rom
