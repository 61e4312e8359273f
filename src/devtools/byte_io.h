#pragma once

// The two directions of the save format. A record is written and read by one
// walk over its fields (`walk_stage`, `walk_options`, the history and the save
// file), called with a ByteWriter to encode and with a ByteReader to decode,
// so that the field order is stated once. All integers are little-endian.

#include "core/result.h"
#include "game_types/game_options.h"
#include "stage/parts.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace quillon::devtools {

inline constexpr std::string_view TRUNCATED_SAVE = "truncated save";

// Reads from a cursor over the remaining bytes; every read advances it.
class ByteReader {
public:
    static constexpr bool reading = true;
    using Status = Result<void>;

    explicit ByteReader(std::span<std::uint8_t const> bytes)
        : m_rest(bytes)
    {
    }

    std::size_t remaining() const { return m_rest.size(); }

    Result<std::span<std::uint8_t const>> read_bytes(std::size_t count);
    Result<std::uint8_t> read_u8() { return read_le<std::uint8_t>(); }
    Result<std::uint16_t> read_u16() { return read_le<std::uint16_t>(); }
    Result<std::uint32_t> read_u32() { return read_le<std::uint32_t>(); }
    Result<std::uint64_t> read_u64() { return read_le<std::uint64_t>(); }
    // 0 or 1; any other byte is refused.
    Result<bool> read_bool();

    // The walk's side.
    template <typename T>
    requires std::is_unsigned_v<T> Result<void> field(T& value)
    {
        if constexpr (std::is_same_v<T, bool>)
            value = TRY(read_bool());
        else
            value = TRY(read_le<T>());
        return {};
    }
    Result<void> bytes(std::span<std::uint8_t> out);
    // A save's name: `length` bytes of UTF-8.
    Result<void> text(std::string& out, std::size_t length);
    Result<void> check(bool valid, std::string_view message) const
    {
        if (!valid)
            return fail(std::string(message));
        return {};
    }

private:
    template <typename T>
    Result<T> read_le()
    {
        auto bytes = TRY(read_bytes(sizeof(T)));
        T value = 0;
        for (std::size_t i = 0; i < sizeof(T); ++i)
            value |= static_cast<T>(static_cast<T>(bytes[i]) << (8 * i));
        return value;
    }

    std::span<std::uint8_t const> m_rest;
};

// What a writer's step returns. Writing cannot fail, so every TRY of a walk
// folds away when it encodes (an hour's journal is a million steps).
struct Written {
    Written() = default;
    template <typename E>
    Written(Unexpected<E> const&)
    {
    } // never reached: has_value() is always true
    static constexpr bool has_value() { return true; }
    void value() const { }
    std::string error() const { return {}; }
};

// Appends to a growing buffer; a walk over valid in-memory records cannot fail
// in this direction, so `check` passes everything. The buffer grows ahead in
// large steps and is cut to what was written when the writer goes away.
class ByteWriter {
public:
    static constexpr bool reading = false;
    using Status = Written;

    explicit ByteWriter(std::vector<std::uint8_t>& out)
        : m_out(out)
        , m_used(out.size())
    {
    }
    ~ByteWriter() { m_out.resize(m_used); }
    ByteWriter(ByteWriter const&) = delete;
    ByteWriter& operator=(ByteWriter const&) = delete;

    std::size_t remaining() const { return std::numeric_limits<std::size_t>::max(); }

    template <typename T>
    requires std::is_unsigned_v<T> Written field(T const& value)
    {
        // Built aside and stored at once: byte stores into the buffer could
        // alias the writer's own fields and force a reload after each one.
        std::array<std::uint8_t, sizeof(T)> little {};
        for (std::size_t i = 0; i < sizeof(T); ++i)
            little[i] = static_cast<std::uint8_t>(static_cast<std::uint64_t>(value) >> (8 * i));
        return bytes(little);
    }
    Written bytes(std::span<std::uint8_t const> in)
    {
        if (m_out.size() - m_used < in.size())
            m_out.resize(std::max(m_used + in.size(), 2 * m_out.size() + 4096));
        std::memcpy(m_out.data() + m_used, in.data(), in.size());
        m_used += in.size();
        return {};
    }
    Written text(std::string const& in, std::size_t)
    {
        return bytes({ reinterpret_cast<std::uint8_t const*>(in.data()), in.size() });
    }
    Written check(bool, std::string_view) const { return {}; }

private:
    std::vector<std::uint8_t>& m_out;
    std::size_t m_used;
};

// Round, substage and part, one byte each, read one at a time before the
// range check.
template <typename Io>
typename Io::Status walk_stage(Io& io, stage::StageId& stage)
{
    TRY(io.field(stage.round));
    TRY(io.field(stage.substage));
    TRY(io.field(stage.part));
    return io.check(stage.round >= 1 && stage.round <= 7 && stage.substage >= 1 && stage.substage <= 3
                        && stage.part <= 31,
                    "invalid saved stage");
}

// The wire order differs from the record's member order.
template <typename Io>
typename Io::Status walk_options(Io& io, game_types::GameOptions& options)
{
    TRY(io.field(options.level));
    TRY(io.field(options.shurikens));
    TRY(io.field(options.infinite));
    TRY(io.field(options.control));
    TRY(io.field(options.invincible));
    return io.check(options.shurikens < 9 && options.level < 4 && options.control < 6, "invalid saved options");
}

Result<stage::StageId> read_stage(ByteReader& reader);
Result<game_types::GameOptions> read_options(ByteReader& reader);

} // namespace quillon::devtools
