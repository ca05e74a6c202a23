#include "pc/visuals/pack/manifest.h"

#include <gtest/gtest.h>

#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_pc::visuals::pack::Manifest;
using morvek_pc::visuals::pack::Material;
using morvek_pc::visuals::pack::write_material;
namespace water = morvek_pc::visuals::water;
namespace lights = morvek_pc::visuals::lights;

TEST(PackManifestWrite, OnlyVersionWritesEveryKeyButRecipesInOrder) {
    Manifest manifest;
    manifest.version = 1;
    EXPECT_EQ(manifest.write(),
              "{\n"
              "  \"version\": 1,\n"
              "  \"textures\": {},\n"
              "  \"surfaces\": {},\n"
              "  \"water\": {},\n"
              "  \"vegetation\": {},\n"
              "  \"motion\": {},\n"
              "  \"models\": {},\n"
              "  \"model_patches\": {},\n"
              "  \"materials\": {},\n"
              "  \"lights\": null,\n"
              "  \"player_models\": {}\n"
              "}");
}

TEST(PackManifestWrite, TableKeysInByteOrderHoweverInserted) {
    Manifest manifest;
    manifest.version = 1;
    for (const char* key : {"b", "a_", "B", "a", "\xc3\xa9"}) manifest.textures[key] = "textures/x.png";
    manifest.water["zz"] = water::Kind::Waterfall;
    manifest.water["0a"] = water::Kind::Surface;
    const std::string text = manifest.write();
    const auto at = [&](const std::string& key) { return text.find("\"" + key + "\": \"textures"); };
    EXPECT_LT(at("B"), at("a"));
    EXPECT_LT(at("a"), at("a_"));
    EXPECT_LT(at("a_"), at("b"));
    EXPECT_LT(at("b"), at("\xc3\xa9"));
    EXPECT_NE(text.find("\"water\": {\n    \"0a\": \"surface\",\n    \"zz\": \"waterfall\"\n  }"), std::string::npos)
        << text;
}

TEST(PackManifestWrite, MaterialsCarryAllThreeKeys) {
    EXPECT_EQ(write_material(Material{}), "{\n  \"texture\": null,\n  \"blend\": 0,\n  \"double_sided\": false\n}");
    Manifest manifest;
    manifest.version = 1;
    manifest.materials["tex_0123_b3_d1"] = Material{.texture = "0123", .blend = 3, .double_sided = true};
    EXPECT_NE(manifest.write().find("  \"materials\": {\n"
                                    "    \"tex_0123_b3_d1\": {\n"
                                    "      \"texture\": \"0123\",\n"
                                    "      \"blend\": 3,\n"
                                    "      \"double_sided\": true\n"
                                    "    }\n"
                                    "  },\n"),
              std::string::npos)
        << manifest.write();
}

// Python's own pretty printer with the keys kept in their order gives the
// same text byte for byte: two-space indentation, no final line feed.
TEST(PackManifestWrite, Python3ReadsItAsWritten) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    Manifest manifest;
    manifest.version = 1;
    manifest.textures["ffee"] = "textures/ffee.png";
    manifest.lights = lights::defaults();
    manifest.materials["flat_b0_d1"] = Material{.texture = {}, .blend = 0, .double_sided = true};
    const std::string text = manifest.write();
    EXPECT_EQ(morvek_test::python_json_dump(text, true), text);
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.find("\n  \"lights\": [\n    {\n"), std::string::npos);
}

}  // namespace
