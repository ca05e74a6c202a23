/*
 * Asks for array layer counts on two recording devices: the default one gives back the count it
 * was asked for, while the downlevel one turns 0 into 3, 1 into 2, and 6, 12 and 48 into one more.
 */
#include "pc/renderer/camera.h"

#include <gtest/gtest.h>

#include "tests/support/gpu_device.h"

namespace {

TEST(ArrayLayers, ReducedClassAvoidsCubeCounts) {
    morvek_test::RecordingDevice storage;
    morvek_test::RecordingDevice reduced(morvek_test::downlevel_report());
    struct Case {
        uint32_t layers;
        uint32_t with_storage;
        uint32_t without;
    };
    const Case cases[] = {{0, 0, 3}, {1, 1, 2}, {2, 2, 2}, {3, 3, 3}, {6, 6, 7}, {7, 7, 7}, {12, 12, 13}, {48, 48, 49}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layers);
        EXPECT_EQ(morvek_pc::renderer::array_layers(storage.device, c.layers), c.with_storage);
        EXPECT_EQ(morvek_pc::renderer::array_layers(reduced.device, c.layers), c.without);
    }
}

}  // namespace
