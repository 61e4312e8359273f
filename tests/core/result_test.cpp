/*
 * Tests Result and TRY. TRY hands the first error up unchanged, string values stay distinct from
 * string errors, move-only values can be taken out, and a loop over a temporary Result's value
 * sees live elements. Each misused accessor aborts with a message naming itself. parse_digit,
 * sum_two and check_digit are small callers that use TRY inside functions returning Result<int>
 * and Result<void>.
 */
#include "core/result.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace quillon {
namespace {

// The int converts to a success and fail(...) to an error, so both paths return directly.
Result<int> parse_digit(char c)
{
    if (c < '0' || c > '9')
        return fail("not a digit");
    return c - '0';
}

Result<int> sum_two(char a, char b)
{
    // TRY yields the value on success and otherwise returns the error from sum_two, so with 'x'
    // the second parse never runs.
    auto first = TRY(parse_digit(a));
    auto second = TRY(parse_digit(b));
    return first + second;
}

Result<void> check_digit(char c)
{
    // TRY also works as a statement whose value is dropped, inside a function returning
    // Result<void>.
    TRY(parse_digit(c));
    return {};
}

TEST(Result, TryPassesTheFirstErrorUpUnchanged)
{
    EXPECT_EQ(sum_two('3', '4').value(), 7);
    auto failed = sum_two('x', 'y');
    ASSERT_FALSE(failed.has_value());
    EXPECT_EQ(failed.error(), "not a digit");
    EXPECT_TRUE(check_digit('5').has_value());
    EXPECT_EQ(check_digit('z').error(), "not a digit");
}

TEST(Result, StringValuesAndMoveOnlyValuesAreDistinctFromErrors)
{
    Result<std::string> text = std::string("value");
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "value");
    // fail(...) marks the error side, so a string error cannot be taken for a string value.
    Result<std::string> error = fail("message");
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error(), "message");

    Result<std::unique_ptr<int>> owned = std::make_unique<int>(9);
    // value() on an rvalue moves the unique_ptr out, which a move-only type needs.
    auto taken = std::move(owned).value();
    EXPECT_EQ(*taken, 9);
}

// Counts the live instances, so a test sees whether a loop still runs over
// elements that exist.
struct Tracked {
    // Shared count of live instances; each test that uses Tracked expects it to start and end at
    // 0.
    static inline int live = 0;
    Tracked() { ++live; }
    Tracked(Tracked const&) { ++live; }
    ~Tracked() { --live; }
};

Result<std::vector<Tracked>> three_tracked() { return std::vector<Tracked>(3); }
Result<std::vector<Tracked>> failed_with(std::string message) { return fail(std::move(message)); }

TEST(Result, LoopsOverATemporarysValueSeeLiveElements)
{
    ASSERT_EQ(Tracked::live, 0);
    int seen = 0;
    // The Result here is a temporary, so a count of 3 inside the body shows the loop still reaches
    // the elements rather than the remains of a destroyed vector.
    for (auto const& element : *three_tracked()) {
        (void)element;
        EXPECT_EQ(Tracked::live, 3) << "the loop runs over freed elements";
        ++seen;
    }
    for (auto const& element : three_tracked().value()) {
        (void)element;
        EXPECT_EQ(Tracked::live, 3) << "the loop runs over freed elements";
        ++seen;
    }
    EXPECT_EQ(seen, 6);
    // Both vectors are gone after their loops, so neither access left a copy behind.
    EXPECT_EQ(Tracked::live, 0);

    // The message is read after the temporary Result is gone, so error() of an rvalue must give a
    // string the reference keeps alive.
    auto const& message = failed_with("kept").error();
    EXPECT_EQ(message, "kept");
}

// A misused accessor stops the program in every build and says which accessor
// it was, rather than handing out an empty error or another alternative's bytes.
TEST(Result, MisusedAccessorsStopWithWhatWasMisused)
{
    // The threadsafe style re-runs the test binary for each death case, so the child starts fresh
    // instead of forking this process mid-test.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case {
        char const* name;
        std::function<void()> misuse;
        char const* said;
    };
    Result<std::string> const value = std::string("kept");
    Result<std::string> const error = fail("broken pack");
    Result<void> const done;
    Result<void> const failed = fail("no reason");
    Result<std::vector<int>> empty = fail("gone");
    // The expected texts are regular expressions, so parentheses and * are escaped. The error-side
    // cases also check that the stored message follows the accessor's name.
    Case const cases[] = {
        { "error() of a value", [&] { (void)value.error(); }, "Result::error\\(\\) called on a success" },
        { "error() of a value, taken", [&] { (void)Result<int>(3).error(); }, "error\\(\\) called on a success" },
        { "error() of a void success", [&] { (void)done.error(); }, "error\\(\\) called on a success" },
        { "value() of an error", [&] { (void)error.value(); }, "value\\(\\) called on an error: broken pack" },
        { "value() of an error, taken", [&] { (void)Result<std::string>(fail("taken")).value(); },
          "value\\(\\) called on an error: taken" },
        { "operator* of an error", [&] { (void)*error; }, "operator\\* called on an error: broken pack" },
        { "operator-> of an error", [&] { (void)empty->size(); }, "operator-> called on an error: gone" },
        { "value() of a void error", [&] { failed.value(); }, "value\\(\\) called on an error: no reason" },
        { "operator* of a void error", [&] { *failed; }, "operator\\* called on an error: no reason" },
    };
    for (auto const& c : cases)
        EXPECT_DEATH(c.misuse(), c.said) << c.name;
}

} // namespace
} // namespace quillon
