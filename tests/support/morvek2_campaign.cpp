/*
 * Builds a loaded campaign playback and the randomizer catalog it runs with, all drawn from the
 * shared session disc. campaign_catalog() takes models and resources from the native session, and
 * randomizer_playback() attaches that catalog to a playback loaded once per program. seed_run()
 * and mission_plan() supply the plain inputs for starting a round on it.
 */
#include "tests/support/morvek2_campaign.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>

#include "tests/support/dravel_disc.h"
#include "tests/support/morvek2_world.h"
#include "tests/support/native_sessions.h"
#include "tests/support/sector_builder.h"
#include "tests/support/test_paths.h"

// ---- Randomizer runs: a playback in gameplay with its native catalog -------

namespace morvek_test {

namespace {

namespace native = morvek_pc::morvek2::native;
using morvek_pc::visuals::appearance::library::Body;
using morvek_pc::visuals::appearance::library::Morvek2Data;

// A second-game body of one of the area's models.
Body area_body(const native::Session& s, const std::string& key, int16_t kind, const std::string& model) {
    // The session must hold a rig for `model`, since its parts are taken from there.
    Body body;
    body.key = key;
    body.label = key;
    body.model_path = "morvek2/actors/" + model;
    body.morvek2 = Morvek2Data{.parts = s.assets.rigs.at(model)->parts, .model = model, .kind = kind};
    return body;
}

}  // namespace

const std::filesystem::path& dravel_disc_path() {
    static const TempDir folder;
    // The image is written on the first call only. The folder is declared before the path, so it
    // is also destroyed after it and the files last until the program ends.
    static const std::filesystem::path cue = [] {
        const DravelDisc game;
        return game.write(folder.path(), game.files(), SectorFormat::Mode2).cue;
    }();
    return cue;
}

native::randomizer::Resources campaign_catalog() {
    const native::Session& s = native_session(kSessionSequences[0]);
    native::randomizer::Resources r;
    // Keys are out of alphabetical order and two bodies share the captain's model, so key,
    // position and model cannot stand in for one another.
    for (Body b : {area_body(s, "morvek2:c", kAreaCaptain, "captain"), area_body(s, "morvek2:a", kAreaGuard, "guard"),
                   area_body(s, "morvek2:b", kAreaCaptain, "captain")}) {
        // The size before the push is the position the body will get, and the key has to be read
        // before the body is moved away.
        r.library.index[b.key] = r.library.bodies.size();
        r.library.bodies.push_back(std::move(b));
    }
    r.entries = native::randomizer::catalog_entries(r.library, s.assets.resources.registry, *s.assets.resources.clips);
    r.stages.resize(2);
    r.stages[0].index = 0;
    r.stages[0].title = "Dojo";
    r.stages[1].index = 5;
    r.stages[1].mission = 5;
    r.stages[1].title = "Castle";
    r.campaign = morvek_assets::morvek2::campaign::Campaign::load(SessionDisc::shared().input()).value();
    // Destinations are derived from the campaign table and the stage records, so both must be
    // filled in by now.
    r.destinations = native::randomizer::catalog_destinations(r.campaign, r.stages);
    r.catalog = {.entries = r.entries, .destinations = r.destinations, .morvek2 = true};
    r.disc_path = dravel_disc_path();
    return r;
}

native::campaign::Playback randomizer_playback() {
    // Loading happens once, and each caller gets its own copy to start or change.
    static const native::campaign::Playback base = [] {
        native::campaign::Loadout hook{};
        hook[0] = 1;
        auto loaded = native::campaign::Playback::load(SessionDisc::shared().input(), kSessionSequences[0],
                                                       kCampaignDifficulty, kCampaignSeed, hook, std::nullopt);
        EXPECT_TRUE(loaded.ok()) << loaded.error();
        native::campaign::Playback p = std::move(loaded).value();
        EXPECT_EQ(p.content.tag(), 5);
        // The hook was only needed for loading; from here the playback carries no loadout of its
        // own.
        p.loadout.reset();
        p.origin = native::campaign::Origin::Menu;
        p.runtime.resources = campaign_catalog();
        return p;
    }();
    return base;
}

morvek_pc::randomizer::generate::Run seed_run(uint32_t round) {
    morvek_pc::randomizer::generate::Run run;
    run.document.format = "morvek2-jp-randomizer";
    run.document.seed = 0x5EED;
    run.document.rules.language = morvek_pc::randomizer::config::Language::Japanese;
    run.round = round;
    return run;
}

morvek_pc::randomizer::generate::Plan mission_plan(uint32_t mission) {
    morvek_pc::randomizer::generate::Plan plan;
    plan.mission = mission;
    plan.difficulty = 1;
    // Sets the full size first, because the writes below index into it.
    plan.inventory.assign(native::randomizer::kLoadoutEntries, 0);
    plan.inventory[0] = 1;
    plan.inventory[4] = 255;
    plan.inventory[6] = 3;
    plan.seed = 9;
    return plan;
}

}  // namespace morvek_test
