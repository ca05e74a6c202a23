/*
 * Checks that a Status keeps its message and its system error number through queries, copies,
 * moves and the two macros that pass a failure on to the caller.
 */
#include "assets/result.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using morvek_assets::Error;
using morvek_assets::fail;
using morvek_assets::Status;

Status failing() { return Error{"No disc", 2}; }

// The macro returns early with the error, so the last line is reached only when inner succeeded.
Status passes_on(Status inner) {
    MORVEK_TRY(inner);
    return {};
}

Status with_prefix(Status inner) {
    MORVEK_TRY_CONTEXT("Track 2: ", inner);
    return {};
}

TEST(Status, SuccessAndFailureAnswerTheirQueries) {
    const Status good;
    EXPECT_TRUE(good.ok());
    EXPECT_EQ(good.error(), "");
    EXPECT_EQ(good.os_error(), 0);
    // Taking the error of a success is allowed and gives an empty message and the number 0.
    const Error none = Status{}.take_error();
    EXPECT_EQ(none.message, "");
    EXPECT_EQ(none.os_error, 0);

    Status bad = failing();
    EXPECT_FALSE(bad.ok());
    EXPECT_EQ(bad.error(), "No disc");
    EXPECT_EQ(bad.os_error(), 2);
    const Error taken = std::move(bad).take_error();
    EXPECT_EQ(taken.message, "No disc");
    EXPECT_EQ(taken.os_error, 2);
    EXPECT_FALSE(bad.ok());  // a taken failure is still a failure
}

// The original's error is moved out before the copies are looked at, so an error shared between
// them would show here.
TEST(Status, CopiesOwnTheirError) {
    Status original = failing();
    Status copy = original;
    Status assigned;
    assigned = original;
    (void)std::move(original).take_error();
    for (const Status* s : {&copy, &assigned}) {
        EXPECT_FALSE(s->ok());
        EXPECT_EQ(s->error(), "No disc");
        EXPECT_EQ(s->os_error(), 2);
    }
    // Overwriting one copy with a success must leave the other one's failure in place.
    copy = Status{};
    EXPECT_TRUE(copy.ok());
    EXPECT_EQ(assigned.error(), "No disc");
    Status moved = std::move(assigned);
    EXPECT_EQ(moved.error(), "No disc");
    const Status& same = moved;
    moved = same;  // assigned to itself, it keeps its error
    EXPECT_EQ(moved.error(), "No disc");
}

TEST(Status, TryPassesTheErrorOn) {
    EXPECT_TRUE(passes_on(Status{}).ok());
    const Status passed = passes_on(failing());
    EXPECT_EQ(passed.error(), "No disc");
    EXPECT_EQ(passed.os_error(), 2);
    const Status prefixed = with_prefix(failing());
    EXPECT_EQ(prefixed.error(), "Track 2: No disc");
    // The prefix changes the text alone; the number stays 2.
    EXPECT_EQ(prefixed.os_error(), 2);
    EXPECT_EQ(with_prefix(fail("x")).error(), "Track 2: x");
}

}  // namespace
