// The drawing of the main-game side of the kit's hosted stage on Mesa: the
// main game's model set bound, its stage uploaded, and the sprite tables of
// both games' images.
#include "pc/morvek2/native/render/dravel/drawing.h"

#include <gtest/gtest.h>

#include "assets/stage/mission_assets.h"
#include "pc/morvek2/native/dravel_source.h"
#include "pc/morvek2/native/session.h"
#include "pc/renderer/renderer.h"
#include "pc/settings/graphics.h"
#include "tests/support/gpu_device.h"
#include "tests/support/lit_frame.h"
#include "tests/support/morvek2_world.h"

namespace morvek_pc::morvek2::native::render::dravel {
namespace {

using morvek_assets::texture::Image;

class GlMorvek2DravelDrawing : public morvek_test::GlTest {};

const Session& hosted() { return morvek_test::hosted_stage_session(); }

TEST_F(GlMorvek2DravelDrawing, TheMainGameSideIsBoundWithItsStageAndTheSpritesOfNonZeroSize) {
    const Session& session = hosted();
    ASSERT_TRUE(session.director);
    morvek_assets::stage::MissionAssets mission = session.director->director.game.assets;
    // A picture of no width and one of no height are left out.
    Image wide = mission.images.empty() ? Image{} : mission.images.edit().front();
    wide.width = 0;
    wide.height = 8;
    Image flat{};
    flat.page = 0x1F;
    flat.width = 8;
    flat.height = 0;
    mission.images.edit().push_back(wide);
    mission.images.edit().push_back(flat);
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    frame.renderer.decals.push_back({});
    auto made = Drawing::create(mission, nullptr, session, settings::Graphics{}, frame.renderer);
    ASSERT_TRUE(made.ok()) << made.error();
    const Drawing& drawing = made.value();
    EXPECT_FALSE(drawing.vram_version);
    EXPECT_TRUE(frame.renderer.decals.empty());
    EXPECT_GT(drawing.stage.count, 0u);
    const auto& model_sprites = drawing.model_sprites.bindings();
    EXPECT_FALSE(model_sprites.contains(wide));
    EXPECT_FALSE(model_sprites.contains(flat));
    for (const Image& image : session.director->director.game.assets.images) {
        if (image.width != 0 && image.height != 0) {
            EXPECT_TRUE(model_sprites.contains(image));
        }
    }
    // The session's own effect, object and item sprites.
    const auto& own = session.assets.sprites;
    for (const auto* list : {&own.effects, &own.objects, &own.items})
        for (const Image& image : *list) EXPECT_TRUE(drawing.effect_sprites.bindings().contains(image));
}

TEST_F(GlMorvek2DravelDrawing, ASessionWithoutADirectorMakesNoDrawing) {
    Session session = hosted();
    const auto mission = session.director->director.game.assets;
    session.director.reset();
    morvek_test::LitFrame frame(adapter(), {320, 240}, *session.assets.level.vram);
    const auto made = Drawing::create(mission, nullptr, session, settings::Graphics{}, frame.renderer);
    ASSERT_FALSE(made.ok());
    EXPECT_EQ(made.error(), "Missing cinematic director");
}

}  // namespace
}  // namespace morvek_pc::morvek2::native::render::dravel
