#include "core/morvek2/world/rotation_memo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

#include "tests/support/math_tables.h"

namespace morvek_core::morvek2::world {
namespace {

using math::Vector3;

TEST(Morvek2RotationMemo, AnswersAsTheRotationOfTheAnglesAcrossEveryChange) {
    // One memo asked for two actors through the changes a remembered
    // rotation could hide: each answer is the rotation of the angles asked
    // under the tables asked with.
    const math::Math& math = morvek_test::synthetic_math();
    morvek_assets::executable::MathTables shifted = morvek_test::synthetic_math_tables();
    // Other tables: every angle answers the next angle's sine and cosine.
    std::rotate(shifted.sin_cos.begin(), shifted.sin_cos.begin() + 1, shifted.sin_cos.end());
    const math::Math other = math::Math::create(shifted).value();
    struct Ask {
        const char* name;
        size_t slot;
        Vector3<int16_t> angles;
        const math::Math* math;
    };
    const std::vector<Ask> asks = {
        {"first", 0, {0, 1024, 0}, &math},
        {"same again", 0, {0, 1024, 0}, &math},
        {"another actor, other angles", 3, {100, -700, 2047}, &math},
        {"the first actor turned on y", 0, {0, 1025, 0}, &math},
        {"turned on x only", 0, {1, 1025, 0}, &math},
        {"turned on z only", 0, {1, 1025, -1}, &math},
        {"the other actor unchanged", 3, {100, -700, 2047}, &math},
        {"other tables, same angles", 3, {100, -700, 2047}, &other},
        {"back to the first tables", 3, {100, -700, 2047}, &math},
        {"a slot never asked before, beyond the others", 9, {0, 0, 0}, &math},
    };
    RotationMemo memo;
    for (const Ask& ask : asks) {
        SCOPED_TRACE(ask.name);
        EXPECT_EQ(memo.rotation(ask.slot, ask.angles, *ask.math), ask.math->rotate_yxz(ask.angles));
    }
    // The tables differ where these angles read them.
    ASSERT_NE(other.rotate_yxz({100, -700, 2047}), math.rotate_yxz({100, -700, 2047}));
}

TEST(Morvek2RotationMemo, ACopyStartsEmptyAndEveryMemoIsEqual) {
    const math::Math& math = morvek_test::synthetic_math();
    RotationMemo memo;
    memo.rotation(0, {0, 512, 0}, math);
    RotationMemo copy = memo;
    EXPECT_EQ(copy.rotation(0, {0, 600, 0}, math), math.rotate_yxz({0, 600, 0}));
    RotationMemo assigned;
    assigned.rotation(0, {0, 700, 0}, math);
    assigned = memo;
    EXPECT_EQ(assigned.rotation(0, {0, 800, 0}, math), math.rotate_yxz({0, 800, 0}));
    EXPECT_TRUE(memo == RotationMemo{});
}

}  // namespace
}  // namespace morvek_core::morvek2::world
