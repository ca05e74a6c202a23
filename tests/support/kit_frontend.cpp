/*
 * Makes front ends for tests from a campaign and a file set that are each built once and then
 * copied. kit_frontend works on its own copies, so what one test changes does not reach the next.
 */
#include "tests/support/kit_frontend.h"

#include <gtest/gtest.h>

#include <utility>

namespace morvek_test {

const morvek_pc::campaign::Campaign& kit_campaign() {
    static const morvek_pc::campaign::Campaign campaign = [] {
        const MissionKit kit;
        auto assets = kit.game_assets();
        EXPECT_TRUE(assets.ok()) << assets.error();
        morvek_pc::session::Options options;
        options.mission = MissionKit::kMission;
        auto made = morvek_pc::campaign::Campaign::create(options, *assets, std::nullopt);
        EXPECT_TRUE(made.ok()) << made.error();
        // EXPECT_TRUE does not stop the run, so a failed creation still has to return something: a
        // default campaign.
        return made.ok() ? std::move(*made) : morvek_pc::campaign::Campaign{};
    }();
    return campaign;
}

FakeAssets frontend_assets(const MissionKit& kit) {
    const auto disc = kit.dravel();
    const auto files = disc.files();
    FakeAssets fake;
    fake.main = files.main;
    fake.menu = files.menu;
    for (auto& [name, bytes] : kit.files()) fake.files[name] = bytes;
    // Written second, so a menu file replaces a kit file of the same name.
    for (auto& [name, bytes] : kit.menus.files(false)) fake.files[name] = bytes;
    return fake;
}

const FakeAssets& kit_frontend_assets() {
    static const FakeAssets fake = frontend_assets(MissionKit());
    return fake;
}

KitFrontend kit_frontend(std::optional<uint8_t> language) {
    KitFrontend m;
    // Set before create, which is handed this campaign.
    if (language) m.campaign.options.language = morvek_assets::script::Language(*language);
    auto f = morvek_pc::frontend::Frontend::create(m.assets, "/discs/dravel.cue", m.campaign,
                                                   morvek_pc::frontend::Preferences{});
    EXPECT_TRUE(f.ok()) << f.error();
    if (f.ok()) m.frontend.emplace(std::move(*f));
    // Drops the reads logged during creation, so a test sees only those it causes itself.
    m.assets.reads.clear();
    return m;
}

}  // namespace morvek_test
