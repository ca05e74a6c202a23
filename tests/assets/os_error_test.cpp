#include "assets/os_error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace morvek_assets {
namespace {

Result<int> opened(int error) {
    if (error != 0) return os_fail(error, "disc.cue: ");
    return 7;
}

Status through_try(int error) {
    MORVEK_TRY(opened(error));
    return {};
}

Status through_context(int error) {
    MORVEK_TRY_CONTEXT("Cannot open: ", opened(error));
    return {};
}

// The errno travels with the message, through both ways of passing an error
// on, so a caller can tell "missing" from other failures without the text.
TEST(OsError, TheNumberTravelsWithTheText) {
    EXPECT_EQ(opened(ENOENT).error(), "disc.cue: No such file or directory");
    EXPECT_EQ(opened(ENOENT).os_error(), ENOENT);
    EXPECT_EQ(through_try(EACCES).os_error(), EACCES);
    EXPECT_EQ(through_context(ENOENT).error(), "Cannot open: disc.cue: No such file or directory");
    EXPECT_EQ(through_context(ENOENT).os_error(), ENOENT);
    EXPECT_EQ(opened(0).os_error(), 0);
    EXPECT_EQ(Status(fail("Invalid header")).os_error(), 0);
}

}  // namespace
}  // namespace morvek_assets
