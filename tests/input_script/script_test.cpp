/*
 * Checks that the input-script parser turns script text into a tape with one Input per tick,
 * pairing the held button mask with the bits newly pressed on that tick, and that it rejects bad
 * text with exact, line-numbered messages. Parameterised tables cover accepted scripts and faults.
 * A fixed test checks the tick cap. A temporary-directory fixture checks that reading a file
 * parses its whole contents and puts the path in front of every failure.
 */
#include "input_script/script.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quillon::input_script {
namespace {

using input::Input;

// A script's text and the tape it must give. The name becomes the test's suffix.
struct TapeCase {
    char const* name;
    std::string text;
    std::vector<Input> tape;
};

class ScriptTapes : public testing::TestWithParam<TapeCase> { };

TEST_P(ScriptTapes, Parse)
{
    auto const& c = GetParam();
    auto tape = parse_input_script(c.text);
    // The result holds either the tape or an error string, and the error is printed if parsing
    // fails.
    ASSERT_TRUE(tape) << tape.error();
    EXPECT_EQ(*tape, c.tape);
}

// Pressed is the held mask minus the bits held on the previous tick. "1\n3\n" gives 3 and ~1 = 2,
// and "+4095" after 0xA gives 0xFFF and ~0xA = 0xFF5. A repeated line presses only on its first
// tick, and an all-zero line clears the history, so a later 1 presses again.
INSTANTIATE_TEST_SUITE_P(
    , ScriptTapes,
    testing::Values(
        TapeCase { "a_repeat_presses_on_its_first_tick_only",
                   "0x30*3\n0x10\n",
                   { { 0x30, 0x30 }, { 0x30, 0 }, { 0x30, 0 }, { 0x10, 0 } } },
        TapeCase { "pressed_is_what_the_previous_line_did_not_hold", "1\n3\n", { { 1, 1 }, { 3, 2 } } },
        TapeCase { "empty_text_is_an_empty_tape", "", {} },
        TapeCase { "comments_and_blanks_add_nothing", "# start\n\n   \n# 0x10\n", {} },
        TapeCase { "blanks_around_the_star_and_a_trailing_comment", "5 * 2 # hold\n", { { 5, 5 }, { 5, 0 } } },
        TapeCase { "carriage_returns_and_a_last_line_without_feed", "1\r\n2", { { 1, 1 }, { 2, 2 } } },
        TapeCase { "plus_signs_after_the_prefix_and_before_a_count",
                   "0x+A*+2\n+4095\n",
                   { { 0xA, 0xA }, { 0xA, 0 }, { 0xFFF, 0xFF5 } } },
        TapeCase { "upper_case_hex_digits_and_the_largest_mask", "0xfFf\n0\n", { { 0xFFF, 0xFFF }, { 0, 0 } } },
        TapeCase { "released_and_pressed_again_is_a_new_press", "1\n0\n1\n", { { 1, 1 }, { 0, 0 }, { 1, 1 } } },
        TapeCase { "a_leading_byte_order_mark_is_skipped",
                   "\xEF\xBB\xBF"
                   "3\n",
                   { { 3, 3 } } }),
    [](auto const& info) { return std::string(info.param.name); });

// A script that must fail and the exact message it must produce.
struct FaultCase {
    char const* name;
    std::string text;
    char const* message;
};

class ScriptFaults : public testing::TestWithParam<FaultCase> { };

TEST_P(ScriptFaults, Message)
{
    auto const& c = GetParam();
    auto tape = parse_input_script(c.text);
    ASSERT_FALSE(tape);
    // The whole message is compared, line number included, so any change of wording fails here.
    EXPECT_EQ(tape.error(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    , ScriptFaults,
    testing::Values(
        FaultCase { "a_bit_above_the_twelve_buttons", "4096", "unknown button bits at line 1" },
        FaultCase { "a_mask_beyond_sixteen_bits", "65536", "invalid button mask at line 1" },
        FaultCase { "a_hex_mask_beyond_sixteen_bits", "0x10000", "invalid button mask at line 1" },
        FaultCase { "an_upper_case_prefix", "0X10", "invalid button mask at line 1" },
        FaultCase { "a_prefix_without_digits", "0x", "invalid button mask at line 1" },
        FaultCase { "a_negative_mask", "-1", "invalid button mask at line 1" },
        FaultCase { "a_sign_before_the_prefix", "+0x1", "invalid button mask at line 1" },
        FaultCase { "a_lone_sign", "+", "invalid button mask at line 1" },
        FaultCase { "a_mask_with_a_blank_inside", "1 2", "invalid button mask at line 1" },
        FaultCase { "an_empty_mask_before_a_count", "*2", "invalid button mask at line 1" },
        FaultCase { "a_zero_count", "5*0", "invalid repeat count at line 1" },
        FaultCase { "a_negative_count", "5*-1", "invalid repeat count at line 1" },
        FaultCase { "an_empty_count", "5*", "invalid repeat count at line 1" },
        FaultCase { "the_count_is_checked_before_the_mask", "zz*0", "invalid repeat count at line 1" },
        FaultCase { "two_stars", "5*2*3", "invalid repeat count at line 1" },
        FaultCase { "a_count_beyond_sixty_four_bits", "1*18446744073709551616", "invalid repeat count at line 1" },
        FaultCase { "comment_lines_count_for_the_line_number", "# one\n# two\nx\n", "invalid button mask at line 3" },
        FaultCase { "the_largest_count_is_a_count_but_too_long_a_tape", "1*18446744073709551615",
                    "input script longer than 2160000 ticks at line 1" },
        FaultCase { "the_cap_counts_every_line_before", "1*2159999\n2*2\n",
                    "input script longer than 2160000 ticks at line 2" }),
    [](auto const& info) { return std::string(info.param.name); });

TEST(InputScript, TapeOfExactlyTheCapIsRead)
{
    // 2159999 ticks plus one gives exactly 2160000, which is allowed. The last tick presses 2
    // because 2 and ~1 = 2.
    auto tape = parse_input_script("1*2159999\n2\n");
    ASSERT_TRUE(tape) << tape.error();
    EXPECT_EQ(tape->size(), MAX_TAPE_TICKS);
    EXPECT_EQ(tape->back(), (Input { 2, 2 }));
}

// Gives each test an empty scratch directory and removes it afterwards.
class InputScriptFile : public testing::Test {
protected:
    void SetUp() override
    {
        // Joining the random seed and the test name keeps tests of this fixture from sharing a
        // directory.
        m_dir = std::filesystem::temp_directory_path()
            / ("quillon-input-script-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears a leftover directory of the same name so every test starts empty.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override { std::filesystem::remove_all(m_dir); }

    std::filesystem::path write(char const* name, std::string const& text)
    {
        auto path = m_dir / name;
        // Binary mode writes the bytes unchanged. The temporary stream is closed at the end of the
        // statement, before the path is returned.
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    std::filesystem::path m_dir;
};

TEST_F(InputScriptFile, ReadsAndParsesTheWholeFile)
{
    auto tape = read_input_script(write("walk.txt", "# walk right\n2*2\n"));
    ASSERT_TRUE(tape) << tape.error();
    EXPECT_EQ(*tape, (std::vector<Input> { { 2, 2 }, { 2, 0 } }));
}

TEST_F(InputScriptFile, FailuresNameThePath)
{
    auto const bad = write("bad.txt", "1\n0X1\n");
    auto parsed = read_input_script(bad);
    ASSERT_FALSE(parsed);
    // A parse failure keeps its own message, and the path and ": " are put in front of it.
    EXPECT_EQ(parsed.error(), bad.string() + ": invalid button mask at line 2");

    auto const missing = m_dir / "missing.txt";
    auto absent = read_input_script(missing);
    ASSERT_FALSE(absent);
    // An open failure reports the system message for the missing file.
    EXPECT_EQ(absent.error(),
              missing.string() + ": " + std::make_error_code(std::errc::no_such_file_or_directory).message());
}

TEST_F(InputScriptFile, OversizedFileIsRefusedBeforeItIsRead)
{
    auto const path = m_dir / "huge.txt";
    {
        std::ofstream out(path, std::ios::binary);
    }
    // A sparse file: its size says it all, and nothing is read.
    std::filesystem::resize_file(path, MAX_SCRIPT_BYTES + 1);
    auto tape = read_input_script(path);
    ASSERT_FALSE(tape);
    // The size limit is checked before any contents are read.
    EXPECT_EQ(tape.error(), path.string() + ": input script is larger than 64 MiB");
}

} // namespace
} // namespace quillon::input_script
