// A test on Mesa's GL device with a GUI harness of 64 × 64 current on it,
// for checks that draw through the real OpenGL3 painter.
#pragma once

#include <optional>

#include "tests/support/gpu_device.h"
#include "tests/support/gui_harness.h"

namespace morvek_test {

class GlGuiTest : public GlTest {
protected:
    void SetUp() override {
        GlTest::SetUp();
        if (IsSkipped()) return;
        gui_.emplace(64, 64);
        gui_->make_current();
    }
    void TearDown() override {
        gui_.reset();
        GlTest::TearDown();
    }
    std::optional<GuiHarness> gui_;
};

}  // namespace morvek_test
