/*
 * Reads from a save buffer with bounds and validity checks. Every read goes through `read_bytes`,
 * which fails with TRUNCATED_SAVE instead of running past the end.
 */
#include "devtools/byte_io.h"

#include "core/utf8.h"

#include <algorithm>

namespace quillon::devtools {

Result<std::span<std::uint8_t const>> ByteReader::read_bytes(std::size_t count)
{
    // On failure the cursor stays where it was.
    if (count > m_rest.size())
        return fail(std::string(TRUNCATED_SAVE));
    auto taken = m_rest.first(count);
    m_rest = m_rest.subspan(count);
    return taken;
}

Result<bool> ByteReader::read_bool()
{
    std::uint8_t byte = TRY(read_u8());
    // Any byte other than 0 or 1 is refused.
    if (byte > 1)
        return fail("invalid saved boolean");
    return byte == 1;
}

Result<void> ByteReader::bytes(std::span<std::uint8_t> out)
{
    auto in = TRY(read_bytes(out.size()));
    std::copy(in.begin(), in.end(), out.begin());
    return {};
}

Result<void> ByteReader::text(std::string& out, std::size_t length)
{
    auto in = TRY(read_bytes(length));
    std::string_view view(reinterpret_cast<char const*>(in.data()), in.size());
    // The length's bytes are consumed even when they are refused, and `out` is changed only after
    // the bytes pass the UTF-8 check.
    if (!valid_utf8(view))
        return fail("save name is not valid UTF-8");
    out.assign(view);
    return {};
}

Result<stage::StageId> read_stage(ByteReader& reader)
{
    stage::StageId stage;
    TRY(walk_stage(reader, stage));
    return stage;
}

Result<game_types::GameOptions> read_options(ByteReader& reader)
{
    game_types::GameOptions options;
    TRY(walk_options(reader, options));
    return options;
}

} // namespace quillon::devtools
