// The material manager's first form.
#include "pc/renderer/materials.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "pc/gpu/backend.h"
#include "tests/support/gpu_device.h"
#include "tests/support/texture_files.h"

namespace {

namespace gpu = morvek_pc::gpu;
namespace materials = morvek_pc::renderer::materials;

TEST(Materials, StartsWithTheInitialAtlasAndTheEmptyRecord) {
    for (const auto& report : {morvek_test::default_report(), morvek_test::downlevel_report()}) {
        morvek_test::RecordingDevice r(report);
        const auto vram = morvek_test::patterned_vram();
        const auto m = materials::Materials::create(r.device, r.device.queue(), vram);
        EXPECT_EQ(m.layout().label(), "Decoded materials");
        const auto& entries = m.layout().object()->entries;
        ASSERT_EQ(entries.size(), 4u);
        EXPECT_EQ(entries[2].type, materials::data::binding_type(r.device));
        EXPECT_EQ(m.bind_group().label(), "Decoded material bindings");
        EXPECT_TRUE(m.bind_group().valid());
        EXPECT_EQ(m.atlas().side(), 1u);
        EXPECT_EQ(m.atlas().layers(), 2u);
        EXPECT_EQ(m.atlas().pages(), 1u);
        EXPECT_EQ(m.atlas().records(), std::vector<materials::data::Material>(1));
        EXPECT_EQ(m.atlas().table().capacity(), 64u);
        EXPECT_EQ(m.layers_per_page(), 2u);
        EXPECT_EQ(m.upscale(), 1u);
        EXPECT_TRUE(m.use_pack());
        EXPECT_EQ(m.vram(), vram);
    }
}

TEST(Materials, UpdateKeepsTheNewCopy) {
    morvek_test::RecordingDevice r;
    auto m = materials::Materials::create(r.device, r.device.queue(), {});
    const auto changed = morvek_test::vram_with({{.x = 64, .y = 0, .width = 4, .height = 4, .fill = 0x1234}});
    m.update(changed);
    EXPECT_EQ(m.vram(), changed);
}

}  // namespace
