#include "tests/support/studio_workspace.h"

#include <gtest/gtest.h>

#include "assets/format.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/sound_catalog.h"
#include "tests/support/trial_files.h"

namespace morvek_test {

const morvek_assets::game::GameAssets& studio_disc() {
    static const morvek_assets::game::GameAssets assets = [] {
        TrialFiles trial;
        for (int t = 1; t < 12; ++t)
            for (const char* ext : {"LND", "TPD"})
                trial.volume[morvek_assets::format("TRIAL/THEME/THEME{}.{}", t, ext)] =
                    trial.volume.at(morvek_assets::format("TRIAL/THEME/THEME0.{}", ext));
        DravelDisc game;
        catalog::poke(game.main, catalog::sample());
        trial.install(game);
        return game.open(game.files()).value();
    }();
    return assets;
}

std::shared_ptr<const morvek_pc::level_editor::campaign::Cache> studio_campaign(bool second_game) {
    namespace campaign = morvek_pc::level_editor::campaign;
    using morvek_assets::terrain::Node;
    campaign::Cache cache;
    cache.source = second_game ? campaign::Source{campaign::sources::Morvek2{4, 12, campaign::Edition::Europe}}
                               : campaign::Source{campaign::sources::Morvek{3, 1}};
    // Main-game footprints name their last cell, second-game ones their edge.
    const int16_t last = second_game ? 100 : 99;
    const uint16_t ramp_x = second_game ? 0x8000 : 0x4000;
    cache.nodes[{0, 0}] = Node{0, 0, {0, 0, last, last}, 0x0001, 0xFFFF};
    cache.nodes[{0, 1}] = Node{0, 0, {100, 0, int16_t(100 + last), last}, 0x0000, 0xFFF0};
    cache.nodes[{1, 0}] = Node{-100, -50, {0, 100, last, int16_t(100 + last)}, uint16_t(ramp_x | 0x0001), 0xFFFF};
    auto models = std::make_shared<morvek_assets::stage::CharacterModels>();
    for (const int16_t kind : {3, 9, 12, 169, 200}) (*models)[kind] = {};
    cache.assets.models = models;
    campaign::Campaign& c = cache.campaign;
    c.source = cache.source;
    c.start = {500, 0, 500};
    const auto actor = [](std::string name, bool enabled, campaign::Point at, int16_t think) {
        campaign::Actor a;
        a.name = std::move(name);
        a.enabled = enabled;
        a.source_kind = 9;
        a.spawn.kind = 9;
        a.spawn.think = think;
        a.spawn.position = at;
        return a;
    };
    c.actors = {actor("Guard A", true, {1500, 0, 500}, 0x3454), actor("Guard B", false, {500, 0, 1500}, 0x3454),
                actor("Guard C", true, {1500, 0, 1500}, 0x1234)};
    c.props = {{0, false, {200, 0, 200}, 0}, {1, false, {1800, 0, 200}, 0}};
    campaign::Pickup pickup;
    pickup.kind = 5;
    pickup.position = {1800, 0, 1800};
    c.pickups = {pickup};
    cache.models = {{3, "library:monk"}};
    return std::make_shared<const campaign::Cache>(std::move(cache));
}

morvek_assets::Status StudioWorkspace::open_campaign(bool second_game) {
    editor.campaign_cache = studio_campaign(second_game);
    return editor.open_campaign(studio_disc(), editor.campaign_cache->source, kStudioCampaignName);
}

StudioWorkspace::StudioWorkspace(bool entered)
    : editor(morvek_pc::level_editor::Editor::create(dir / "level-studio.json")) {
    if (!entered) return;
    const morvek_assets::Status status = editor.enter(studio_disc());
    if (!status.ok()) ADD_FAILURE() << "enter: " << status.error();
}

}  // namespace morvek_test
