/*
 * Checks how a selection narrows a pack manifest, and how a request is cut down to what a cached
 * pack lacks. The filter tests build one fixed manifest, run Filters over it in the loader's order
 * and compare the keys that survive. Filters carries state between those steps: materials reported
 * after the model step add their textures to the wanted set before the texture step cuts. The
 * reduction test calls Pack::extend_selected, which edits the request in place and returns whether
 * something is left to load.
 */
#include "pc/visuals/pack/selection.h"

#include <gtest/gtest.h>

#include <string>

#include "pc/visuals/pack/manifest.h"

namespace morvek_pc::visuals::pack {
namespace {

Selection chosen(std::set<std::string> textures, std::set<std::string> models, bool players) {
    Selection s;
    s.textures = std::move(textures);
    s.models = std::move(models);
    s.players = players;
    return s;
}

// Texture entries under A and U (PNG files) and T (a recipe, the texture of
// the material a kept model uses); models, patches and motion under two pack
// models and a player body part.
Manifest document() {
    Manifest m;
    m.version = 1;
    for (const char* id : {"A", "T", "U"}) {
        // Indexing alone inserts a default entry; the tests look at which keys survive, so the
        // value does not matter.
        m.surfaces[id];
        m.water[id] = water::Kind::Surface;
        m.vegetation[id] = vegetation::Kind::Grass;
    }
    m.textures = {{"A", "A.png"}, {"U", "U.png"}};
    m.recipes["T"];
    m.models = {{"actors/1/0", "a.obj"}, {"actors/2/0", "b.obj"}};
    model_patch::Patch patch;
    patch.texture = "A";
    // The body part gets a patch and motion but no entry in models, so selecting "player/hero/0"
    // must keep one patch while the model set ends up empty.
    for (const char* model : {"actors/1/0", "actors/2/0", "player/hero/0"}) {
        m.model_patches[model] = {patch};
        m.motion[model] = {motion::Rule{}};
    }
    m.materials["skin"] = {.texture = "T"};
    m.materials["other"] = {.texture = "A"};
    m.materials["plain"] = {};
    // Two rules, so that an untouched list can be told apart from an absent one.
    m.lights = std::vector<lights::Rule>(2);
    m.player_models["hero"];
    return m;
}

template <class Map>
std::set<std::string> keys(const Map& map) {
    std::set<std::string> out;
    for (const auto& entry : map) out.insert(entry.first);
    return out;
}

// The loader's order: models, the kept models' materials, then textures.
Manifest filtered(const std::optional<Selection>& selection, const std::vector<std::string>& materials_used) {
    Manifest m = document();
    Filters filters(selection);
    filters.models(m);
    // Has to run before textures(), which drops unused materials and needs the complete used set;
    // at() throws if a name is not in the manifest.
    for (const std::string& name : materials_used) filters.use(name, m.materials.at(name));
    filters.textures(m);
    return m;
}

// "skin" is reported as used, yet "other" and "plain" must stay too: without a selection the used
// set cuts nothing.
TEST(PackFilters, WithoutASelectionEveryEntryStays) {
    const Manifest m = filtered(std::nullopt, {"skin"});
    EXPECT_EQ(m.textures, document().textures);
    EXPECT_EQ(m.recipes, document().recipes);
    EXPECT_EQ(m.surfaces, document().surfaces);
    EXPECT_EQ(m.water, document().water);
    EXPECT_EQ(m.vegetation, document().vegetation);
    EXPECT_EQ(m.models, document().models);
    EXPECT_EQ(m.model_patches, document().model_patches);
    EXPECT_EQ(keys(m.materials), (std::set<std::string>{"other", "plain", "skin"}));
    EXPECT_EQ(m.player_models, document().player_models);
}

TEST(PackFilters, TheSelectionsCases) {
    using Set = std::set<std::string>;
    struct Case {
        const char* name;
        Selection selection;
        std::vector<std::string> used;
        Set models, patches, textures, recipes, surfaces, water_and_vegetation, materials;
        bool bodies;
    };
    // In the first case the selection names only A, and "skin" adds T, so the wanted set is A and
    // T: A.png and the recipe T stay and U goes. The material "other" goes although its texture A
    // is wanted, because materials are kept by use and not by texture.
    const Case cases[] = {
        {"a kept model's material brings its texture T in; a material no kept model uses goes",
         chosen({"A"}, {"actors/1/0"}, false), {"skin"},
         {"actors/1/0"}, {"actors/1/0"}, {"A"}, {"T"}, {"A", "T"}, {"A", "T"}, {"skin"}, false},
        {"nothing used: only the selected texture",
         chosen({"A"}, {"actors/1/0"}, false), {},
         {"actors/1/0"}, {"actors/1/0"}, {"A"}, {}, {"A"}, {"A"}, {}, false},
        {"bodies asked for: a player/ patch still needs its identity in the model set",
         chosen({}, {}, true), {"plain"},
         {}, {}, {}, {}, {}, {}, {"plain"}, true},
        {"the model set naming the body part keeps its patches",
         chosen({"U"}, {"player/hero/0"}, true), {},
         {}, {"player/hero/0"}, {"U"}, {}, {"U"}, {"U"}, {}, true},
        {"a recipe's identity selected directly", chosen({"T"}, {}, false), {},
         {}, {}, {}, {"T"}, {"T"}, {"T"}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Manifest m = filtered(c.selection, c.used);
        EXPECT_EQ(keys(m.models), c.models);
        EXPECT_EQ(keys(m.model_patches), c.patches);
        EXPECT_EQ(keys(m.textures), c.textures);
        EXPECT_EQ(keys(m.recipes), c.recipes);
        EXPECT_EQ(keys(m.surfaces), c.surfaces);
        EXPECT_EQ(keys(m.water), c.water_and_vegetation);
        EXPECT_EQ(keys(m.vegetation), c.water_and_vegetation);
        EXPECT_EQ(keys(m.materials), c.materials);
        EXPECT_EQ(!m.player_models.empty(), c.bodies);
        // Never narrowed.
        EXPECT_EQ(m.motion, document().motion);
        EXPECT_EQ(m.lights, document().lights);
    }
}

// Reporting "skin" twice leaves one entry, and "plain" has no texture, so it joins the used set
// without adding to the wanted one.
TEST(PackFilters, TheUsedSetGrowsTheTextureSetOnce) {
    Filters filters(chosen({"A"}, {}, false));
    filters.use("skin", {.texture = "T"});
    filters.use("skin", {.texture = "T"});
    filters.use("plain", {});
    EXPECT_EQ(filters.used(), (std::set<std::string>{"plain", "skin"}));
    EXPECT_EQ(filters.wanted(), (std::set<std::string>{"A", "T"}));
    // The selection itself is not changed: the pack records what was asked.
    Filters none(std::nullopt);
    // With no selection there is no texture set to grow, so T must not turn up as if it had been
    // asked for.
    none.use("skin", {.texture = "T"});
    EXPECT_TRUE(none.wanted().empty());
}

TEST(PackReduction, WhatTheCacheHoldsIsNotAskedForAgain) {
    Pack cache;
    cache.selection = Inputs{{"a", "b"}, {"m"}, false};
    Pack bodies = cache;
    bodies.selection->players = true;
    const Pack whole;  // loaded without a selection
    struct Case {
        const char* name;
        Selection request;
        // Points at one of the local packs above, which outlive the table.
        const Pack* against;
        bool left;
        Selection reduced;
    };
    // The fourth case as sets: {a, c} minus {a, b} leaves c, and {m, n} minus {m} leaves n. The
    // players flag is cleared once the cache has it, and a cache without a selection takes nothing
    // away.
    const Case cases[] = {
        {"covered, players clear", chosen({"a"}, {"m"}, false), &cache, false, chosen({}, {}, false)},
        {"covered, players already loaded", chosen({"b"}, {"m"}, true), &bodies, false, chosen({}, {}, false)},
        {"players not loaded yet", chosen({"a"}, {}, true), &cache, true, chosen({}, {}, true)},
        {"only the new identities", chosen({"a", "c"}, {"m", "n"}, false), &cache, true,
         chosen({"c"}, {"n"}, false)},
        {"a cache without a selection", chosen({"a"}, {"m"}, true), &whole, true, chosen({"a"}, {"m"}, true)},
        {"an empty request", chosen({}, {}, false), &cache, false, chosen({}, {}, false)},
        {"an empty request, cache without a selection", chosen({}, {}, false), &whole, false,
         chosen({}, {}, false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because extend_selected removes the covered identities from its argument and the
        // table is const.
        Selection request = c.request;
        EXPECT_EQ(Pack::extend_selected(request, *c.against), c.left);
        EXPECT_EQ(request.textures, c.reduced.textures);
        EXPECT_EQ(request.models, c.reduced.models);
        EXPECT_EQ(request.players, c.reduced.players);
    }
}

}  // namespace
}  // namespace morvek_pc::visuals::pack
