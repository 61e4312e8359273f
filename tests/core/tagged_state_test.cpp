/*
 * Tests TaggedState<16>, a holder of at most one state that also knows which type it holds.
 * Reading absent or foreign state gives an all-zero value without starting anything, as<T>
 * switches the held type and starts it zeroed, and equality compares the type first and the
 * members second. Walker and Flier share a layout, so only the holder's type knowledge can tell
 * them apart.
 */
#include "core/tagged_state.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace quillon::tagged_state_test {

// Two types whose members sit at the same offsets: bytes alone cannot tell them apart.
struct Walker {
    std::int32_t steps = 5; // a start value the tag must not use: every state starts all zero
    bool turned = true;

    bool operator==(Walker const&) const = default;
};
struct Flier {
    std::int32_t height;
    bool diving;

    bool operator==(Flier const&) const = default;
};

using State = TaggedState<16>;

TEST(TaggedState, TheOwnerStartsAllZeroAndChangesItsStateInPlace)
{
    State state;
    EXPECT_TRUE(state.empty());
    // read<T> of an empty holder gives a zero-filled Walker, not its default of 5 and true.
    EXPECT_EQ(state.read<Walker>(), (Walker { 0, false })) << "read of nothing is the all-zero state";
    EXPECT_TRUE(state.empty()) << "reading starts nothing";

    // as<T> starts a zeroed Walker on first use and returns a reference, so later writes change
    // the held state in place.
    state.as<Walker>().steps = 3;
    ++state.as<Walker>().steps;
    EXPECT_EQ(state.read<Walker>(), (Walker { 4, false }));
    EXPECT_TRUE(state.holds<Walker>());
}

TEST(TaggedState, AnotherTypesStateIsNeverReadAsOnesOwn)
{
    State state;
    state.start(Walker { 7, true });
    // find<T> gives nullptr for a type the holder does not hold, even though Flier's bytes would
    // line up with Walker's.
    EXPECT_EQ(state.find<Flier>(), nullptr);
    EXPECT_EQ(state.read<Flier>(), (Flier { 0, false }));
    ASSERT_NE(state.find<Walker>(), nullptr);
    EXPECT_EQ(state.find<Walker>()->steps, 7);

    // A type that takes the holder over starts its own state afresh.
    EXPECT_EQ(state.as<Flier>(), (Flier { 0, false }));
    EXPECT_EQ(state.find<Walker>(), nullptr);
}

TEST(TaggedState, CopiesCompareByTypeAndThenByMembers)
{
    State walker;
    walker.start(Walker { 1, false });
    State flier;
    flier.start(Flier { 1, false });
    // The copy is taken before walker changes below, to show that it owns separate state.
    State const copy = walker;

    struct Case {
        char const* what;
        State const& a;
        State const& b;
        bool equal;
    };
    State const empty;
    Case const cases[] = {
        { "a copy", copy, walker, true },
        { "the same bytes of another type", walker, flier, false },
        { "nothing and something", empty, walker, false },
        { "nothing and nothing", empty, State {}, true },
    };
    for (auto const& c : cases)
        EXPECT_EQ(c.a == c.b, c.equal) << c.what;

    // Changing one member of the original after copying must make the two unequal.
    walker.as<Walker>().turned = true;
    EXPECT_NE(copy, walker);
    EXPECT_EQ(copy.read<Walker>(), (Walker { 1, false })) << "a copy keeps its own state";

    // clear returns the holder to empty, the same as a newly built one.
    walker.clear();
    EXPECT_TRUE(walker.empty());
}

} // namespace quillon::tagged_state_test
