#include "pc/visuals/motion.h"

#include <gtest/gtest.h>

#include <limits>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/json_checks.h"

namespace morvek_pc::visuals::motion {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

// The built-in hair rule of the first hero's head.
Rule hair() {
    return Rule{.kind = Kind::Hair,
                .axis = {0, -1, 0},
                .start = 105,
                .end = 161,
                .anchor = {0, -155, 0},
                .limit = 8,
                .absolute = false,
                .materials = {"6302e7faed3a7db7e92b405083abe4f0", "bafc4375cd591e054b205aa694a2439d"}};
}

constexpr const char* kSix = R"("kind": "hair", "axis": [0, -1, 0], "start": 105, "end": 161, "anchor": [0, -155, 0], "limit": 8)";

TEST(RuleRead, ObjectAndArrayForms) {
    Rule bare = hair();
    bare.materials.clear();
    Rule cloth = bare;
    cloth.kind = Kind::Cloth;
    Rule fractions = bare;
    fractions.kind = Kind::Equipment;
    fractions.axis = {0.6f, 0.8f, 0};
    fractions.start = -0.5f;
    fractions.limit = 0.1f;
    fractions.absolute = true;
    const std::string full = std::string("{") + kSix +
                             R"(, "absolute": false, "materials": ["6302e7faed3a7db7e92b405083abe4f0", )"
                             R"("bafc4375cd591e054b205aa694a2439d"]})";
    const std::string without = std::string("{") + kSix + "}";
    expect_json_reads<Rule>({
        {full.c_str(), hair()},
        {without.c_str(), bare},
        {R"({"limit": 8, "kind": {"cloth": null}, "end": 161, "axis": [0, -1, 0], "start": 105,)"
         R"( "anchor": [0, -155, 0]})",
         cloth},
        {R"(["hair", [0, -1, 0], 105, 161, [0, -155, 0], 8])", bare},
        {R"(["hair", [0, -1, 0], 105, 161, [0, -155, 0], 8, false, ["6302e7faed3a7db7e92b405083abe4f0",)"
         R"( "bafc4375cd591e054b205aa694a2439d"]])",
         hair()},
        {R"(["equipment", [0.6, 0.8, 0], -0.5, 161, [0, -155, 0], 0.1, true])", fractions},
    });
}

TEST(RuleRead, Refusals) {
    const std::string extra = std::string("{") + kSix + R"(, "weight": 1})";
    const std::string twice = std::string("{") + kSix + R"(, "limit": 8})";
    const std::string no_limit = R"({"kind": "hair", "axis": [0, -1, 0], "start": 105, "end": 161, "anchor": [0, -155, 0]})";
    const std::string flat_axis = R"({"kind": "hair", "axis": [0, -1], "start": 105})";
    const std::string capital = R"({"kind": "Hair"})";
    const std::string nine = R"(["hair", [0, -1, 0], 105, 161, [0, -155, 0], 8, false, [], 1])";
    expect_json_refused<Rule>({
        {no_limit.c_str(), "missing field `limit` at line 1 column 86"},
        {R"({"limit": 1})", "missing field `kind` at line 1 column 12"},
        {R"({"kind": "hair", "limit": 1})", "missing field `axis` at line 1 column 28"},
        {extra.c_str(),
         "unknown field `weight`, expected one of `kind`, `axis`, `start`, `end`, `anchor`, `limit`, `absolute`, "
         "`materials` at line 1 column 107"},
        {twice.c_str(), "duplicate field `limit` at line 1 column 106"},
        {flat_axis.c_str(), "invalid length 2, expected an array of length 3 at line 1 column 32"},
        {R"(["hair", [0, -1, 0], 105, 161, [0, -155, 0]])",
         "invalid length 5, expected struct Rule with 8 elements at line 1 column 44"},
        {nine.c_str(), "trailing characters at line 1 column 60"},
        {capital.c_str(), "unknown variant `Hair`, expected one of `hair`, `cloth`, `equipment` at line 1 column 15"},
        {R"({"kind": {"cloth": 1}})", "invalid type: integer `1`, expected unit at line 1 column 20"},
        {R"({"kind": "hair", "axis": [0, "1", 0]})", "invalid type: string \"1\", expected f32 at line 1 column 32"},
        {R"({"materials": [1]})", "invalid type: integer `1`, expected a string at line 1 column 16"},
        {"null", "invalid type: null, expected struct Rule at line 1 column 4"},
    });
}

TEST(RuleRead, NumbersBeyondTheFloatRange) {
    const std::string beyond_float = R"({"kind": "hair", "axis": [0, -1, 0], "start": 1e39, "end": -1e39,)"
                                     R"( "anchor": [0, -155, 0], "limit": 8})";
    const auto read = codec::read_json<Rule>(std::string_view(beyond_float));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->start, std::numeric_limits<float>::infinity());
    EXPECT_EQ(read->end, -std::numeric_limits<float>::infinity());

    const std::string beyond_double = R"({"kind": "hair", "axis": [0, -1, 0], "start": 1e400})";
    EXPECT_EQ(codec::read_json<Rule>(std::string_view(beyond_double)).error(),
              "number out of range at line 1 column 51");
}

TEST(RuleWrite, AllEightKeysWithShortestNumbers) {
    Rule r = hair();
    r.limit = 0.1f;
    r.materials.clear();
    EXPECT_EQ(codec::compact(codec::to_json(r)),
              R"({"kind":"hair","axis":[0.0,-1.0,0.0],"start":105.0,"end":161.0,"anchor":[0.0,-155.0,0.0],)"
              R"("limit":0.1,"absolute":false,"materials":[]})");
}

TEST(RuleRead, BytesAndTextAgree) {
    const std::string text = std::string("{") + kSix + R"(, "materials": ["a"]})";
    const std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    const auto from_bytes = codec::read_json<Rule>(bytes);
    ASSERT_TRUE(from_bytes.ok()) << from_bytes.error();
    EXPECT_EQ(*from_bytes, *codec::read_json<Rule>(std::string_view(text)));
}

TEST(BoundRule, BindsToTheMaterialsItNames) {
    std::vector<models::Material> materials(4);
    materials[0].identity = "a";
    materials[1].identity = "b";
    materials[2].identity = "a";
    Rule rule;
    const auto every = BoundRule::create(rule, materials);
    ASSERT_TRUE(every);
    EXPECT_FALSE(every->materials);
    EXPECT_TRUE(every->affects(0));
    EXPECT_TRUE(every->affects(77));
    rule.materials = {"a", "z"};
    const auto named = BoundRule::create(rule, materials);
    ASSERT_TRUE(named);
    EXPECT_EQ(*named->materials, (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(named->affects(3));
    EXPECT_FALSE(named->affects(2));
    EXPECT_FALSE(named->affects(0));
    rule.materials = {"z"};
    EXPECT_FALSE(BoundRule::create(rule, materials));
}

}  // namespace
}  // namespace morvek_pc::visuals::motion
