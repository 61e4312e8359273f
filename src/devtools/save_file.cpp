/*
 * Turns a SaveState into the bytes of a .qls file and back, and moves those bytes to and from
 * disk. One templated walk, walk_save, lays out the fields for both directions. encode_save runs
 * it with a ByteWriter after the magic and then appends a CRC-32 of everything before it.
 * parse_save checks the size, that CRC and the magic before running the same walk with a
 * ByteReader. The disk functions wrap encode_save and parse_save with the files library, which
 * reports a missing file apart from other read failures.
 */
#include "devtools/save_file.h"

#include "files/read.h"
#include "files/replace.h"
#include "rom/crc32.h"
#include "rom_regions/regions.h"

namespace quillon::devtools {

namespace {

constexpr std::string_view MISMATCH = "save version or ROM mismatch";
constexpr std::size_t TRAILER_BYTES = 4;
constexpr std::string_view TEMPORARY_EXTENSION = ".tmp";

// Everything between the magic and the trailer.
template <typename Io>
typename Io::Status walk_save(Io& io, SaveState& state, std::uint32_t rom_identity)
{
    // A read overwrites this copy with the stored identity, and the check below compares it; a
    // write stores rom_identity, so there the check always passes.
    std::uint32_t identity = rom_identity;
    TRY(io.field(identity));
    TRY(io.check(identity == rom_identity, MISMATCH));
    // The order of these fields is the file layout in both directions; moving one changes the
    // format for reader and writer alike.
    TRY(io.field(state.tick));
    TRY(io.field(state.frame_checksum));
    TRY(walk_stage(io, state.stage));
    // When reading, name is still empty, so this 0 is replaced by the stored length before the
    // check and the text read use it.
    auto name_length = static_cast<std::uint16_t>(state.name.size());
    TRY(io.field(name_length));
    TRY(io.check(name_length <= MAX_SAVE_NAME_BYTES, "save name is too long"));
    TRY(io.text(state.name, name_length));
    TRY(io.bytes(state.thumbnail));
    // Only a read needs a history to fill; encode_save refuses a state without one, so the
    // dereference below has one either way.
    if constexpr (Io::reading)
        state.history.emplace();
    return walk_history(io, *state.history);
}

std::uint32_t trailer_of(std::span<std::uint8_t const> bytes)
{
    // Little-endian; parse_save's size check guarantees at least TRAILER_BYTES bytes here. The
    // last byte is widened first because a promoted int shifted by 24 could exceed int's range.
    auto at = bytes.size() - TRAILER_BYTES;
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<std::uint32_t>(bytes[at + 3]) << 24;
}

} // namespace

std::uint32_t rom_identity(std::span<std::uint8_t const> image)
{
    // A canonical JP image is identified by the bytes after its first rom::ROM_SIZE, not by the
    // whole image.
    if (rom_regions::is_canonical_jp(image))
        return rom::crc32(image.subspan(rom::ROM_SIZE));
    return rom::crc32(image);
}

Result<std::vector<std::uint8_t>> encode_save(SaveState const& state, std::uint32_t rom_identity)
{
    if (!state.history)
        return fail("no replay history");
    if (state.name.size() > MAX_SAVE_NAME_BYTES)
        return fail("save name is too long");
    // What the reader would refuse is never written: the last good file stays.
    if (state.history->actions.size() > MAX_SAVED_ACTIONS)
        return fail(std::string(SESSION_TOO_LONG));

    std::vector<std::uint8_t> bytes(SAVE_MAGIC.begin(), SAVE_MAGIC.end());
    // One input a tick takes five bytes; the rest is the fixed part.
    bytes.reserve(64 + state.name.size() + THUMBNAIL_BYTES + state.history->actions.size() * 5);
    {
        ByteWriter writer(bytes);
        // The writer only reads the fields it visits.
        walk_save(writer, const_cast<SaveState&>(state), rom_identity);
    }
    // The trailer's CRC covers the magic and the walked body, exactly the span parse_save checks
    // it against.
    ByteWriter(bytes).field(rom::crc32(bytes));
    // Checked after encoding, once the real size is known.
    if (bytes.size() > MAX_SAVE_BYTES)
        return fail("invalid save size");
    return bytes;
}

Result<void> write_save(SaveState const& state, std::filesystem::path const& path, std::uint32_t rom_identity)
{
    auto bytes = TRY(encode_save(state, rom_identity));
    return write_save_file(path, bytes);
}

Result<void> write_save_file(std::filesystem::path const& path, std::span<std::uint8_t const> bytes)
{
    // "slot-3.qls" -> "slot-3.<process>-<n>.tmp"
    return files::write_replacing(path, bytes, TEMPORARY_EXTENSION, files::Durability::Flushed);
}

Result<SaveState> parse_save(std::span<std::uint8_t const> bytes, std::uint32_t rom_identity)
{
    // The lower bound keeps trailer_of and the magic view below inside the span.
    if (bytes.size() < SAVE_MAGIC.size() + TRAILER_BYTES || bytes.size() > MAX_SAVE_BYTES)
        return fail("invalid save size");
    auto body = bytes.first(bytes.size() - TRAILER_BYTES);
    // Checked before any field, so a damaged file says so rather than
    // complaining about whichever field the damage hit.
    if (rom::crc32(body) != trailer_of(bytes))
        return fail("save checksum failed");
    std::string_view magic(reinterpret_cast<char const*>(body.data()), SAVE_MAGIC.size());
    if (magic != SAVE_MAGIC && magic != OLD_SAVE_MAGIC)
        return fail(std::string(MISMATCH));

    // The walk starts after the magic, and either magic is read with the same layout.
    ByteReader reader(body.subspan(SAVE_MAGIC.size()));
    SaveState state;
    TRY(walk_save(reader, state, rom_identity));
    // Bytes left after the history would mean another layout, so they fail the whole read.
    if (reader.remaining() != 0)
        return fail("unexpected saved data");
    return state;
}

Result<std::optional<SaveState>> read_save(std::filesystem::path const& path, std::uint32_t rom_identity)
{
    auto read = files::read_regular_file(path, MAX_SAVE_BYTES, "invalid save size");
    if (!read) {
        // A file that does not exist is an empty slot, not an error.
        if (read.error().missing)
            return std::optional<SaveState> {};
        return fail(std::move(read.error().message));
    }
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(read->data());
    return std::optional<SaveState>(TRY(parse_save({ bytes, read->size() }, rom_identity)));
}

Result<std::filesystem::path> keep_aside(std::filesystem::path const& path) { return files::set_aside(path); }

void remove_stale_temporaries(std::filesystem::path const& path)
{
    files::remove_stale_temporaries(path, TEMPORARY_EXTENSION);
}

} // namespace quillon::devtools
