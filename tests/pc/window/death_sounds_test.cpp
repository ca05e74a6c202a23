// The sounds of an alternate death through the application's fixed step
// and its audio output: while the replayed body bleeds, the replay's own
// blood is heard, and each request plays at most once.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "core/game/game.h"
#include "pc/visuals/death/blood.h"
#include "pc/window/application.h"
#include "tests/support/application_builder.h"
#include "tests/support/audio_capture.h"
#include "tests/support/gpu_device.h"
#include "tests/support/hero_death.h"

namespace morvek_pc::window {
namespace {

using morvek_test::ApplicationBuilder;
namespace dblood = visuals::death::blood;

TEST(DeathSounds, TheReplaysBloodIsHeardAndNoRequestPlaysTwice) {
    morvek_test::pin_software_driver();
    ApplicationBuilder b;
    b.write_settings(R"({"alternate_death_chance": 100,
        "graphics": {"blood": {"hit": "modern", "death": "modern", "ground": "modern"}}})");
    auto app = b.playing();
    ASSERT_TRUE(app);
    morvek_test::Heard heard;
    ASSERT_TRUE(heard.attach(b, *app));
    bool viewed = false;
    size_t presented_total = 0;
    testing::internal::CaptureStderr();
    morvek_test::deliver(
        *app, {},
        [&](platform::ActiveEventLoop&) {
            viewed = app->view.has_value();
            if (!viewed) return;
            morvek_test::kill_hero(app->campaign.game);
            for (int update = 0; update < 60; ++update) {
                heard.entries();
                ASSERT_TRUE(app->play.game_tick(0));
                const auto& game = app->campaign.game;
                const auto& frame = app->view->deaths.frame;
                // Each cue: what may be heard this update (the game's
                // requests with those on the replayed body left out, the
                // replay's, the cosmetic blood's) and what must be (the
                // replay's, at the body, near the listener).
                std::map<int64_t, size_t> may, must;
                const visuals::interpolation::Frame* shown = frame ? &*frame : nullptr;
                for (const auto* sound : dblood::sounds(game.effects, shown)) ++may[sound->second];
                for (const auto& request : app->view->blood.sounds(game.tick)) ++may[request.second];
                if (const dblood::Presented* p = dblood::presented(shown))
                    for (const auto& sound : p->effects.sounds) {
                        ++must[sound.second];
                        ++presented_total;
                    }
                std::map<int64_t, size_t> played;
                for (const auto& entry : heard.entries())
                    if (entry.kind == morvek_test::command::kPlay) ++played[entry.detail[0]];
                for (const auto& [cue, n] : must) EXPECT_GE(played[cue], n) << "cue " << cue << " update " << update;
                for (const auto& [cue, n] : played)
                    if (may.contains(cue)) { EXPECT_LE(n, may[cue]) << "cue " << cue << " update " << update; }
            }
        },
        KMOD_NONE, true, true);
    testing::internal::GetCapturedStderr();
    if (!viewed) GTEST_SKIP() << "No view";
    EXPECT_GT(presented_total, 0u) << "the replay's blood made sounds";
}

}  // namespace
}  // namespace morvek_pc::window
