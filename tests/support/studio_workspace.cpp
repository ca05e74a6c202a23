/*
 * Builds discs, campaign maps and example sources in memory and drives a level editor over them. A
 * StudioWorkspace creates its editor on a library path in its own temporary folder and enters it
 * with the shared studio_disc(). StudioPage draws one part of that editor in a window called
 * "Page"; its queries and actions sweep the drawn window for widgets by ImGui ID and send clicks
 * or drags to the spot found. A widget that an action can't find is reported as a test failure,
 * and the action returns without doing anything.
 */
#include "tests/support/studio_workspace.h"

#include <gtest/gtest.h>
#include <imgui_internal.h>

#include <cmath>

#include "assets/format.h"
#include "pc/level_editor/example.h"
#include "pc/morvek2_disc/discs.h"
#include "tests/support/dravel_disc.h"
#include "tests/support/env.h"
#include "tests/support/fake_assets.h"
#include "tests/support/mission_disc.h"
#include "tests/support/morvek2_disc.h"
#include "tests/support/morvek2_files.h"
#include "tests/support/morvek2_kit.h"
#include "tests/support/test_paths.h"
#include "tests/support/sound_catalog.h"
#include "tests/support/trial_files.h"

namespace morvek_test {

// Built on the first call and then shared by every caller in the process, so a test that needs
// other files has to make its own disc.
const morvek_assets::game::GameAssets& studio_disc() {
    static const morvek_assets::game::GameAssets assets = [] {
        TrialFiles trial;
        for (int t = 1; t < 12; ++t)
            for (const char* ext : {"LND", "TPD"})
                trial.volume[morvek_assets::format("TRIAL/THEME/THEME{}.{}", t, ext)] =
                    trial.volume.at(morvek_assets::format("TRIAL/THEME/THEME0.{}", ext));
        // Theme 2 as the garden example paints it: tile 16 an ornament.
        std::vector<TrialTileRecord> garden = trial_tiles();
        // trial_tiles() gives 18 records, so index 16 exists; the kind 3 tile it held there is
        // gone from this theme.
        garden[16] = garden[kTrialPlain];
        // Has to come after the loop, which stored theme 0's tiles under this path. THEME2.TPD
        // stays a copy of theme 0's pictures.
        trial.volume["TRIAL/THEME/THEME2.LND"] = lnd(garden);
        DravelDisc game;
        catalog::poke(game.main, catalog::sample());
        trial.install(game);
        return game.open(game.files()).value();
    }();
    return assets;
}

std::vector<std::string> example_models() {
    namespace example = morvek_pc::level_editor::example;
    return {std::string(example::kCherryTree), std::string(example::kStoneLantern), std::string(example::kJar)};
}

// A source that fails to load marks the test as failed, but the rest is still added.
void add_example_sources(morvek_pc::level_editor::Editor& editor, const std::vector<std::string>& main_names,
                         bool second_game) {
    using morvek_pc::level_editor::project::Game;
    // The main game's area 0: its own objects and the named ones.
    MissionDisc first(0, 0);
    for (size_t i = 0; i < main_names.size(); ++i) {
        // Each extra model borrows object 0 or 1 in turn (three names take 0, 1, 0), so the disc
        // must start with at least two objects. Object and name are appended together, which keeps
        // the two in step.
        first.objects.push_back(first.objects[i % 2]);
        first.con.object(main_names[i]);
    }
    DravelDisc planted;
    first.plant_tables(planted.main);
    FakeAssets game;
    game.main = planted.files().main;
    for (auto& [path, bytes] : first.assets()) game.files.emplace(path, bytes);
    const morvek_assets::Status main = editor.scenery_sources.load(game, Game::Morvek, 0);
    if (!main.ok()) ADD_FAILURE() << "main-game area 0: " << main.error();
    // Added before the early return, so it is there without the second game too. Each call appends
    // it again.
    editor.appearance_choices.emplace_back("morvek2-jp:vendaryo", "Vendaryo (Morvek 2)");
    if (!second_game) return;
    // The second game's area 2, from a disc remembered for this call only.
    static const std::pair<Morvek2Disc, Morvek2Disc::Files> second = [] {
        // The disc and its files are built once for the process; only writing them to a folder is
        // repeated by later calls.
        Morvek2Disc disc(Edition::Europe);
        disc.add_stage(kKitPropsMap, props_stage());
        Morvek2Disc::Files files = disc.files();
        return std::pair{std::move(disc), std::move(files)};
    }();
    TempDir folder;
    // Declared after `folder`, so it is destroyed first, while the folder still exists. The
    // remembered disc is kept in that folder and not in the user's own settings.
    ScopedEnv env{{{"MORVEK_M2_CONFIG", (folder.path() / "morvek2-disc.json").string()}}};
    const auto cue = second.first.write(folder.path(), second.second, SectorFormat::Iso, "disc").cue;
    const morvek_assets::Status remembered = morvek_pc::morvek2::discs::remember(cue);
    if (!remembered.ok()) ADD_FAILURE() << "remember: " << remembered.error();
    // The callback supplies the profile of the synthetic disc. It needs no capture because
    // `second` is static.
    const morvek_assets::Status props = editor.scenery_sources.load(game, Game::Morvek2, 2, [] {
        return morvek_assets::Result<morvek_assets::morvek2::BuildProfile>(second.first.profile(second.second));
    });
    if (!props.ok()) ADD_FAILURE() << "second-game area 2: " << props.error();
}

std::vector<morvek_pc::debug::terrain::Surface> garden_floor() {
    // Bounds in tenths of world units; the map runs along -z.
    const morvek_assets::terrain::Node floor{-25, 0, {0, -6400, 6400, 0}, 0x0123, 0xFFFF};
    // The node and the corners have to describe the same floor in different units: height -25 is y
    // -250, and bound -6400 is z -64000.
    return {{floor, {{{0, -250, -64000}, {64000, -250, -64000}, {0, -250, 0}, {64000, -250, 0}}}, {}}};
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
    // Bounds are x and z from, then x and z to, in tenths of the units positions use. Guard A at
    // (1500, 500) falls at (150, 50), on surface (0, 1), and Guard B at (50, 150), on the ramp.
    // Guard C and the pickup are over none of the three.
    cache.nodes[{0, 0}] = Node{0, 0, {0, 0, last, last}, 0x0001, 0xFFFF};
    cache.nodes[{0, 1}] = Node{0, 0, {100, 0, int16_t(100 + last), last}, 0x0000, 0xFFF0};
    cache.nodes[{1, 0}] = Node{-100, -50, {0, 100, last, int16_t(100 + last)}, uint16_t(ramp_x | 0x0001), 0xFFFF};
    auto models = std::make_shared<morvek_assets::stage::CharacterModels>();
    // Empty models make the kinds known without any geometry. Kind 9, which the actors use, and
    // kind 3, replaced below, are among them.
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
    // The source comes from the cache just stored, so the two match.
    return editor.open_campaign(studio_disc(), editor.campaign_cache->source, kStudioCampaignName);
}

// `dir` is declared before `editor`, so the folder exists when create() gets the library path.
StudioWorkspace::StudioWorkspace(bool entered)
    : editor(morvek_pc::level_editor::Editor::create(dir / "level-studio.json")) {
    if (!entered) return;
    const morvek_assets::Status status = editor.enter(studio_disc());
    if (!status.ok()) ADD_FAILURE() << "enter: " << status.error();
}

// `body` captures `this` and reads the size and `draw` each time a frame runs, so the page has to
// stay at one address.
StudioPage::StudioPage(Draw draw_page, float w_, float h_)
    : gui(w_, h_), draw(std::move(draw_page)), width(w_), height(h_), body([this] {
          ImGui::SetNextWindowPos(ImVec2(0, 0));
          ImGui::SetNextWindowSize(ImVec2(width, height));
          ImGui::Begin("Page", nullptr, ImGuiWindowFlags_NoDecoration);
          draw(e, *gui.context());
          ImGui::End();
      }) {}

// Follows ImGui's own rule: each label is hashed with the previous ID as seed, starting from the
// window's. The window has no ID until it has been drawn, hence the frame. An empty path gives the
// window's ID.
ImGuiID StudioPage::id(std::initializer_list<const char*> path) {
    if (!gui.window("Page")) gui.frame(body);
    ImGuiID seed = gui.window("Page")->ID;
    for (const char* label : path) seed = ImHashStr(label, 0, seed);
    return seed;
}

bool StudioPage::shown(ImGuiID widget) { return sweep().count(widget) > 0; }

// A widget that isn't drawn gives false as well; shown() tells the two cases apart.
bool StudioPage::enabled(ImGuiID widget) {
    const auto items = sweep();
    const auto found = items.find(widget);
    return found != items.end() && found->second.enabled;
}

void StudioPage::click(ImGuiID widget) {
    const auto items = sweep();
    const auto found = items.find(widget);
    if (found == items.end()) {
        ADD_FAILURE() << "no widget " << widget;
        return;
    }
    gui.click(found->second.at, body);
}

void StudioPage::pick(ImGuiID combo, int position, const char* label) {
    // A combo stays where it is while its entries are picked.
    auto spot = combos.find(combo);
    // The spot is kept by combo ID and not looked up again, so a combo must not move between picks
    // on the same page.
    if (spot == combos.end()) {
        const auto items = sweep();
        const auto found = items.find(combo);
        if (found == items.end()) {
            ADD_FAILURE() << "no combo for " << label;
            return;
        }
        spot = combos.emplace(combo, found->second.at).first;
    }
    gui.click(spot->second, body);
    if (gui.popups().empty()) {
        ADD_FAILURE() << "no popup for " << label;
        return;
    }
    ImGuiWindow* popup = gui.popups().back();
    const auto entries = gui.sweep(popup->Name, body);
    // The ID that PushID(position) and then the label would give: the int's bytes hashed with the
    // popup's ID, then the label hashed with that. Position and label must both match the entry.
    const auto entry = entries.find(ImHashStr(label, 0, ImHashData(&position, sizeof(position), popup->ID)));
    if (entry == entries.end()) {
        ADD_FAILURE() << "no entry " << label;
        return;
    }
    gui.click(entry->second.at, body);
}

void StudioPage::drag(ImGuiID widget, float dx) {
    const auto items = sweep();
    const auto found = items.find(widget);
    if (found == items.end()) {
        ADD_FAILURE() << "no widget " << widget;
        return;
    }
    const ImVec2 at = found->second.at;
    // Two presses in quick succession would be a double click, which types.
    gui.io().MouseDoubleClickTime = 0.0f;
    // The pointer hovers first, so the press lands on a widget already under it. With dx 120 it is
    // held at 0, 50 and 100, then at exactly 120, and released there; a negative dx mirrors this.
    gui.frame(body, at, false);
    gui.frame(body, at, true);
    for (float x = 0; std::abs(x) < std::abs(dx); x += dx < 0 ? -50 : 50) gui.frame(body, ImVec2(at.x + x, at.y), true);
    gui.frame(body, ImVec2(at.x + dx, at.y), true);
    gui.frame(body, ImVec2(at.x + dx, at.y), false);
}

}  // namespace morvek_test
