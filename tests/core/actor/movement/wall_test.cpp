/*
 * Checks that a pad word yields the lowest set bit from 0x1000 up, or nothing.
 */
#include "core/actor/movement/wall.h"

#include <gtest/gtest.h>

namespace morvek_core::actor::movement::wall {
namespace {

TEST(WallDirection, FirstDirectionButtonHeld) {
    struct Case {
        uint16_t pad;
        std::optional<uint8_t> direction;
    };
    // 0xA000 holds 0x2000 and 0x8000; the lower bit wins, giving 1.
    const Case cases[] = {
        {0x1000, 0}, {0x3000, 0}, {0xA000, 1}, {0x4800, 2}, {0x8000, 3},
        {0xFFFF, 0}, {0x0FFF, std::nullopt}, {0x0000, std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pad);
        EXPECT_EQ(direction(c.pad), c.direction);
    }
}

}  // namespace
}  // namespace morvek_core::actor::movement::wall
