// A failed `Status` as a test failure that shows its message:
//
//     ASSERT_TRUE(ran(game.step(0)));
#pragma once

#include <gtest/gtest.h>

#include "assets/result.h"

namespace morvek_test {

inline testing::AssertionResult ran(const morvek_assets::Status& status) {
    if (status.ok()) return testing::AssertionSuccess();
    return testing::AssertionFailure() << status.error();
}

// A controller step's button mask; 0xFFFF after a failure, which fails the
// test with its message.
inline uint16_t mask_of(const morvek_assets::Result<uint16_t>& r) {
    EXPECT_TRUE(r.ok()) << (r.ok() ? "" : r.error());
    return r.ok() ? *r : 0xFFFF;
}

}  // namespace morvek_test
