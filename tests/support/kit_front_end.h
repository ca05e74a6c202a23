// The mission kit's disc in memory with its campaign on the kit mission,
// built once, for tests that make a front end of it:
//
//     const auto& kit = morvek_test::kit_front_end();
//     auto campaign = kit.campaign;
//     auto front = Frontend::create(kit.assets, "", campaign, {});
#pragma once

#include <cstdio>
#include <cstdlib>

#include "assets/game/game_assets.h"
#include "pc/campaign/campaign.h"
#include "tests/support/mission_kit.h"

namespace morvek_test {

struct KitFrontEnd {
    morvek_assets::game::GameAssets assets;
    morvek_pc::campaign::Campaign campaign;
};

// Aborts when the kit does not open (a fixture fault).
inline const KitFrontEnd& kit_front_end() {
    static const KitFrontEnd* made = [] {
        const MissionKit mission;
        auto assets = mission.game_assets();
        if (!assets.ok()) {
            std::fprintf(stderr, "kit front end: %s\n", assets.error().c_str());
            std::abort();
        }
        morvek_pc::session::Options options;
        options.mission = MissionKit::kMission;
        auto campaign = morvek_pc::campaign::Campaign::create(options, *assets, std::nullopt);
        if (!campaign.ok()) {
            std::fprintf(stderr, "kit front end: %s\n", campaign.error().c_str());
            std::abort();
        }
        return new KitFrontEnd{std::move(*assets), std::move(*campaign)};
    }();
    return *made;
}

}  // namespace morvek_test
