// The journal's codec: random journals survive a round trip; the wire bytes of
// the kinds whose layout is easy to get wrong; every tag and limit error.

#include "devtools/history.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

namespace history_cases {

using namespace quillon;
using namespace quillon::devtools;

namespace {

using Bytes = std::vector<std::uint8_t>;

// Tests the save history codec, `write_history` and `read_history`. `JournalMaker` builds seeded
// random journals holding every action kind, and each must read back equal and stop exactly at its
// own end. Fixed cases pin the bytes of the layouts that are easiest to get wrong. `history_bytes`
// builds raw streams for the reading tests: an 8-byte header for a game started at 1-1 part 0 with
// no effects, then a 32-bit action count. Each action is a tag byte followed by its fields, and
// multi-byte values go low byte first.
Bytes encode(SaveHistory const& history)
{
    Bytes bytes;
    write_history(history, bytes);
    return bytes;
}

// Header: started with a game at 1-1 part 0, no effects; then the count.
Bytes history_bytes(std::uint32_t count, std::initializer_list<std::uint8_t> actions)
{
    // The header holds the started-without-game flag, the round, substage and part, then four
    // effect flags.
    Bytes bytes { 0, 1, 1, 0, 0, 0, 0, 0 };
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(count >> (8 * i)));
    bytes.insert(bytes.end(), actions);
    return bytes;
}

// Every kind with valid contents, drawn from the engine's raw output only, so
// the journals are the same with every standard library.
class JournalMaker {
public:
    explicit JournalMaker(std::uint32_t seed)
        : m_random(seed)
    {
    }

    SaveHistory journal()
    {
        SaveHistory history;
        history.header.started_without_game = flag();
        history.header.start_stage = stage();
        for (bool& effect : history.header.effects)
            effect = flag();
        // A journal holds between 0 and 199 actions.
        auto count = below(200);
        for (std::uint32_t i = 0; i < count; ++i)
            history.actions.push_back(action());
        return history;
    }

private:
    std::uint32_t below(std::uint32_t bound) { return static_cast<std::uint32_t>(m_random() % bound); }
    bool flag() { return below(2) == 1; }
    std::uint8_t byte() { return static_cast<std::uint8_t>(below(256)); }
    std::int32_t any_int() { return static_cast<std::int32_t>(m_random()); }
    stage::StageId stage()
    {
        // Rounds 1 to 7, substages 1 to 3 and parts 0 to 31 are the ranges the reader accepts;
        // round 8 and part 32 are refused below.
        return { static_cast<std::uint8_t>(1 + below(7)), static_cast<std::uint8_t>(1 + below(3)),
                 static_cast<std::uint8_t>(below(32)) };
    }
    game_types::GameOptions options()
    {
        // The fields are in this order: infinite, invincible, level below 4, shurikens below 9,
        // control below 6. These match the option limits in the error cases.
        return { flag(), flag(), static_cast<std::uint8_t>(below(4)), static_cast<std::uint8_t>(below(9)),
                 static_cast<std::uint8_t>(below(6)) };
    }
    input::MenuEvent menu()
    {
        switch (below(4)) {
        case 0: return input::MenuHover { any_int(), any_int() };
        case 1: return input::MenuClick { any_int(), any_int(), flag() };
        case 2: return input::MenuScroll { any_int() };
        default: return input::MenuBack {};
        }
    }
    SaveAction action()
    {
        // Inputs dominate a real journal; every other kind still shows up often.
        auto kind = below(32);
        // Draws 0 to 16 all map to Input, giving it 17 chances in 32; tags 1 to 15 get one chance
        // each, with 15 falling to GameStart.
        switch (kind < 16 ? 0 : kind - 16) {
        case 0:
            // Input values stay below 0x1000, since the reader refuses 0x1000 for both held and
            // pressed.
            return action::Input { static_cast<std::uint16_t>(below(0x1000)),
                                   static_cast<std::uint16_t>(below(0x1000)) };
        // `mt19937` yields 32-bit values, so two draws are joined to fill the 64-bit id.
        case 1: return action::RunId { static_cast<std::uint64_t>(m_random()) << 32 | m_random() };
        case 2: return action::Taint {};
        case 3: return action::SoundSignal { byte() };
        case 4: return action::Warp { stage() };
        case 5: return action::Skip {};
        case 6: return action::Refill {};
        case 7: return action::Power { flag() };
        case 8: return action::Invincible { flag() };
        case 9: return action::Infinite { flag() };
        case 10: return action::Cheats { flag(), flag() };
        case 11: return action::Loaded {};
        // Widths run from 320, the smallest the reader accepts, up to 65535.
        case 12: return action::ViewWidth { static_cast<std::uint16_t>(320 + below(65536 - 320)) };
        case 13: return action::Menu { menu() };
        case 14: return action::Options { options() };
        default:
            return action::GameStart { options(), static_cast<std::uint16_t>(below(65536)),
                                       static_cast<std::uint32_t>(m_random()) };
        }
    }

    std::mt19937 m_random;
};

TEST(HistoryCodec, random_journals_read_back_as_written)
{
    for (std::uint32_t seed = 1; seed <= 300; ++seed) {
        SCOPED_TRACE(seed);
        SaveHistory history = JournalMaker(seed).journal();
        Bytes bytes = encode(history);
        // One extra byte after the history checks that the reader stops at the history's end and
        // leaves exactly that byte.
        bytes.push_back(0xEE); // whatever follows the history is not its business
        ByteReader reader(bytes);
        auto read = read_history(reader);
        ASSERT_TRUE(read) << read.error();
        EXPECT_EQ(*read, history);
        EXPECT_EQ(reader.remaining(), 1u);
    }
}

TEST(HistoryCodec, wire_layout)
{
    SaveHistory empty;
    empty.header = { true, { 7, 3, 31 }, { true, false, true, false } };
    // The header's eight bytes are followed by a count of 0 as four zero bytes.
    EXPECT_EQ(encode(empty), (Bytes { 1, 7, 3, 31, 1, 0, 1, 0, 0, 0, 0, 0 }));

    struct Case {
        char const* name;
        SaveAction action;
        Bytes payload; // tag first
    };
    game_types::GameOptions options { .infinite = true, .invincible = false, .level = 3, .shurikens = 8, .control = 5 };
    // Tags are: input 0, sound signal 1, warp 2, power 5, cheats 8, loaded 9, view width 10,
    // options 11, game start 12, menu 13, run id 14 and taint 15. A menu action writes a kind byte
    // and then two 32-bit values, and writes zeros for any the event lacks.
    Case const cases[] = {
        { "input", action::Input { 0x0FFF, 0x0040 }, { 0, 0xFF, 0x0F, 0x40, 0x00 } },
        { "run id", action::RunId { 0x0102030405060708 }, { 14, 8, 7, 6, 5, 4, 3, 2, 1 } },
        { "taint", action::Taint {}, { 15 } },
        { "sound signal", action::SoundSignal { 0x81 }, { 1, 0x81 } },
        { "warp", action::Warp { { 5, 2, 9 } }, { 2, 5, 2, 9 } },
        { "loaded", action::Loaded {}, { 9 } },
        { "cheats", action::Cheats { false, true }, { 8, 0, 1 } },
        { "view width", action::ViewWidth { 426 }, { 10, 0xAA, 0x01 } },
        { "options go level, shurikens, infinite, control, invincible",
          action::Options { options },
          { 11, 3, 8, 1, 5, 0 } },
        { "game start puts the top score before the demo counter",
          action::GameStart { options, 0x0201, 0x06050403 },
          { 12, 3, 8, 1, 5, 0, 3, 4, 5, 6, 1, 2 } },
        { "hover", action::Menu { input::MenuHover { -1, 2 } }, { 13, 0, 0xFF, 0xFF, 0xFF, 0xFF, 2, 0, 0, 0 } },
        { "right click is kind 2",
          action::Menu { input::MenuClick { 3, 4, true } },
          { 13, 2, 3, 0, 0, 0, 4, 0, 0, 0 } },
        { "scroll writes b as 0",
          action::Menu { input::MenuScroll { -2 } },
          { 13, 3, 0xFE, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0 } },
        { "back", action::Menu { input::MenuBack {} }, { 13, 4, 0, 0, 0, 0, 0, 0, 0, 0 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SaveHistory history;
        history.actions.push_back(c.action);
        Bytes bytes = encode(history);
        ASSERT_GE(bytes.size(), 12u);
        EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.end()), c.payload);
        // Bytes 8 to 11 are the count, so its low byte is 1 and each action's payload starts at
        // byte 12.
        EXPECT_EQ(bytes[8], 1);
    }
}

TEST(HistoryCodec, reading_ignores_values_an_event_does_not_have)
{
    // A scroll with b set to 9 9 9 9, then a back with both values filled in: the reader drops
    // values those events do not have.
    auto bytes = history_bytes(2, { 13, 3, 5, 0, 0, 0, 9, 9, 9, 9, /**/ 13, 4, 1, 2, 3, 4, 5, 6, 7, 8 });
    ByteReader reader(bytes);
    auto read = read_history(reader);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->actions.size(), 2u);
    EXPECT_EQ(read->actions[0], SaveAction(action::Menu { input::MenuScroll { 5 } }));
    EXPECT_EQ(read->actions[1], SaveAction(action::Menu { input::MenuBack {} }));
}

TEST(HistoryCodec, tag_and_limit_errors)
{
    constexpr char const* TOO_LARGE = "save history is too large or truncated";
    Bytes over_limit = history_bytes(2'000'001, {});
    // The count is one over the limit and is followed by 2'000'001 Loaded tags, which carry no
    // payload, so the limit is the only fault.
    over_limit.resize(over_limit.size() + 2'000'001, 9); // enough Loaded actions to fill it
    Bytes header_only { 0, 1, 1, 0, 0, 0, 0, 0 };

    struct Case {
        char const* name;
        Bytes bytes;
        char const* error; // nullptr: reads
    };
    // Count 10 with 9 bytes left fails as too large, not truncated, because the count is checked
    // against the bytes left before any action is read. A menu kind 5 that lacks its b reports
    // truncation first, and infinite 2 with level 4 reports the boolean error.
    Case const cases[] = {
        { "more than two million actions", over_limit, TOO_LARGE },
        { "count 10 with 9 bytes left", history_bytes(10, { 9, 9, 9, 9, 9, 9, 9, 9, 9 }), TOO_LARGE },
        { "count 1 with no byte left", history_bytes(1, {}), TOO_LARGE },
        { "tag 16", history_bytes(1, { 16 }), "unknown saved action" },
        { "tag 255", history_bytes(1, { 255 }), "unknown saved action" },
        { "input with three bytes", history_bytes(1, { 0, 1, 2, 3 }), "truncated save" },
        { "held 0x1000", history_bytes(1, { 0, 0x00, 0x10, 0, 0 }), "invalid saved input" },
        { "pressed 0x1000", history_bytes(1, { 0, 0, 0, 0x00, 0x10 }), "invalid saved input" },
        { "held and pressed 0x0FFF", history_bytes(1, { 0, 0xFF, 0x0F, 0xFF, 0x0F }), nullptr },
        { "width 319", history_bytes(1, { 10, 0x3F, 0x01 }), "invalid saved display width" },
        { "width 320", history_bytes(1, { 10, 0x40, 0x01 }), nullptr },
        { "menu kind 5", history_bytes(1, { 13, 5, 0, 0, 0, 0, 0, 0, 0, 0 }), "invalid saved menu input" },
        { "menu kind 5 without its b", history_bytes(1, { 13, 5, 0, 0, 0, 0, 0, 0 }), "truncated save" },
        { "options level 4", history_bytes(1, { 11, 4, 0, 0, 0, 0 }), "invalid saved options" },
        { "options shurikens 9", history_bytes(1, { 11, 0, 9, 0, 0, 0 }), "invalid saved options" },
        { "options control 6", history_bytes(1, { 11, 0, 0, 0, 6, 0 }), "invalid saved options" },
        { "options infinite 2", history_bytes(1, { 11, 0, 0, 2, 0, 0 }), "invalid saved boolean" },
        { "options infinite 2 with level 4 too", history_bytes(1, { 11, 4, 0, 2, 0, 0 }), "invalid saved boolean" },
        { "options invincible 2", history_bytes(1, { 11, 0, 0, 0, 0, 2 }), "invalid saved boolean" },
        { "power 2", history_bytes(1, { 5, 2 }), "invalid saved boolean" },
        { "warp to round 8", history_bytes(1, { 2, 8, 1, 0 }), "invalid saved stage" },
        { "warp to round 8 cut short", history_bytes(1, { 2, 8 }), "truncated save" },
        { "game start without its demo counter", history_bytes(1, { 12, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5 }),
          "truncated save" },
        { "header flag 2", { 2, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0 }, "invalid saved boolean" },
        { "header stage part 32", { 0, 1, 1, 32, 0, 0, 0, 0, 0, 0, 0, 0 }, "invalid saved stage" },
        { "header stage cut short", { 0, 9 }, "truncated save" },
        { "no count", header_only, "truncated save" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        ByteReader reader(c.bytes);
        auto read = read_history(reader);
        if (!c.error) {
            EXPECT_TRUE(read) << read.error();
            // Every accepted stream is read to its last byte.
            EXPECT_EQ(reader.remaining(), 0u);
        } else {
            ASSERT_FALSE(read);
            EXPECT_EQ(read.error(), c.error);
        }
    }
}

} // namespace

} // namespace history_cases
