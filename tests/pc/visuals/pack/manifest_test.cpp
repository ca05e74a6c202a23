/*
 * Checks that a pack manifest turns into JSON text and back without loss, and that its material
 * entries also pass through a compact binary form. The write tests fill a Manifest by hand and
 * compare the exact text: key order, indentation and which empty fields still appear. The read
 * tests start from JSON text, through the local read helper, and check either the resulting tables
 * or the exact refusal message with its line and column. The round trip ties the two sides
 * together, since what was read is written, read again and compared both as a value and as text.
 */
#include "pc/visuals/pack/manifest.h"

#include <gtest/gtest.h>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/body_builder.h"
#include "tests/support/codec_checks.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace {

using morvek_pc::visuals::pack::Manifest;
using morvek_pc::visuals::pack::Material;
using morvek_pc::visuals::pack::write_material;
namespace water = morvek_pc::visuals::water;
namespace lights = morvek_pc::visuals::lights;
namespace codec = morvek_assets::codec;

// Views the characters as bytes without copying them, so the text has to stay alive for the length
// of the call. The size is passed along, so no terminating zero is needed.
morvek_assets::Result<Manifest> read(std::string_view text) {
    return Manifest::read(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

// One entry in every table.
constexpr const char* kEveryTable = R"({
  "version": 1,
  "textures": {"00ff": "textures/00ff.png"},
  "recipes": {"0aa0": {"base": "original", "steps": [{"op": "opaque"}]}},
  "surfaces": {"00ff": {"height": "heights/00ff.png", "strength": 0.25, "world_tile": [512, 256], "uv_tile": true, "snow": true}},
  "water": {"1bb1": "waterfall"},
  "vegetation": {"2cc2": "bamboo"},
  "motion": {"actors/0094/0": [{"kind": "hair", "axis": [0, -1, 0], "start": 105, "end": 161, "anchor": [0, -155, 0], "limit": 8}]},
  "models": {"actors/0094/0": "models/hair.obj"},
  "model_patches": {"actors/0094/1": [{"texture": "00ff", "translation": [1, 2, 3]}]},
  "materials": {"hair": {"texture": "00ff", "blend": 1, "double_sided": true}},
  "lights": [{"texture": "00ffee00112233445566778899aabbcc"}],
  "player_models": {"runner": {"name": "Runner", "parts": [
    {"file": "p/0.obj", "position": [0, 0, 0]}, {"parent": 0, "position": [1, 2, 3]}, {"position": [0, 0, 0]},
    {"position": [0, 0, 0]}, {"position": [0, 0, 0]}, {"position": [0, 0, 0]}, {"position": [0, 0, 0]},
    {"position": [0, 0, 0]}, {"position": [0, 0, 0]}, {"position": [0, 0, 0]}, {"position": [0, 0, 0]},
    {"position": [0, 0, 0]}, {"position": [0, 0, 0]}, {"position": [0, 0, 0]}, {"position": [0, 0, 0]}]}}
})";

// Pins the fixed order of the top-level keys. Empty tables still appear as {}, and unset lights
// appear as null; an empty recipes table is the one key left out. The text ends at the closing
// brace with no line feed.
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

// Keys are ordered by their raw bytes and not by alphabet or insertion: B is 0x42, a is 0x61, b is
// 0x62 and é starts with 0xC3. A shorter key comes before a longer one that begins with it, so a
// precedes a_.
TEST(PackManifestWrite, TableKeysInByteOrderHoweverInserted) {
    Manifest manifest;
    manifest.version = 1;
    // The last key is é spelled as its two UTF-8 bytes. It sorts after the ASCII letters only if
    // bytes compare as unsigned values; as signed chars, 0xC3 would be negative and come first.
    for (const char* key : {"b", "a_", "B", "a", "\xc3\xa9"}) manifest.textures[key] = "textures/x.png";
    manifest.water["zz"] = water::Kind::Waterfall;
    manifest.water["0a"] = water::Kind::Surface;
    const std::string text = manifest.write();
    // Looks for the key together with the start of its value, so a match can only be an entry of
    // the textures table, whose values here all begin with that word.
    const auto at = [&](const std::string& key) { return text.find("\"" + key + "\": \"textures"); };
    EXPECT_LT(at("B"), at("a"));
    EXPECT_LT(at("a"), at("a_"));
    EXPECT_LT(at("a_"), at("b"));
    EXPECT_LT(at("b"), at("\xc3\xa9"));
    // Inserted as zz and then 0a, the entries come out the other way round. The enum values are
    // written as lower-case words.
    EXPECT_NE(text.find("\"water\": {\n    \"0a\": \"surface\",\n    \"zz\": \"waterfall\"\n  }"), std::string::npos)
        << text;
}

// A material writes its three keys even when they hold defaults, with a missing texture as null.
// write_material gives the object on its own, indented from column zero; inside the manifest the
// same object sits two levels deeper, so its keys move from two spaces to six.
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
    // The comparison needs an outside program, so a machine without it skips the test and does not
    // fail it.
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    Manifest manifest;
    manifest.version = 1;
    manifest.textures["ffee"] = "textures/ffee.png";
    manifest.lights = lights::defaults();
    // The unset texture puts a null inside a nested object, so Python's printer is compared on
    // that form too.
    manifest.materials["flat_b0_d1"] = Material{.texture = {}, .blend = 0, .double_sided = true};
    const std::string text = manifest.write();
    EXPECT_EQ(morvek_test::python_json_dump(text, true), text);
    EXPECT_NE(text.back(), '\n');
    // Lights that are set are written as a list of objects, in contrast to the null of an unset
    // field.
    EXPECT_NE(text.find("\n  \"lights\": [\n    {\n"), std::string::npos);
}

// The version is the one required field: without it even {} is refused, while any other key may be
// missing and leaves its table empty or its optional unset. Unknown keys, repeated fields and
// numbers that do not fit their type are errors.
TEST(PackManifestRead, VersionAloneIsCompleteAndKeysAreChecked) {
    const auto only = read(R"({"version": 1})");
    ASSERT_TRUE(only.ok()) << only.error();
    Manifest empty;
    empty.version = 1;
    EXPECT_EQ(*only, empty);
    EXPECT_FALSE(only->lights.has_value());

    // Positions count from 1, and for a bad key or number they name the last character of it. In
    // the extras case the key and its quotes fill columns 16 to 23, so the message says 23.
    // Trailing text is reported at its first character: the brace closes at column 14, a space
    // follows, and x is column 16.
    const struct {
        const char* text;
        const char* message;
    } refusals[] = {
        {"{}", "missing field `version` at line 1 column 2"},
        {R"({"version": 1, "extras": {}})",
         "unknown field `extras`, expected one of `version`, `textures`, `recipes`, `surfaces`, `water`, "
         "`vegetation`, `motion`, `models`, `model_patches`, `materials`, `lights`, `player_models` at line 1 "
         "column 23"},
        {R"({"version": 1, "version": 1})", "duplicate field `version` at line 1 column 24"},
        {"7", "invalid type: integer `7`, expected struct Manifest at line 1 column 1"},
        {R"({"version": 1} x)", "trailing characters at line 1 column 16"},
        {R"({"version": -1})", "invalid value: integer `-1`, expected u32 at line 1 column 14"},
        {R"({"version": 1, "surfaces": {"a": {"heigth": null}}})",
         "unknown field `heigth`, expected one of `height`, `strength`, `world_tile`, `uv_tile`, `snow` at line 1 "
         "column 42"},
        {R"({"version": 1, "materials": {"m": {"blend": 256}}})",
         "invalid value: integer `256`, expected u8 at line 1 column 47"},
        // Beyond the float range, which no manifest written reads back as.
        {"{\"version\": 1,\n \"surfaces\": {\"t\": {\"strength\": 1e39}}}",
         "number out of range at line 2 column 36"},
        {R"({"version": 1, "surfaces": {"t": {"world_tile": [1, -3.5e38]}}})",
         "number out of range at line 1 column 59"},
    };
    // The whole message is compared, so a change to the wording, to the order of the expected
    // fields or to the position counting shows up here.
    for (const auto& r : refusals) EXPECT_EQ(read(r.text).error(), r.message) << r.text;
}

// Repeats are treated differently by level: a second version field is refused, but a repeated key
// inside a table replaces the earlier value. Here b is given as 1 and then 5, so five pairs leave
// four entries and b holds 5.
TEST(PackManifestRead, TablesKeepTheLastOfARepeatedKeyInByteOrder) {
    const auto m = read(R"({"version": 1, "textures": {"b": "1", "B": "2", "\u00e9": "3", "a": "4", "b": "5"}})");
    ASSERT_TRUE(m.ok()) << m.error();
    std::vector<std::pair<std::string, std::string>> got(m->textures.begin(), m->textures.end());
    EXPECT_EQ(got, (std::vector<std::pair<std::string, std::string>>{
                       {"B", "2"}, {"a", "4"}, {"b", "5"}, {"\xc3\xa9", "3"}}));

    // Null and an empty list mean different things for lights: null leaves the optional unset,
    // while [] sets it to a list with no entries. Writing [] back as [] keeps that difference
    // through a round trip.
    const auto none = read(R"({"version": 1, "lights": null})");
    const auto listed = read(R"({"version": 1, "lights": []})");
    ASSERT_TRUE(none.ok() && listed.ok());
    EXPECT_FALSE(none->lights.has_value());
    ASSERT_TRUE(listed->lights.has_value());
    EXPECT_TRUE(listed->lights->empty());
    EXPECT_NE(listed->write().find("\"lights\": [],"), std::string::npos);
}

// Uses the text with an entry in every table, checks a few entries field by field, then relies on
// equality for the rest of the round trip.
TEST(PackManifestRead, EveryTableReadsWritesAndReadsBackEqual) {
    const auto first = read(kEveryTable);
    ASSERT_TRUE(first.ok()) << first.error();
    // The expected numbers 0.25, 512 and 256 are exact in a float, so comparing with == is sound
    // here.
    EXPECT_EQ(first->surfaces.at("00ff"),
              (morvek_pc::visuals::relief::Rule{.height = "heights/00ff.png", .strength = 0.25f,
                                                .world_tile = std::pair{512.0f, 256.0f}, .uv_tile = true,
                                                .snow = true}));
    // Builds the expected body from the shared helper and overrides what the JSON names. Every
    // part's position is set, since the JSON gives one for each of its 15 parts; part 1 also hangs
    // from part 0, and part 0 alone has a model file.
    auto runner = morvek_test::body("Runner");
    runner.parts[0].file = "p/0.obj";
    runner.parts[1].parent = 0;
    runner.parts[1].position = {1, 2, 3};
    for (size_t i = 2; i < 15; ++i) runner.parts[i].position = {0, 0, 0};
    runner.parts[0].position = {0, 0, 0};
    EXPECT_EQ(first->player_models.at("runner"), runner);
    EXPECT_EQ(first->materials.at("hair"), (Material{.texture = "00ff", .blend = 1, .double_sided = true}));
    ASSERT_EQ(first->recipes.size(), 1u);
    ASSERT_EQ(first->motion.at("actors/0094/0").size(), 1u);

    // Equality of the two manifests shows that no value was lost, and equality of the two texts
    // shows that writing is stable: a manifest that is read and written again does not change.
    const std::string text = first->write();
    const auto second = read(text);
    ASSERT_TRUE(second.ok()) << second.error() << "\n" << text;
    EXPECT_EQ(*second, *first);
    EXPECT_EQ(second->write(), text);
    // A part without skin weights writes no skin key.
    EXPECT_EQ(text.find("\"skin\""), std::string::npos);
    // Part 1 has a parent but no file. The missing file is still written as null, unlike the skin
    // key, which is left out.
    EXPECT_NE(text.find("\"file\": null,\n          \"parent\": 0,"), std::string::npos) << text;
    // Only this last comparison depends on Python, so it is guarded on its own and the rest of the
    // test runs everywhere.
    if (morvek_test::have_tool("python3")) {
        EXPECT_EQ(morvek_test::python_json_dump(text, true), text);
    }
}

// Leaving out an empty recipes table loses nothing, because a missing table reads as an empty one
// and the two manifests compare equal.
TEST(PackManifestRead, AnEmptyRecipeTableIsLeftOutAndReadsBackTheSame) {
    Manifest manifest;
    manifest.version = 1;
    // A default surface rule shows what each key falls back to: strength 1.0, uv_tile false, and
    // null for height, world_tile and snow. The strength keeps its decimal point, so a whole float
    // is not written as an integer.
    manifest.surfaces["00ff"] = {};
    const std::string text = manifest.write();
    EXPECT_EQ(text.find("recipes"), std::string::npos);
    EXPECT_NE(text.find("  \"surfaces\": {\n    \"00ff\": {\n      \"height\": null,\n      \"strength\": 1.0,\n"
                        "      \"world_tile\": null,\n      \"uv_tile\": false,\n      \"snow\": null\n    }\n  },"),
              std::string::npos)
        << text;
    const auto back = read(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, manifest);
}

// Covers a material outside a manifest. Its JSON keys may each be missing, but an unknown or
// repeated one is refused. The binary form has no keys, so its meaning rests on field order alone.
TEST(PackMaterial, DefaultsRefusalsAndTheBinaryForm) {
    morvek_test::expect_json_reads<Material>({
        {"{}", Material{}},
        {R"({"texture": null, "blend": 2, "double_sided": true})", Material{.texture = {}, .blend = 2, .double_sided = true}},
        {R"({"texture": "00ff"})", Material{.texture = "00ff"}},
    });
    morvek_test::expect_json_refused<Material>({
        {R"({"blnd": 1})", "unknown field `blnd`, expected one of `texture`, `blend`, `double_sided` at line 1 column 7"},
        {R"({"blend": 1, "blend": 2})", "duplicate field `blend` at line 1 column 20"},
    });
    const Material semi{.texture = {}, .blend = 2, .double_sided = true};
    // The bytes are 0 for no texture, 2 for the blend and 1 for true.
    EXPECT_EQ(codec::encode(semi), (std::vector<uint8_t>{0, 2, 1}));
    const Material named{.texture = "ab", .blend = 4, .double_sided = false};
    const auto bytes = codec::encode(named);
    // The leading 1 says a texture follows, 2 is its length, then come its letters, the blend 4
    // and 0 for false.
    EXPECT_EQ(bytes, (std::vector<uint8_t>{1, 2, 'a', 'b', 4, 0}));
    EXPECT_EQ(codec::decode<Material>(bytes).value(), named);
    // Byte 0 is the option tag and byte 2 the bool in this three-byte encoding. Both accept only 0
    // or 1, so a 2 in either place is refused and not taken as true.
    morvek_test::expect_refused<Material>(codec::encode(semi), {{"texture tag", 0, 2, "Invalid option byte 2"},
                                                                {"double_sided", 2, 2, "Invalid bool byte 2"}});
    // Uses the encoding with a texture name, so that cuts fall inside the text as well as between
    // fields.
    morvek_test::expect_truncations_end_early<Material>(bytes);
}

}  // namespace
