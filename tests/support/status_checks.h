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

}  // namespace morvek_test
