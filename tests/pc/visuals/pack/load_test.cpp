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

std::string id_of(const pixels::Image& image) {
    return catalog::image_id({uint16_t(image.width), uint16_t(image.height)}, image.pixels);
}

// A triangle with the given material.
std::string obj(const std::string& material) {
    return "v 0 0 0\nv 1 0 0\nv 0 1 0\nusemtl " + material + "\nf 1 2 3\n";
}

Selection selecting(std::set<std::string> textures, std::set<std::string> models = {}) {
    Selection selection;
    selection.textures = std::move(textures);
    selection.models = std::move(models);
    return selection;
}

class PackLoad : public testing::Test {
protected:
    morvek_test::TempDir dir;
    morvek_test::ScopedEnv env{{{"MORVEK_ASSET_CACHE", (dir.path() / "cache").string()}}};
};

TEST_F(PackLoad, LoadsWhatTheSelectionNamesWithEveryCheck) {
    const pixels::Image red = solid(4, 4, {255, 0, 0, 255});
    const pixels::Image blue = solid(4, 4, {0, 0, 255, 255});
    const json five_rules = json::array({json{{"kind", "hair"}, {"axis", {0, 1, 0}}, {"start", 0}, {"end", 8},
                                              {"anchor", {0, 0, 0}}, {"limit", 1}}});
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
             p.manifest["textures"] = {{"t", "t.png"}};
             p.manifest["recipes"] = {{"t", {{"steps", {{{"op", "opaque"}}}}}}};
         },
         selecting({"other"}), "Texture t declares both a PNG and a recipe"},
        {"an invalid recipe",
         [](PackFolder& p) { p.manifest["recipes"] = {{"t", {{"steps", json::array()}}}}; },
         selecting({"other"}), "Texture t: A texture recipe needs 1–16 operations"},
        {"a PNG equal to the disc original",
         [&](PackFolder& p) {
             p.png("same.png", red);
             p.png("new.png", blue);
             p.manifest["textures"] = {{id_of(red), "same.png"}, {"changed", "new.png"}};
         },
         std::nullopt, "",
         [&](const Pack& pack) {
             EXPECT_EQ(pack.images.size(), 2u);
             EXPECT_FALSE(pack.textures.contains(id_of(red)));
             ASSERT_TRUE(pack.textures.contains("changed"));
             EXPECT_EQ(*pack.textures.at("changed"), blue);
             EXPECT_EQ(pack.textures.at("changed"), pack.images.at("changed"));
         }},
        {"identical pictures share one image and count once",
         [&](PackFolder& p) {
             p.png("a.png", solid(1024, 1024, {1, 2, 3, 255}));
             p.png("b.png", solid(1024, 1024, {1, 2, 3, 255}));
             p.manifest["textures"] = {{"a", "a.png"}, {"b", "b.png"}};
         },
         [] {
             Selection s = selecting({"a", "b"});
             s.budget = 1 << 20;
             return s;
         }(),
         "",
         [](const Pack& pack) { EXPECT_EQ(pack.images.at("a"), pack.images.at("b")); }},
        {"a budget filled exactly",
         [](PackFolder& p) {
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
             for (const char* name : {"b", "c", "d", "e"})
                 p.png(std::string(name) + ".png", solid(512, 512, {uint8_t(name[0]), 0, 0, 255}));
             p.png("a.png", solid(1, 1, {9, 9, 9, 255}));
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
             p.text("m.obj", obj("skin"));
             p.png("t.png", blue);
             p.png("u.png", red);
             p.manifest["models"] = {{"actors/0001/0", "m.obj"}, {"actors/0002/0", "missing.obj"}};
             p.manifest["materials"] = {{"skin", {{"texture", "t"}, {"blend", 1}}}, {"unused", {{"blend", 9}}}};
             p.manifest["textures"] = {{"t", "t.png"}, {"u", "u.png"}, {"v", "missing.png"}};
         },
         selecting({"u"}, {"actors/0001/0"}), "",
         [&](const Pack& pack) {
             EXPECT_EQ(pack.models.size(), 1u);
             EXPECT_EQ(pack.models.at("actors/0001/0").size(), 1u);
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
             p.text("m.obj", obj("stone\"old"));
             p.manifest["models"] = {{"actors/0001/0", "m.obj"}};
         },
         std::nullopt, "m.obj: unknown material \"stone\\\"old\"; declare it in pack.json"},
        {"an OBJ that is not UTF-8",
         [](PackFolder& p) {
             p.text("m.obj", "v 0 0 0\n# \xff\n");
             p.manifest["models"] = {{"actors/0001/0", "m.obj"}};
         },
         std::nullopt, "m.obj: invalid utf-8 sequence of 1 bytes from index 10"},
        {"a recipe without a selection",
         [](PackFolder& p) { p.manifest["recipes"] = {{"r", {{"steps", {{{"op", "opaque"}}}}}}}; }, std::nullopt,
         "Texture recipe r needs its original disc texture"},
        {"five motion rules for an unselected model",
         [&](PackFolder& p) {
             json rules = json::array();
             for (int i = 0; i < 5; ++i) rules.push_back(five_rules[0]);
             p.manifest["motion"] = {{"actors/0009/0", rules}};
         },
         selecting({}, {"actors/0001/0"}), "A model part supports at most four secondary-motion rules"},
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
        PackFolder pack(dir.path() / std::to_string(i));
        c.arrange(pack);
        pack.write();
        auto r = Pack::load_selected(pack.root(), c.selection);
        if (c.message.empty()) {
            ASSERT_TRUE(r.ok()) << r.error();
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
    pack.fifo("pipe.png");
    pack.fifo("pipe.obj");
    pack.manifest["textures"] = {
        {"t", "t.png"}, {"u", "u.png"}, {"o", "other.png"}, {"p", "pipe.png"}, {"q", "gone.png"}};
    pack.manifest["models"] = {
        {"actors/0001/0", "m.obj"}, {"actors/0002/0", "other.obj"}, {"actors/0003/0", "pipe.obj"}};
    pack.manifest["materials"] = {{"skin", {{"texture", "u"}}}};
    pack.write();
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
    motion::Rule flat = good;
    flat.axis = {0, 0, 0};
    ASSERT_TRUE(good.validate().ok());
    Manifest manifest;
    manifest.version = 1;
    manifest.motion = {{"actors/0001/0", {good}}, {"actors/0002/0", {good, flat}}};
    auto r = Pack::decode(manifest, dir.path(), selecting({}, {"actors/0001/0"}));
    ASSERT_FALSE(r.ok());
    EXPECT_EQ(r.error(), "Invalid secondary-motion axis, interval, displacement limit or material list");
    manifest.motion.erase("actors/0002/0");
    r = Pack::decode(manifest, dir.path(), selecting({}, {"actors/0001/0"}));
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->motion, manifest.motion);  // every entry, not narrowed
}

TEST_F(PackLoad, TheDefaultBudgetHoldsFourLargestTextures) {
    PackFolder pack(dir.path() / "big");
    for (int i = 0; i < 4; ++i) {
        pack.png(std::to_string(i) + ".png", solid(2048, 2048, {uint8_t(i), 0, 0, 255}));
        pack.manifest["textures"][std::to_string(i)] = std::to_string(i) + ".png";
    }
    pack.write();
    auto r = Pack::load(pack.root());
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(r->images.size(), 4u);
    EXPECT_FALSE(r->selection);

    pack.png("4.png", solid(1, 1, {1, 1, 1, 255}));
    pack.manifest["textures"]["4"] = "4.png";
    pack.write();
    EXPECT_EQ(Pack::load(pack.root()).error(),
              "Texture pack exceeds 16 million unique decoded pixels while loading 4");
}

TEST_F(PackLoad, ARecipeRunsOverItsOriginal) {
    PackFolder pack(dir.path() / "recipe");
    pack.png("layer.png", solid(4, 4, {0, 255, 0, 128}));
    pack.manifest["recipes"] = {
        {"r", {{"steps", {{{"op", "opaque"}}, {{"op", "overlay"}, {"image", "layer.png"}}}}}},
        {"s", {{"steps", {{{"op", "overlay"}, {"image", "missing.png"}}}}}}};
    pack.write();
    Selection selection = selecting({"r"});
    selection.originals["r"] = solid(4, 4, {255, 0, 0, 10});
    auto r = Pack::load_selected(pack.root(), selection);
    ASSERT_TRUE(r.ok()) << r.error();
    using visuals::texture_recipe::Recipe;
    auto recipe = morvek_assets::codec::read_json<Recipe>(pack.manifest["recipes"]["r"].dump());
    ASSERT_TRUE(recipe.ok()) << recipe.error();
    auto direct = recipe->apply(selection.originals["r"], [&](const std::string& file) {
        return read_image(fs::canonical(pack.root()), file);
    });
    ASSERT_TRUE(direct.ok()) << direct.error();
    EXPECT_EQ(*r->images.at("r"), *direct);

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
    pack.archive(archive);
    auto folder = Pack::load(pack.root());
    auto unpacked = Pack::load(archive);
    ASSERT_TRUE(folder.ok()) << folder.error();
    ASSERT_TRUE(unpacked.ok()) << unpacked.error();
    EXPECT_EQ(folder->models, unpacked->models);
    EXPECT_EQ(folder->materials, unpacked->materials);
    EXPECT_EQ(folder->water, unpacked->water);
    ASSERT_EQ(folder->images.size(), 1u);
    EXPECT_EQ(*folder->images.at("a"), *unpacked->images.at("a"));
}

TEST_F(PackLoad, TheConfiguredPackIsTheMainGamesOrNone) {
    {
        morvek_test::ScopedEnv off({{"MORVEK_ASSET_PACK", std::string()}});
        auto r = Pack::configured(selecting({"a"}));
        ASSERT_TRUE(r.ok()) << r.error();
        EXPECT_FALSE(r->selection);  // the empty pack
    }
    PackFolder pack(dir.path() / "configured");
    pack.png("a.png", solid(2, 2, {1, 2, 3, 255}));
    pack.manifest["textures"] = {{"a", "a.png"}, {"b", "missing.png"}};
    pack.write();
    morvek_test::ScopedEnv on({{"MORVEK_ASSET_PACK", pack.root().string()}});
    auto r = Pack::interface_from_env({{"a", solid(2, 2, {0, 0, 0, 255})}});
    ASSERT_TRUE(r.ok()) << r.error();
    ASSERT_TRUE(r->selection);
    EXPECT_EQ(r->selection->textures, std::set<std::string>{"a"});
    EXPECT_FALSE(r->selection->players);
    EXPECT_EQ(r->textures.size(), 1u);
}

}  // namespace
}  // namespace morvek_pc::visuals::pack
