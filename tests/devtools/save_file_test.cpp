// .qls files: every message of the reader over files built byte by byte from
// the layout, the writer's round trip through the disk, and the ROM identity.

#include "devtools/save_file.h"

#include "rom/crc32.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "support/system.h"

namespace save_file_cases {

using namespace quillon;
using namespace quillon::devtools;

namespace {

using Bytes = std::vector<std::uint8_t>;

// The ROM identity given to both the writer and the reader unless a case changes it.
constexpr std::uint32_t ROM = 0x5381506f;

// Appends the low `size` bytes of value, least significant first: put(b, 0x1234, 2) appends 0x34
// then 0x12.
void put(Bytes& bytes, std::uint64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// The fields of a file, laid out by hand; `bytes()` adds the trailer.
struct FileParts {
    // The fields below are written in this order: magic (8 bytes), ROM (4), tick (8), frame
    // checksum (4), stage (3), name length (2), name, thumbnail, history, then any extra bytes.
    std::string magic = "QLSAVE02";
    std::uint32_t rom = ROM;
    std::uint64_t tick = 4321;
    std::uint32_t checksum = 0xCAFEF00D;
    Bytes stage { 2, 3, 4 };
    // Written independently of `name`, so a case can make the length and the text disagree or
    // exceed the limit.
    std::uint16_t name_length = 6;
    std::string name = "Slot 1";
    // Matches expected_state's history: a false flag, start stage 2-3-4, four flags, a 4-byte
    // little-endian count of 2, an input action with two 16-bit values of 0x0040, then a loaded
    // action.
    Bytes history { 0,
                    2,
                    3,
                    4,
                    1,
                    0,
                    0,
                    1,
                    /* count */ 2,
                    0,
                    0,
                    0,
                    /* input */ 0,
                    0x40,
                    0,
                    0x40,
                    0,
                    /* loaded */ 9 };
    // Can be lowered below THUMBNAIL_BYTES to end the file inside the thumbnail.
    std::size_t thumbnail_bytes = THUMBNAIL_BYTES;
    // Bytes after the history, used to test trailing data and to pad a file to the size limit.
    Bytes extra;

    Bytes body() const
    {
        Bytes bytes(magic.begin(), magic.end());
        put(bytes, rom, 4);
        put(bytes, tick, 8);
        put(bytes, checksum, 4);
        bytes.insert(bytes.end(), stage.begin(), stage.end());
        put(bytes, name_length, 2);
        bytes.insert(bytes.end(), name.begin(), name.end());
        // Each thumbnail byte is i * 7 cut to 8 bits: i = 40 gives 280, stored as 24.
        for (std::size_t i = 0; i < thumbnail_bytes; ++i)
            bytes.push_back(static_cast<std::uint8_t>(i * 7));
        bytes.insert(bytes.end(), history.begin(), history.end());
        bytes.insert(bytes.end(), extra.begin(), extra.end());
        return bytes;
    }
    Bytes bytes() const
    {
        Bytes bytes = body();
        // The trailer is the CRC-32 of every byte before it, stored little-endian.
        put(bytes, rom::crc32(bytes), 4);
        return bytes;
    }
};

// The state that FileParts{}.bytes() must read as and that encode_save must turn back into those
// same bytes.
SaveState expected_state()
{
    SaveState state;
    state.name = "Slot 1";
    for (std::size_t i = 0; i < THUMBNAIL_BYTES; ++i)
        state.thumbnail[i] = static_cast<std::uint8_t>(i * 7);
    state.history = SaveHistory { { false, { 2, 3, 4 }, { true, false, false, true } },
                                  { action::Input { 0x0040, 0x0040 }, action::Loaded {} } };
    state.tick = 4321;
    state.frame_checksum = 0xCAFEF00D;
    state.stage = { 2, 3, 4 };
    return state;
}

// Seals an arbitrary body with its CRC-32 trailer so the case reaches the checks past the
// checksum.
Bytes sealed(Bytes body)
{
    put(body, rom::crc32(body), 4);
    return body;
}

TEST(ParseSave, reads_a_file_laid_out_by_hand)
{
    auto state = parse_save(FileParts {}.bytes(), ROM);
    ASSERT_TRUE(state) << state.error();
    EXPECT_EQ(*state, expected_state());
}

TEST(ParseSave, messages)
{
    // The 8 magic bytes alone; sealed they make a 12-byte file that passes the size and checksum
    // checks but ends before the ROM field.
    Bytes magic_only(SAVE_MAGIC.begin(), SAVE_MAGIC.end());
    Bytes zero_trailer = FileParts {}.bytes();
    // Zeroes the CRC-32 trailer only, leaving the body intact.
    std::fill(zero_trailer.end() - 4, zero_trailer.end(), 0);
    FileParts name_256;
    name_256.name_length = 256;
    name_256.name = std::string(256, 'n');
    FileParts name_257;
    name_257.name_length = 257;
    name_257.name = std::string(257, 'n');
    FileParts bad_utf8;
    bad_utf8.name_length = 2;
    bad_utf8.name = "\xC3\x28";
    FileParts largest; // padded to the size limit
    // Padding brings the file to exactly MAX_SAVE_BYTES, which passes the size check, so the
    // failure is the trailing data: the limit is inclusive.
    largest.extra.resize(MAX_SAVE_BYTES - FileParts {}.bytes().size());

    struct Case {
        char const* name;
        Bytes bytes;
        char const* error; // nullptr: reads
    };
    auto with = [](auto change) {
        FileParts parts;
        change(parts);
        return parts.bytes();
    };
    // Together the cases fix the order of the checks: size first, then the checksum, then magic
    // and ROM, stage, name, thumbnail, history and finally trailing data; the stage cases bound
    // the round to 1..7, the substage to 1..3 and the part to 0..31.
    Case const cases[] = {
        { "11 bytes", Bytes(11, 0), "invalid save size" },
        { "12 bytes: the magic and its checksum", sealed(magic_only), "truncated save" },
        { "over 16,000,000 bytes", Bytes(MAX_SAVE_BYTES + 1, 0), "invalid save size" },
        { "16,000,000 bytes", largest.bytes(), "unexpected saved data" },
        { "zero trailer", zero_trailer, "save checksum failed" },
        { "QLSAVE03", with([](FileParts& p) { p.magic = "QLSAVE03"; }), "save version or ROM mismatch" },
        { "QLSAVE01", with([](FileParts& p) { p.magic = "QLSAVE01"; }), nullptr },
        { "another ROM", with([](FileParts& p) { p.rom = ROM ^ 1; }), "save version or ROM mismatch" },
        { "round 8", with([](FileParts& p) {
              p.stage = { 8, 1, 0 };
          }),
          "invalid saved stage" },
        { "round 0", with([](FileParts& p) {
              p.stage = { 0, 1, 0 };
          }),
          "invalid saved stage" },
        { "substage 0", with([](FileParts& p) {
              p.stage = { 1, 0, 0 };
          }),
          "invalid saved stage" },
        { "substage 4", with([](FileParts& p) {
              p.stage = { 1, 4, 0 };
          }),
          "invalid saved stage" },
        { "part 32", with([](FileParts& p) {
              p.stage = { 1, 1, 32 };
          }),
          "invalid saved stage" },
        { "7-3 part 31", with([](FileParts& p) {
              p.stage = { 7, 3, 31 };
          }),
          nullptr },
        { "name of 256 bytes", name_256.bytes(), nullptr },
        { "name of 257 bytes", name_257.bytes(), "save name is too long" },
        { "name that is not UTF-8", bad_utf8.bytes(), "save name is not valid UTF-8" },
        { "thumbnail cut short", with([](FileParts& p) {
              // The file now ends 100 bytes into the thumbnail, with no history after it.
              p.thumbnail_bytes = 100;
              p.history = {};
          }),
          "truncated save" },
        { "history error passes through", with([](FileParts& p) { p.history[8] = 7; }),
          "save history is too large or truncated" },
        { "a trailing byte", with([](FileParts& p) { p.extra = { 0 }; }), "unexpected saved data" },
    };
    // A null error means the case must read; otherwise the message must match exactly.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto state = parse_save(c.bytes, ROM);
        if (!c.error) {
            EXPECT_TRUE(state) << state.error();
            continue;
        }
        ASSERT_FALSE(state);
        EXPECT_EQ(state.error(), c.error);
    }
}

TEST(ParseSave, any_flipped_byte_fails_the_checksum)
{
    // Offsets 0 and 7 are the magic's ends, 8 the ROM, 12 the tick, 20 the frame checksum, 24 and
    // 26 the stage, 27 the name length, 29 the name and 35 the first thumbnail byte; the larger
    // offsets fall in the thumbnail and the history.
    Bytes valid = FileParts {}.bytes();
    // One byte in every field, the trailer included.
    std::size_t const positions[] = { 0,
                                      7,
                                      8,
                                      12,
                                      20,
                                      24,
                                      26,
                                      27,
                                      29,
                                      35,
                                      40,
                                      20'000,
                                      53'794,
                                      53'796,
                                      53'805,
                                      53'808,
                                      valid.size() - 4,
                                      valid.size() - 1 };
    for (std::size_t at : positions) {
        SCOPED_TRACE(at);
        ASSERT_LT(at, valid.size());
        // Flips the lowest bit, the highest bit and all eight bits in turn.
        for (std::uint8_t mask : { 0x01, 0x80, 0xFF }) {
            Bytes damaged = valid;
            damaged[at] ^= mask;
            auto state = parse_save(damaged, ROM);
            ASSERT_FALSE(state);
            // Every damaged byte, the magic's included, reports the checksum, so the trailer is
            // checked before any field is judged.
            EXPECT_EQ(state.error(), "save checksum failed");
        }
    }
}

// A QLSAVE01 file with the same fields reads to exactly the state of a current one.
TEST(ParseSave, old_magic_reads_to_the_same_state)
{
    FileParts old;
    old.magic = "QLSAVE01";
    auto current = parse_save(FileParts {}.bytes(), ROM);
    auto previous = parse_save(old.bytes(), ROM);
    ASSERT_TRUE(current && previous);
    EXPECT_EQ(*current, *previous);
}

TEST(EncodeSave, writes_the_layout_the_reader_was_built_from)
{
    auto bytes = encode_save(expected_state(), ROM);
    ASSERT_TRUE(bytes) << bytes.error();
    // Byte-for-byte equality ties the writer to the hand-built layout the reader tests use.
    EXPECT_EQ(*bytes, FileParts {}.bytes());
}

TEST(EncodeSave, smallest_file)
{
    SaveState state;
    // An empty history but present: without one the writer refuses the state.
    state.history.emplace();
    auto bytes = encode_save(state, ROM);
    ASSERT_TRUE(bytes);
    // The size of a file with an empty name and an empty history.
    EXPECT_EQ(bytes->size(), 53'805u);
    auto read = parse_save(*bytes, ROM);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, state);
}

TEST(EncodeSave, refuses_what_the_reader_would)
{
    SaveState no_history;
    // The writer gives the same messages the reader would, so a refused state is never written.
    EXPECT_EQ(encode_save(no_history, ROM).error(), "no replay history");
    SaveState long_name;
    long_name.history.emplace();
    long_name.name = std::string(257, 'x');
    EXPECT_EQ(encode_save(long_name, ROM).error(), "save name is too long");
    // A session past what the reader takes: the writer refuses rather than write a file it cannot read.
    SaveState long_session;
    long_session.history.emplace();
    // Exactly MAX_SAVED_ACTIONS actions is still written and read back; one more is refused.
    long_session.history->actions.assign(MAX_SAVED_ACTIONS, action::Input {});
    auto const at_the_limit = encode_save(long_session, ROM);
    ASSERT_TRUE(at_the_limit);
    EXPECT_TRUE(parse_save(*at_the_limit, ROM));
    long_session.history->actions.emplace_back(action::Input {});
    EXPECT_EQ(encode_save(long_session, ROM).error(), SESSION_TOO_LONG);
    // Menu events are the longest actions: as many of them as the count allows pass the size limit.
    SaveState too_big;
    too_big.history.emplace();
    // The action count is within its limit, but at this many of the longest action the file would
    // pass MAX_SAVE_BYTES.
    too_big.history->actions.assign(MAX_SAVED_ACTIONS, action::Menu { input::MenuHover { 1, 2 } });
    EXPECT_EQ(encode_save(too_big, ROM).error(), "invalid save size");
}

class SaveFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Numbers each fixture within one process so every test gets its own folder; atomic so
        // concurrent SetUp calls still get distinct numbers.
        static std::atomic<int> serial { 0 };
        folder = std::filesystem::temp_directory_path()
            / ("quillon-saves-" + std::to_string(quillon::test::process_id()) + "-" + std::to_string(serial++));
        // Removed and not recreated, so the write tests see whether the writer creates the folders
        // itself.
        std::filesystem::remove_all(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    static Bytes contents(std::filesystem::path const& path)
    {
        std::ifstream in(path, std::ios::binary);
        // Reads the whole file as raw bytes; a missing file gives an empty vector.
        return Bytes(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> names() const
    {
        std::vector<std::string> found;
        // Recursive, so a temporary file left anywhere in the folder would be listed.
        for (auto const& entry : std::filesystem::recursive_directory_iterator(folder))
            if (entry.is_regular_file())
                found.push_back(entry.path().filename().string());
        return found;
    }

    std::filesystem::path folder;
};

TEST_F(SaveFolder, write_creates_the_folders_and_reads_back)
{
    auto path = folder / "saves" / "slot-3.qls";
    SaveState state = expected_state();
    ASSERT_TRUE(write_save(state, path, ROM));
    // Only the target exists afterwards: no temporary file is left beside it.
    EXPECT_EQ(names(), std::vector<std::string> { "slot-3.qls" });
    auto read = parse_save(contents(path), ROM);
    ASSERT_TRUE(read) << read.error();
    EXPECT_EQ(*read, state);
    EXPECT_EQ(parse_save(contents(path), ROM ^ 1).error(), "save version or ROM mismatch");
}

TEST_F(SaveFolder, write_replaces_a_longer_file_whole)
{
    auto path = folder / "slot-1.qls";
    SaveState longer = expected_state();
    // Fifty thousand inputs make the first file much longer than the second, so any leftover tail
    // would show in the comparison.
    longer.history->actions.assign(50'000, action::Input { 1, 1 });
    ASSERT_TRUE(write_save(longer, path, ROM));
    SaveState shorter = expected_state();
    shorter.name = "Shorter";
    ASSERT_TRUE(write_save(shorter, path, ROM));
    EXPECT_EQ(contents(path), *encode_save(shorter, ROM));
    EXPECT_EQ(names(), std::vector<std::string> { "slot-1.qls" });
}

TEST_F(SaveFolder, a_refused_write_keeps_the_last_good_file)
{
    auto path = folder / "continue.qls";
    ASSERT_TRUE(write_save(expected_state(), path, ROM));
    Bytes const good = contents(path);
    SaveState endless = expected_state();
    endless.history->actions.assign(MAX_SAVED_ACTIONS + 1, action::Input {});
    // The overlong session is refused before the file on disk is touched.
    EXPECT_EQ(write_save(endless, path, ROM).error(), SESSION_TOO_LONG);
    EXPECT_EQ(contents(path), good);
}

TEST_F(SaveFolder, writes_go_through_a_link_to_its_file)
{
    std::filesystem::create_directories(folder / "real");
    auto link = folder / "slot-1.qls";
    // make_link returns an empty string on success, else the reason links cannot be made here,
    // which skips the test.
    if (std::string const cannot = quillon::test::make_link("real/slot-1.qls", link); !cannot.empty())
        GTEST_SKIP() << cannot;
    ASSERT_TRUE(write_save(expected_state(), link, ROM));
    // The link itself survives the write; the bytes land in the file it points to.
    EXPECT_TRUE(quillon::test::is_link(link));
    EXPECT_EQ(contents(folder / "real" / "slot-1.qls"), *encode_save(expected_state(), ROM));
}

TEST_F(SaveFolder, refused_and_failed_writes_leave_no_file)
{
    SaveState no_history = expected_state();
    no_history.history.reset();
    auto path = folder / "slot-2.qls";
    EXPECT_EQ(write_save(no_history, path, ROM).error(), "no replay history");
    // A refused state is refused before any folder is created.
    EXPECT_FALSE(std::filesystem::exists(folder));

    // The target's name is taken by a folder: the rename fails with the system's text.
    std::filesystem::create_directories(path / "inside");
    auto written = write_save(expected_state(), path, ROM);
    ASSERT_FALSE(written);
    EXPECT_FALSE(written.error().empty());
    EXPECT_TRUE(std::filesystem::is_directory(path));
    // No regular file remains anywhere, so the temporary written before the rename was removed.
    EXPECT_TRUE(names().empty());
}

TEST_F(SaveFolder, read_checks_the_size_before_reading)
{
    std::filesystem::create_directories(folder);
    auto path = folder / "slot-4.qls";
    // A missing file is not an error: the result holds an empty optional.
    auto missing = read_save(path, ROM);
    ASSERT_TRUE(missing) << missing.error();
    EXPECT_FALSE(*missing);

    ASSERT_TRUE(write_save(expected_state(), path, ROM));
    auto read = read_save(path, ROM);
    ASSERT_TRUE(read && *read);
    EXPECT_EQ(**read, expected_state());

    // A sparse file one byte over the limit: refused on its size alone.
    std::filesystem::resize_file(path, MAX_SAVE_BYTES + 1);
    EXPECT_EQ(read_save(path, ROM).error(), "invalid save size");
    // Twenty bytes passes the size check but not the checksum.
    std::filesystem::resize_file(path, 20);
    EXPECT_EQ(read_save(path, ROM).error(), "save checksum failed");

    // A FIFO in its place is not waited on, nor a device read.
    std::vector<std::string> skipped;
    std::filesystem::remove(path);
    // An empty string from make_fifo means the FIFO was made; otherwise the reason is kept for the
    // skip message.
    if (std::string const cannot = quillon::test::make_fifo(path); cannot.empty())
        EXPECT_EQ(read_save(path, ROM).error(), "not a regular file");
    else
        skipped.push_back("a FIFO: " + cannot);
    std::filesystem::remove(path);
    if (std::string const cannot = quillon::test::make_device_link(path); cannot.empty())
        EXPECT_EQ(read_save(path, ROM).error(), "not a regular file");
    else
        skipped.push_back("a device: " + cannot);

    // A folder in its place: the system's text.
    std::filesystem::remove(path);
    std::filesystem::create_directories(path);
    auto folder_read = read_save(path, ROM);
    ASSERT_FALSE(folder_read);
    EXPECT_FALSE(folder_read.error().empty());
    // The skip comes last so the checks that did run still count.
    if (!skipped.empty())
        GTEST_SKIP() << quillon::test::joined(skipped);
}

TEST(RomIdentity, is_the_crc_of_the_cartridge_the_user_supplied)
{
    // A 1 MiB image is not the canonical 2 MiB JP layout, so its identity is the CRC-32 of all of
    // it.
    Bytes plain(0x100000, 0x11);
    EXPECT_EQ(rom_identity(plain), rom::crc32(plain));

    // A canonical JP image: 2 MiB, 'J' at $1F0, the cartridge in its upper half.
    Bytes canonical(0x200000, 0);
    // The cartridge copied into the upper half of a 2 MiB image with 'J' at 0x1F0.
    std::copy(plain.begin(), plain.end(), canonical.begin() + 0x100000);
    canonical[0x1F0] = 'J';
    Bytes other_lower = canonical;
    other_lower[0x1000] = 0x55;
    EXPECT_EQ(rom_identity(canonical), rom::crc32(plain));
    // A change in the lower half leaves the identity unchanged, since only the upper half is
    // checksummed.
    EXPECT_EQ(rom_identity(other_lower), rom_identity(canonical));

    // Without the J it is an ordinary image, checksummed whole.
    Bytes not_jp = canonical;
    not_jp[0x1F0] = 'U';
    // With 'U' at 0x1F0 the whole 2 MiB is checksummed instead.
    EXPECT_EQ(rom_identity(not_jp), rom::crc32(not_jp));
}

} // namespace

} // namespace save_file_cases
