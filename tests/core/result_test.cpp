#include "core/result.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quillon {
namespace {

Result<int> parse_digit(char c)
{
    if (c < '0' || c > '9')
        return fail("not a digit");
    return c - '0';
}

Result<int> sum_two(char a, char b)
{
    auto first = TRY(parse_digit(a));
    auto second = TRY(parse_digit(b));
    return first + second;
}

Result<void> check_digit(char c)
{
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
    Result<std::string> error = fail("message");
    ASSERT_FALSE(error);
    EXPECT_EQ(error.error(), "message");

    Result<std::unique_ptr<int>> owned = std::make_unique<int>(9);
    auto taken = std::move(owned).value();
    EXPECT_EQ(*taken, 9);
}

// Counts the live instances, so a test sees whether a loop still runs over
// elements that exist.
struct Tracked {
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
    EXPECT_EQ(Tracked::live, 0);

    auto const& message = failed_with("kept").error();
    EXPECT_EQ(message, "kept");
}

} // namespace
} // namespace quillon
