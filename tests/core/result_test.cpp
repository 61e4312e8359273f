#include "core/result.h"

#include <gtest/gtest.h>

#include <memory>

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

} // namespace
} // namespace quillon
