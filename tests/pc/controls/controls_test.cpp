// The controls: keys, gamepads (SDL virtual controllers) and touch samples
// into the pad mask and the menu commands; captures, saving and the report.
#include "pc/controls/controls.h"

#include <gtest/gtest.h>

namespace morvek_pc::controls {
namespace {

TEST(Controls, StartsWithTheDefaults) {
    Controls c = Controls::create();
    EXPECT_EQ(c.bindings, bindings::Bindings::defaults());
    EXPECT_FALSE(c.editor.open);
}

}  // namespace
}  // namespace morvek_pc::controls
