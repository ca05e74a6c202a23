/*
 * Builds small asset packs on disk, loads them and compares the result with an exact error text or
 * with the expected contents. The helpers make small inputs, PackFolder turns them and a JSON
 * manifest into a folder, and Pack reads that folder back, whole or narrowed by a Selection. A
 * selection limits which files are opened, while several manifest rules are checked for unselected
 * entries as well. Decoded pixels and skin weights are counted against limits, which the tests
 * meet exactly and then pass by one. A manifest is changed in memory, so write() has to run after
 * each change and before the load that should see it.
 */
#include <gtest/gtest.h>

#include <functional>

#include "assets/json_read.h"
#include "pc/visuals/catalog.h"
#include "pc/visuals/pack/load.h"
#include "pc/visuals/pack/manifest.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/pack/read.h"
#include "pc/visuals/texture_recipe.h"
#include "tests/support/env.h"
#include "tests/support/pack_folder.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::visuals::pack {
namespace {

namespace fs = std::filesystem;
using morvek_test::PackFolder;
using morvek_test::solid;
using nlohmann::json;

// Gives a picture the identity the catalogue derives from its size and pixels. A pack texture
// filed under this id is therefore identical to the original it would replace. Width and height
// are narrowed to 16 bits, so this suits only pictures below 65,536 on a side.
std::string id_of(const pixels::Image& image) {
    return catalog::image_id({uint16_t(image.width), uint16_t(image.height)}, image.pixels);
}

// A triangle with the given material.
std::string obj(const std::string& material) {
    // OBJ indices start at 1, so the face uses all three vertices, numbered 0 to 2 once loaded. A
    // skin for this mesh needs at least three influences.
    return "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl " + material + "\nf 1 2 3\n";
}

// A body document of fifteen root parts; `parts` replaces the first ones.
json body(const std::string& name, std::vector<json> parts = {}) {
    // The result has fifteen parts whatever is passed in: missing ones are filled with a bare
    // position, and a sixteenth would be dropped. A filler has no file, so it loads as an empty
    // part.
    json all = json::array();
    for (size_t i = 0; i < 15; ++i)
        all.push_back(i < parts.size() ? parts[i] : json{{"position", {0, 0, 0}}});
    return {{"name", name}, {"parts", all}};
}

// A skin file of `count` influences, each wholly on joint 0.
std::string skin(size_t count) {
    // An influence is a list of four joints followed by a list of four weights. Only entries after
    // the first bring a comma, so the text is valid JSON for any count, and a count of zero gives
    // "[]".
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) text += i ? ",[[0,0,0,0],[1,0,0,0]]" : "[[0,0,0,0],[1,0,0,0]]";
    return text + "]";
}

// Sets only the two name sets. Budget, players and originals keep their defaults until a test
// changes them.
Selection selecting(std::set<std::string> textures, std::set<std::string> models = {}) {
    Selection selection;
    selection.textures = std::move(textures);
    selection.models = std::move(models);
    return selection;
}

class PackLoad : public testing::Test {
protected:
    // Must be declared before `env`, whose initializer uses its path. Destruction runs in reverse,
    // so the variable is dealt with before the folder goes.
    morvek_test::TempDir dir;
    // Points the asset cache into the test's own folder, so no cache outside it is used.
    morvek_test::ScopedEnv env{{{"MORVEK_ASSET_CACHE", (dir.path() / "cache").string()}}};
};

TEST_F(PackLoad, LoadsWhatTheSelectionNamesWithEveryCheck) {
    const pixels::Image red = solid(4, 4, {255, 0, 0, 255});
    const pixels::Image blue = solid(4, 4, {0, 0, 255, 255});
    // Holds a single valid rule despite its name. The case about five rules copies this entry five
    // times.
    const json five_rules = json::array({json{{"kind", "hair"}, {"axis", {0, 1, 0}}, {"start", 0}, {"end", 8},
                                              {"anchor", {0, 0, 0}}, {"limit", 1}}});
    // One row of the table: `arrange` fills the pack, and `selection` is passed to load_selected
    // as it is, where std::nullopt asks for the whole pack.
    struct Case {
        const char* label;
        std::function<void(PackFolder&)> arrange;
        std::optional<Selection> selection;
        std::string message;  // empty: loads, then `check`
        std::function<void(const Pack&)> check = {};
    };
    const std::vector<Case> cases = {
        {"version 2", [](PackFolder& p) { p.manifest["version"] = 2; }, std::nullopt,
         "Unsupported asset pack version 2"},
        {"a PNG and a recipe outside the selection",
         [](PackFolder& p) {
             // Texture t is declared twice while the selection names only "other". The error is
             // still expected, so this check covers the whole manifest and not just what is
             // loaded.
             p.manifest["textures"] = {{"t", "t.png"}};
             p.manifest["recipes"] = {{"t", {{"steps", {{{"op", "opaque"}}}}}}};
         },
         selecting({"other"}), "Texture t declares both a PNG and a recipe"},
        {"an invalid recipe",
         [](PackFolder& p) { p.manifest["recipes"] = {{"t", {{"steps", json::array()}}}}; },
         selecting({"other"}), "Texture t: A texture recipe needs 1–16 operations"},
        {"a PNG equal to the disc original",
         [&](PackFolder& p) {
             // same.png is filed under the id of its own pixels, so using it as a replacement
             // would change nothing. new.png has an identity that does not match its content.
             p.png("same.png", red);
             p.png("new.png", blue);
             p.manifest["textures"] = {{id_of(red), "same.png"}, {"changed", "new.png"}};
         },
         std::nullopt, "",
         [&](const Pack& pack) {
             // Both pictures are decoded and kept in `images`, but only the one that differs from
             // its original becomes an entry in `textures`.
             EXPECT_EQ(pack.images.size(), 2u);
             EXPECT_FALSE(pack.textures.contains(id_of(red)));
             ASSERT_TRUE(pack.textures.contains("changed"));
             EXPECT_EQ(*pack.textures.at("changed"), blue);
             // Without the dereference of the line above, this compares pointers: both maps must
             // hold the same decoded image, not two equal ones.
             EXPECT_EQ(pack.textures.at("changed"), pack.images.at("changed"));
         }},
        {"identical pictures share one image and count once",
         [&](PackFolder& p) {
             // Two separate files with equal pixels, each 1024 x 1024 = 1,048,576 pixels.
             p.png("a.png", solid(1024, 1024, {1, 2, 3, 255}));
             p.png("b.png", solid(1024, 1024, {1, 2, 3, 255}));
             p.manifest["textures"] = {{"a", "a.png"}, {"b", "b.png"}};
         },
         [] {
             Selection s = selecting({"a", "b"});
             // 1 << 20 is 1,048,576, room for exactly one of the two. Counting the second would
             // reach 2,097,152 and fail the load.
             s.budget = 1 << 20;
             return s;
         }(),
         "",
         [](const Pack& pack) { EXPECT_EQ(pack.images.at("a"), pack.images.at("b")); }},
        {"a budget filled exactly",
         [](PackFolder& p) {
             // The letter of the name becomes the red value, which keeps the four pictures
             // distinct. Otherwise they would be shared and count once. Together they make 4 x
             // 262,144 = 1,048,576 pixels, which is the budget itself.
             for (const char* name : {"a", "b", "c", "d"})
                 p.png(std::string(name) + ".png", solid(512, 512, {uint8_t(name[0]), 0, 0, 255}));
             p.manifest["textures"] = {{"a", "a.png"}, {"b", "b.png"}, {"c", "c.png"}, {"d", "d.png"}};
         },
         [] {
             Selection s = selecting({"a", "b", "c", "d"});
             s.budget = 1 << 20;
             return s;
         }(),
         "", [](const Pack& pack) { EXPECT_EQ(pack.images.size(), 4u); }},
        {"one pixel over the budget names the identity where it passed",
         [](PackFolder& p) {
             // In identity order the total is 1 after a, 786,433 after b, c and d, and 1,048,577
             // with e, one more than the budget.
             for (const char* name : {"b", "c", "d", "e"})
                 p.png(std::string(name) + ".png", solid(512, 512, {uint8_t(name[0]), 0, 0, 255}));
             p.png("a.png", solid(1, 1, {9, 9, 9, 255}));
             // e is listed first and yet is the one named in the message, because textures load in
             // the order of their identities and not as written here.
             p.manifest["textures"] = {{"e", "e.png"}, {"a", "a.png"}, {"b", "b.png"}, {"c", "c.png"}, {"d", "d.png"}};
         },
         [] {
             Selection s = selecting({"a", "b", "c", "d", "e"});
             s.budget = 1 << 20;
             return s;
         }(),
         "Texture pack exceeds 1 million unique decoded pixels while loading e"},
        {"a model material pulls an unselected texture in",
         [&](PackFolder& p) {
             // The selected model uses material "skin", and that material uses texture t, which
             // the selection does not name. The loader has to follow this chain to find t.
             p.text("m.obj", obj("skin"));
             p.png("t.png", blue);
             p.png("u.png", red);
             // missing.obj here and missing.png below do not exist. Opening either would fail the
             // load, so success shows that unselected entries stay closed.
             p.manifest["models"] = {{"actors/0001/0", "m.obj"}, {"actors/0002/0", "missing.obj"}};
             p.manifest["materials"] = {{"skin", {{"texture", "t"}, {"blend", 1}}}, {"unused", {{"blend", 9}}}};
             p.manifest["textures"] = {{"t", "t.png"}, {"u", "u.png"}, {"v", "missing.png"}};
         },
         selecting({"u"}, {"actors/0001/0"}), "",
         [&](const Pack& pack) {
             EXPECT_EQ(pack.models.size(), 1u);
             EXPECT_EQ(pack.models.at("actors/0001/0").size(), 1u);
             // Two images: u, which was asked for, and t, which came through the material.
             EXPECT_EQ(pack.images.size(), 2u);
             EXPECT_TRUE(pack.images.contains("t"));
             EXPECT_EQ(pack.materials.size(), 1u);  // only the used one, so blend 9 is never seen
             ASSERT_TRUE(pack.selection);
             EXPECT_EQ(pack.selection->textures, std::set<std::string>{"u"});  // as asked
         }},
        {"a blend of 5",
         [](PackFolder& p) { p.manifest["materials"] = {{"m", {{"blend", 5}}}}; }, std::nullopt,
         "Invalid blend mode or missing texture in material m"},
        {"a material naming an absent texture",
         [](PackFolder& p) { p.manifest["materials"] = {{"m", {{"texture", "nothing"}}}}; }, std::nullopt,
         "Invalid blend mode or missing texture in material m"},
        {"an unknown material",
         [](PackFolder& p) {
             // The quote inside the material name checks that the message prints the name escaped.
             p.text("m.obj", obj("stone\"old"));
             p.manifest["models"] = {{"actors/0001/0", "m.obj"}};
         },
         std::nullopt, "m.obj: unknown material \"stone\\\"old\"; declare it in pack.json"},
        {"an OBJ that is not UTF-8",
         [](PackFolder& p) {
             // The first line takes 8 bytes with its newline and "# " two more, so the bad byte
             // sits at index 10, counted from the start of the file and not of the line.
             p.text("m.obj", "v 0 0 0\n# \xff\n");
             p.manifest["models"] = {{"actors/0001/0", "m.obj"}};
         },
         std::nullopt, "m.obj: invalid utf-8 sequence of 1 bytes from index 10"},
        {"a recipe without a selection",
         [](PackFolder& p) { p.manifest["recipes"] = {{"r", {{"steps", {{{"op", "opaque"}}}}}}}; }, std::nullopt,
         "Texture recipe r needs its original disc texture"},
        {"five motion rules for an unselected model",
         [&](PackFolder& p) {
             // The rules belong to actors/0009/0 and the selection names actors/0001/0, so the
             // limit of four applies to unselected models too.
             json rules = json::array();
             for (int i = 0; i < 5; ++i) rules.push_back(five_rules[0]);
             p.manifest["motion"] = {{"actors/0009/0", rules}};
         },
         selecting({}, {"actors/0001/0"}), "A model part supports at most four secondary-motion rules"},
        {"player bodies: skins, meshes and empty parts",
         [](PackFolder& p) {
             // Part 0 has a mesh and a skin, part 1 has a mesh hung on parent 0 and no skin, and
             // the thirteen others are empty.
             p.text("arm.obj", obj("skin"));
             // Three influences, one for each vertex of the triangle.
             p.text("arm.json", skin(3));
             p.text("head.obj", obj("skin"));
             p.manifest["player_models"] = {
                 {"hero-2", body("Hero", {{{"file", "arm.obj"}, {"skin", "arm.json"}, {"position", {0, 0, 0}}},
                                          {{"file", "head.obj"}, {"parent", 0}, {"position", {0, -10, 0}}}})}};
             p.manifest["materials"] = {{"skin", json::object()}};
         },
         [] {
             Selection s = selecting({}, {"actors/0001/0"});
             // Bodies are loaded under a selection only when this flag is set. The model named
             // above is not in the manifest, and that alone is no error.
             s.players = true;
             return s;
         }(),
         "",
         [](const Pack& pack) {
             ASSERT_EQ(pack.player_models.size(), 1u);
             EXPECT_EQ(pack.player_models.at("hero-2").name, "Hero");
             // Each part becomes a model under player/<identity>/<part index>, empty ones
             // included, which gives fifteen entries from 0 to 14.
             EXPECT_EQ(pack.models.size(), 15u);  // not narrowed by the model set
             EXPECT_EQ(pack.models.at("player/hero-2/0").size(), 1u);
             EXPECT_EQ(pack.models.at("player/hero-2/1").size(), 1u);
             EXPECT_TRUE(pack.models.at("player/hero-2/14").empty());
             // Only the part with a skin file has an entry here, under the same key as its model.
             ASSERT_EQ(pack.skins.size(), 1u);
             EXPECT_EQ(pack.skins.at("player/hero-2/0").size(), 3u);
         }},
        {"player bodies not asked for are never looked at",
         [](PackFolder& p) { p.manifest["player_models"] = {{"bad name", body("")}}; }, selecting({}), "",
         [](const Pack& pack) { EXPECT_TRUE(pack.player_models.empty()); }},
        {"a player name with a space",
         [](PackFolder& p) { p.manifest["player_models"] = {{"a b", body("A")}}; }, std::nullopt,
         "Invalid player model identity \"a b\""},
        {"a body that fails its own check",
         [](PackFolder& p) {
             json b = body("A");
             // Leaves fourteen parts, one fewer than a body must have.
             b["parts"].erase(0);
             p.manifest["player_models"] = {{"a", b}};
         },
         std::nullopt, "A player body needs a name and fifteen rig parts"},
        {"a skin file that does not decode",
         [](PackFolder& p) {
             p.text("arm.obj", obj("skin"));
             // An empty list is valid JSON, so the refusal comes from the lower bound of one
             // weight and not from the parser.
             p.text("arm.json", "[]");
             p.manifest["player_models"] = {
                 {"a", body("A", {{{"file", "arm.obj"}, {"skin", "arm.json"}, {"position", {0, 0, 0}}}})}};
         },
         std::nullopt, "arm.json: Skin needs 1–500,000 vertex weights"},
        {"a skinned part with too few influences",
         [](PackFolder& p) {
             p.text("arm.obj", obj("skin"));  // vertices 0, 1 and 2
             // Two influences cover vertices 0 and 1. The face also uses vertex 2, which has none.
             p.text("arm.json", skin(2));
             p.manifest["player_models"] = {
                 {"a", body("A", {{{"file", "arm.obj"}, {"skin", "arm.json"}, {"position", {0, 0, 0}}}})}};
             p.manifest["materials"] = {{"skin", json::object()}};
         },
         std::nullopt, "arm.obj: missing skin weights for an OBJ vertex"},
        {"surface strength 2 and world tile periods of 1 and 1,000,000",
         [](PackFolder& p) {
             // The values sit on the ends of their ranges: strength may be 2, and the periods may
             // be 1 and 1,000,000. The cases after this one step outside: 2.5, -0.5 and a period
             // of 0.5.
             p.manifest["surfaces"] = {{"t", {{"strength", 2}, {"world_tile", {1, 1000000}}, {"uv_tile", true}}}};
         },
         std::nullopt, "",
         [](const Pack& pack) {
             ASSERT_TRUE(pack.surfaces.contains("t"));
             const relief::Surface& surface = pack.surfaces.at("t");
             EXPECT_EQ(surface.strength, 2.0f);
             EXPECT_EQ(surface.world_tile, (std::pair<float, float>{1, 1000000}));
             EXPECT_TRUE(surface.uv_tile);
             // The manifest gave no height file, so the optional stays empty.
             EXPECT_FALSE(surface.height);
         }},
        {"surface strength 2.5", [](PackFolder& p) { p.manifest["surfaces"] = {{"t", {{"strength", 2.5}}}}; },
         std::nullopt, "Surface t: strength must be 0–2"},
        {"surface strength -0.5", [](PackFolder& p) { p.manifest["surfaces"] = {{"t", {{"strength", -0.5}}}}; },
         std::nullopt, "Surface t: strength must be 0–2"},
        {"a world tile period of 0.5",
         [](PackFolder& p) { p.manifest["surfaces"] = {{"t", {{"world_tile", {0.5, 4}}}}}; }, std::nullopt,
         "Surface t: world tile periods must be 1–1,000,000 units"},
        {"a height image kept only in its surface, shared with an equal texture",
         [&](PackFolder& p) {
             // Two files with equal pixels, one used as a texture and one as a height image.
             // Sharing has to work across both uses.
             p.png("h.png", red);
             p.png("t.png", red);
             p.manifest["textures"] = {{"t", "t.png"}};
             p.manifest["surfaces"] = {{"t", {{"height", "h.png"}}}, {"u", {{"height", "gone.png"}}}};
         },
         selecting({"t"}), "",
         [&](const Pack& pack) {
             // The single image is the one of texture t. The height image is not listed under a
             // name of its own and is reached through its surface.
             EXPECT_EQ(pack.images.size(), 1u);
             EXPECT_EQ(pack.surfaces.size(), 1u);  // u is not selected, its file never opened
             ASSERT_TRUE(pack.surfaces.at("t").height);
             // The first star opens the optional and the second follows the pointer to the
             // picture. The next check uses one star fewer and so compares the pointers.
             EXPECT_EQ(**pack.surfaces.at("t").height, red);
             EXPECT_EQ(*pack.surfaces.at("t").height, pack.images.at("t"));
         }},
        {"a height image past the budget is named by its file",
         [](PackFolder& p) {
             // The texture alone fills the budget of 1,048,576 pixels, so the single pixel of
             // h.png is one too many. Textures are counted before height images. A height image
             // has no identity, so the message gives its file name.
             p.png("t.png", solid(1024, 1024, {1, 0, 0, 255}));
             p.png("h.png", solid(1, 1, {2, 0, 0, 255}));
             p.manifest["textures"] = {{"t", "t.png"}};
             p.manifest["surfaces"] = {{"t", {{"height", "h.png"}}}};
         },
         [] {
             Selection s = selecting({"t"});
             s.budget = 1 << 20;
             return s;
         }(),
         "Texture pack exceeds 1 million unique decoded pixels while loading h.png"},
        {"an identity of 129 characters",
         [&](PackFolder& p) {
             p.png("a.png", red);
             p.manifest["textures"] = {{std::string(129, 'a'), "a.png"}};
         },
         std::nullopt, "Invalid texture identity \"" + std::string(129, 'a') + "\""},
        {"an identity with a space",
         [&](PackFolder& p) {
             p.png("a.png", red);
             p.manifest["textures"] = {{"a b", "a.png"}};
         },
         std::nullopt, "Invalid texture identity \"a b\""},
        {"a PNG that does not decode",
         [](PackFolder& p) {
             p.text("bad.png", "not a png");
             p.manifest["textures"] = {{"t", "bad.png"}};
         },
         std::nullopt, "bad.png: Not a PNG file"},
        {"a path leaving the pack",
         [](PackFolder& p) { p.manifest["textures"] = {{"t", "../x.png"}}; }, std::nullopt,
         "Asset path must stay inside the pack: ../x.png"},
        {"unselected files are never opened",
         [&](PackFolder& p) {
             p.png("t.png", red);
             // Nobody writes to these pipes, so opening one for reading would normally block: a
             // loader that touched them would hang instead of returning. gone.png covers the
             // plainer mistake of opening a file that is absent.
             p.fifo("pipe.png");
             p.fifo("pipe.obj");
             p.manifest["textures"] = {{"t", "t.png"}, {"p", "pipe.png"}, {"q", "gone.png"}};
             p.manifest["models"] = {{"actors/0001/0", "pipe.obj"}};
         },
         selecting({"t"}), "", [](const Pack& pack) { EXPECT_EQ(pack.images.size(), 1u); }},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.label);
        // A folder of its own for each case, named by its index, so files written for one case
        // cannot satisfy another.
        PackFolder pack(dir.path() / std::to_string(i));
        c.arrange(pack);
        // Comes after arrange(), which only edits the manifest in memory.
        pack.write();
        auto r = Pack::load_selected(pack.root(), c.selection);
        if (c.message.empty()) {
            ASSERT_TRUE(r.ok()) << r.error();
            // A case may leave `check` out, and calling an empty std::function throws.
            if (c.check) c.check(*r);
        } else {
            ASSERT_FALSE(r.ok());
            EXPECT_EQ(r.error(), c.message);
        }
    }
}

TEST_F(PackLoad, OnlyTheSelectedFilesAreRead) {
    PackFolder pack(dir.path() / "reads");
    pack.png("t.png", solid(2, 2, {1, 0, 0, 255}));
    pack.png("u.png", solid(2, 2, {2, 0, 0, 255}));
    pack.png("other.png", solid(2, 2, {3, 0, 0, 255}));
    pack.text("m.obj", obj("skin"));
    pack.text("other.obj", obj("skin"));
    // As in the table above, the pipes would stall a loader that opened them. other.png and
    // other.obj are valid files, so a needless read of those would show up only in the log.
    pack.fifo("pipe.png");
    pack.fifo("pipe.obj");
    pack.manifest["textures"] = {
        {"t", "t.png"}, {"u", "u.png"}, {"o", "other.png"}, {"p", "pipe.png"}, {"q", "gone.png"}};
    pack.manifest["models"] = {
        {"actors/0001/0", "m.obj"}, {"actors/0002/0", "other.obj"}, {"actors/0003/0", "pipe.obj"}};
    // The selection names only t. Texture u is wanted because m.obj uses this material.
    pack.manifest["materials"] = {{"skin", {{"texture", "u"}}}};
    pack.write();
    // Created after the pack has been written and directly before the load, so the names compared
    // below belong to this one load.
    ReadLog log;
    auto r = Pack::load_selected(pack.root(), selecting({"t"}, {"actors/0001/0"}));
    ASSERT_TRUE(r.ok()) << r.error();
    // The manifest, the selected model, then the textures in identity
    // order, the model's material texture among them.
    EXPECT_EQ(log.names(), (std::vector<std::string>{"pack.json", "m.obj", "t.png", "u.png"}));
}

TEST_F(PackLoad, EveryMotionRuleIsCheckedAlsoForUnselectedModels) {
    // The JSON reader checks rules too; a manifest built in memory reaches
    // only the loader's own check.
    motion::Rule good;
    good.axis = {0, 1, 0};
    good.end = 8;
    good.limit = 1;
    // Differs from the good rule only in its axis, which has no direction, so the expected failure
    // can come from nothing else.
    motion::Rule flat = good;
    flat.axis = {0, 0, 0};
    // Guards the test itself: if the base rule were invalid, the failure below would prove nothing
    // about the axis.
    ASSERT_TRUE(good.validate().ok());
    Manifest manifest;
    manifest.version = 1;
    // The bad rule is the second one of a model that is not selected. It is found only if the
    // check visits every entry and every rule in it.
    manifest.motion = {{"actors/0001/0", {good}}, {"actors/0002/0", {good, flat}}};
    // decode() takes the manifest as an object, so no pack.json is needed. This manifest names no
    // files either, and the folder is only a root for paths.
    auto r = Pack::decode(manifest, dir.path(), selecting({}, {"actors/0001/0"}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Invalid secondary-motion axis, interval, displacement limit or material list");
    // The same call has to succeed once the bad entry is gone, which pins the failure on it.
    manifest.motion.erase("actors/0002/0");
    r = Pack::decode(manifest, dir.path(), selecting({}, {"actors/0001/0"}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->motion, manifest.motion);  // every entry, not narrowed
}

TEST_F(PackLoad, SkinWeightsOfAllBodiesStopAtOneMillion) {
    PackFolder pack(dir.path() / "weights");
    pack.text("part.obj", obj("skin"));
    // 500,000 is the most one skin file may hold, so the total of one million can be passed only
    // by several skinned parts together. The mesh uses just three of these weights, and the
    // surplus is accepted.
    pack.text("half.json", skin(500'000));
    pack.text("one.json", skin(1));
    const json half = {{"file", "part.obj"}, {"skin", "half.json"}, {"position", {0, 0, 0}}};
    // Both bodies use the same file and each use counts: 2 x 500,000 is exactly one million, which
    // is still allowed.
    pack.manifest["player_models"] = {{"a", body("A", {half})}, {"b", body("B", {half})}};
    pack.manifest["materials"] = {{"skin", json::object()}};
    pack.write();
    auto r = Pack::load(pack.root());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->skins.size(), 2u);

    // Replaces an empty part of body b with a skinned one of a single weight, for 1,000,001 in
    // all.
    pack.manifest["player_models"]["b"]["parts"][1] = {{"file", "part.obj"}, {"skin", "one.json"}, {"position", {0, 0, 0}}};
    pack.write();
    EXPECT_EQ(Pack::load(pack.root()).error(), "Asset pack exceeds one million skin weights");
}

TEST_F(PackLoad, TheDefaultBudgetHoldsFourLargestTextures) {
    PackFolder pack(dir.path() / "big");
    for (int i = 0; i < 4; ++i) {
        // 2048 x 2048 is 4,194,304 pixels, and four of them make 16,777,216. The index goes into
        // the red value so that no two pictures are equal and shared.
        pack.png(std::to_string(i) + ".png", solid(2048, 2048, {uint8_t(i), 0, 0, 255}));
        pack.manifest["textures"][std::to_string(i)] = std::to_string(i) + ".png";
    }
    pack.write();
    auto r = Pack::load(pack.root());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->images.size(), 4u);
    // Pack::load() asks for everything, and the pack records that as no selection at all.
    EXPECT_FALSE(r->selection);

    // One pixel of a colour not used so far brings the total to 16,777,217. Identity "4" sorts
    // after "0" to "3", so it is the one named.
    pack.png("4.png", solid(1, 1, {1, 1, 1, 255}));
    pack.manifest["textures"]["4"] = "4.png";
    pack.write();
    EXPECT_EQ(Pack::load(pack.root()).error(),
              "Texture pack exceeds 16 million unique decoded pixels while loading 4");
}

TEST_F(PackLoad, ARecipeRunsOverItsOriginal) {
    PackFolder pack(dir.path() / "recipe");
    pack.png("layer.png", solid(4, 4, {0, 255, 0, 128}));
    // Recipe s needs a layer that does not exist. It does no harm in the first load because only r
    // is selected.
    pack.manifest["recipes"] = {
        {"r", {{"steps", {{{"op", "opaque"}}, {{"op", "overlay"}, {"image", "layer.png"}}}}}},
        {"s", {{"steps", {{{"op", "overlay"}, {"image", "missing.png"}}}}}}};
    pack.write();
    Selection selection = selecting({"r"});
    // A recipe starts from the original picture, which the caller supplies here under the
    // texture's identity. Without it the load would be refused, as the table's case of a recipe
    // without a selection shows.
    selection.originals["r"] = solid(4, 4, {255, 0, 0, 10});
    auto r = Pack::load_selected(pack.root(), selection);
    ASSERT_TRUE(r.ok()) << r.error();
    using visuals::texture_recipe::Recipe;
    // The expected picture is not written out by hand. The same recipe is read from the manifest
    // and applied directly, and the loader must arrive at the same pixels.
    auto recipe = morvek_assets::codec::read_json<Recipe>(pack.manifest["recipes"]["r"].dump());
    ASSERT_TRUE(recipe.ok()) << recipe.error();
    // The callback fetches a layer when the recipe asks for one, here from the resolved pack
    // folder.
    auto direct = recipe->apply(selection.originals["r"], [&](const std::string& file) {
        return read_image(fs::canonical(pack.root()), file);
    });
    ASSERT_TRUE(direct.ok()) << direct.error();
    EXPECT_EQ(*r->images.at("r"), *direct);

    // From here on only s is wanted. Its original is supplied, so the missing layer is the one
    // thing left to fail, and the message names the texture first and then the file.
    selection.textures = {"s"};
    selection.originals = {{"s", solid(4, 4, {1, 2, 3, 255})}};
    EXPECT_EQ(Pack::load_selected(pack.root(), selection).error(),
              "Texture s: missing.png: No such file or directory");
}

TEST_F(PackLoad, AFolderAndItsArchiveLoadEqual) {
    PackFolder pack(dir.path() / "folder");
    pack.png("a.png", solid(8, 8, {10, 20, 30, 255}));
    pack.text("m.obj", obj("m"));
    pack.manifest["textures"] = {{"a", "a.png"}};
    pack.manifest["models"] = {{"actors/0001/0", "m.obj"}};
    pack.manifest["materials"] = {{"m", {{"texture", "a"}, {"double_sided", true}}}};
    pack.manifest["water"] = {{"a", "surface"}};
    pack.write();
    const fs::path archive = dir.path() / "pack.tar.zst";
    // Has to follow write(), so that the archive contains the finished manifest.
    pack.archive(archive);
    auto folder = Pack::load(pack.root());
    auto unpacked = Pack::load(archive);
    ASSERT_TRUE(folder.ok()) << folder.error();
    ASSERT_TRUE(unpacked.ok()) << unpacked.error();
    EXPECT_EQ(folder->models, unpacked->models);
    EXPECT_EQ(folder->materials, unpacked->materials);
    EXPECT_EQ(folder->water, unpacked->water);
    ASSERT_EQ(folder->images.size(), 1u);
    // Each load decodes its own image, so the two pointers differ and the pictures themselves are
    // compared.
    EXPECT_EQ(*folder->images.at("a"), *unpacked->images.at("a"));
}

TEST_F(PackLoad, TheConfiguredPackIsTheMainGamesOrNone) {
    {
        // An empty value means "no pack" and is not the same as an unset variable, which would
        // start a search. The block ends before the variable is set again below.
        morvek_test::ScopedEnv off({{"MORVEK_ASSET_PACK", std::string()}});
        auto r = Pack::configured(selecting({"a"}));
        ASSERT_TRUE(r.ok()) << r.error();
        // The selection passed in is not recorded, because nothing was loaded for it.
        EXPECT_FALSE(r->selection);  // the empty pack
    }
    PackFolder pack(dir.path() / "configured");
    pack.png("a.png", solid(2, 2, {1, 2, 3, 255}));
    // missing.png would fail a full load. It stays unopened because only "a" is asked for.
    pack.manifest["textures"] = {{"a", "a.png"}, {"b", "missing.png"}};
    pack.write();
    morvek_test::ScopedEnv on({{"MORVEK_ASSET_PACK", pack.root().string()}});
    // The originals double as the selection: the keys of this map become the texture names to
    // load, as the checks below show.
    auto r = Pack::interface_from_env({{"a", solid(2, 2, {0, 0, 0, 255})}});
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->selection);
    EXPECT_EQ(r->selection->textures, std::set<std::string>{"a"});
    EXPECT_FALSE(r->selection->players);
    EXPECT_EQ(r->textures.size(), 1u);
}

}  // namespace
}  // namespace morvek_pc::visuals::pack
