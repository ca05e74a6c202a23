/*
 * Tests the rules that say which stretch of a model swings, around which anchor and how far. A
 * rule can come from JSON, from bytes or from the built-in table, and both readers validate it, so
 * a bad one is refused before use. Binding then turns the material names in a rule into numbers
 * for one model. The later tests check the built-in table entry by entry, its text against
 * Python's own JSON printer, and how a pack's entries are laid over it.
 */
#include "pc/visuals/motion.h"

#include <gtest/gtest.h>

#include <limits>
#include <map>
#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/codec.h"
#include "pc/visuals/pack/pack.h"
#include "tests/support/codec_checks.h"
#include "tests/support/json_checks.h"
#include "tests/support/process.h"

namespace morvek_pc::visuals::motion {
namespace {

namespace codec = morvek_assets::codec;
using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

// The built-in hair rule of the first hero's head.
Rule hair() {
    // The region runs from 105 to 161, which is 56 units, so the limit of 8 is well below the
    // quarter, 14, that validation allows. The built-in table holds this same rule under
    // actors/0000/2.
    return Rule{.kind = Kind::Hair,
                .axis = {0, -1, 0},
                .start = 105,
                .end = 161,
                .anchor = {0, -155, 0},
                .limit = 8,
                .absolute = false,
                .materials = {"6302e7faed3a7db7e92b405083abe4f0", "bafc4375cd591e054b205aa694a2439d"}};
}

// Has no braces, so that a test can append more keys. It is 96 characters long, and the error
// columns expected below depend on that: even one space more or less here would break them.
constexpr const char* kSix = R"("kind": "hair", "axis": [0, -1, 0], "start": 105, "end": 161, "anchor": [0, -155, 0], "limit": 8)";

TEST(RuleRead, ObjectAndArrayForms) {
    // The absolute flag and the materials may be left out, of the object as well as from the end
    // of the array, and then read as false and an empty list.
    Rule bare = hair();
    bare.materials.clear();
    Rule cloth = bare;
    cloth.kind = Kind::Cloth;
    Rule fractions = bare;
    fractions.kind = Kind::Equipment;
    // The squares 0.36 and 0.64 add up to 1, which gives the axis the unit length that validation
    // asks for.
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
    // Error columns count from 1 and name the last character read. The opening brace and kSix fill
    // 97 columns, and ten more characters reach the closing quote of the unknown key, at 107.
    const std::string extra = std::string("{") + kSix + R"(, "weight": 1})";
    const std::string twice = std::string("{") + kSix + R"(, "limit": 8})";
    // A missing field only comes to light at the closing brace, which is column 86 here. When
    // several are missing, the first in the order of the struct is named.
    const std::string no_limit = R"({"kind": "hair", "axis": [0, -1, 0], "start": 105, "end": 161, "anchor": [0, -155, 0]})";
    // Reading stops at the first fault: the short axis is reported at its closing bracket, and the
    // missing end, anchor and limit never come up.
    const std::string flat_axis = R"({"kind": "hair", "axis": [0, -1], "start": 105})";
    const std::string capital = R"({"kind": "Hair"})";
    // A ninth element is refused where it stands, at column 60, before the closing bracket is
    // seen.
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
    // Refused where they stand, as numbers beyond the double range are.
    const std::string beyond_float = R"({"kind": "hair", "axis": [0, -1, 0], "start": 1e39, "end": -1e39,)"
                                     R"( "anchor": [0, -155, 0], "limit": 8})";
    // 1e39 fits a double but not a float, whose largest value is about 3.4e38. The error comes at
    // the last digit of start, so the equally large end is never reached.
    EXPECT_EQ(codec::read_json<Rule>(std::string_view(beyond_float)).error(),
              "number out of range at line 1 column 50");

    // Too large even for a double. The message is the same, one column further on because the
    // number is one digit longer.
    const std::string beyond_double = R"({"kind": "hair", "axis": [0, -1, 0], "start": 1e400})";
    EXPECT_EQ(codec::read_json<Rule>(std::string_view(beyond_double)).error(),
              "number out of range at line 1 column 51");
}

// The writer leaves nothing out, not even defaults. Whole numbers keep their .0, and 0.1f comes
// out as 0.1, the shortest text that reads back as the same float, instead of its longer exact
// value.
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
    // A view over the string's own storage, so the text must stay alive and unchanged while the
    // bytes are read.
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
    // A rule that names no materials binds to all of them: its list stays unset, and affects
    // accepts 0 and 77 although the model has only four materials.
    const auto every = BoundRule::create(rule, materials);
    ASSERT_TRUE(every);
    EXPECT_FALSE(every->materials);
    EXPECT_TRUE(every->affects(0));
    EXPECT_TRUE(every->affects(77));
    rule.materials = {"a", "z"};
    const auto named = BoundRule::create(rule, materials);
    ASSERT_TRUE(named);
    // Each number is the material's position plus one: "a" sits at positions 0 and 2, which gives
    // 1 and 3. The unknown "z" is skipped, because another name did match.
    EXPECT_EQ(*named->materials, (std::vector<uint32_t>{1, 3}));
    EXPECT_TRUE(named->affects(3));
    EXPECT_FALSE(named->affects(2));
    EXPECT_FALSE(named->affects(0));
    // A rule that names materials but finds none of them gives no binding at all, so it can't be
    // mistaken for one with an unset list, which affects everything.
    rule.materials = {"z"};
    EXPECT_FALSE(BoundRule::create(rule, materials));
}

constexpr const char* kInvalid = "Invalid secondary-motion axis, interval, displacement limit or material list";

TEST(RuleValidate, TheSixChecks) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Sits exactly on two bounds: the region is 1 long and the limit is a quarter of it. A small
    // step past either one, such as an end of 0.999, is refused.
    const Rule base{.kind = Kind::Cloth, .axis = {0, 0, 1}, .start = 0, .end = 1, .anchor = {0, 0, 0}, .limit = 0.25f,
                    .materials = {}};
    struct Case {
        const char* what;
        void (*change)(Rule&);
        bool valid;
    };
    // The axis may be slightly off unit length: 0.99 and 1.01 pass, 0.98 and 1.02 don't. The limit
    // cases that set end to 1000 raise the quarter of the region to 250, so that 100 and 101 test
    // the fixed upper bound alone.
    const Case cases[] = {
        {"start 0, end 1, limit 0.25", [](Rule&) {}, true},
        {"limit 0.26", [](Rule& r) { r.limit = 0.26f; }, false},
        {"end - start 0.999", [](Rule& r) { r.end = 0.999f; }, false},
        {"axis of length 1.01", [](Rule& r) { r.axis = {0, 0, 1.01f}; }, true},
        {"axis of length 0.99", [](Rule& r) { r.axis = {0, 0.99f, 0}; }, true},
        {"axis of length 1.02", [](Rule& r) { r.axis = {0, 0, 1.02f}; }, false},
        {"axis of length 0.98", [](Rule& r) { r.axis = {0.98f, 0, 0}; }, false},
        {"64 materials", [](Rule& r) { r.materials.assign(64, "x"); }, true},
        {"65 materials", [](Rule& r) { r.materials.assign(65, "x"); }, false},
        {"limit 0", [](Rule& r) { r.limit = 0; }, false},
        {"limit -1", [](Rule& r) { r.limit = -1; r.end = 1000; }, false},
        {"limit 100", [](Rule& r) { r.limit = 100; r.end = 1000; }, true},
        {"limit 101", [](Rule& r) { r.limit = 101; r.end = 1000; }, false},
        {"end before start", [](Rule& r) { r.start = 10; }, false},
        {"numbers at 100000", [](Rule& r) { r.start = -100000; r.end = 100000; r.anchor = {100000, -100000, 0}; }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rule r = base;
        c.change(r);
        const auto status = r.validate();
        if (c.valid) {
            EXPECT_TRUE(status.ok()) << status.error();
        } else {
            EXPECT_EQ(status.error(), kInvalid);
        }
    }
    // NaN, infinity and 100001 in each of the nine numbers.
    for (const float bad : {nan, inf, -inf, 100001.0f, -100001.0f})
        for (size_t i = 0; i < 9; ++i) {
            SCOPED_TRACE(testing::Message() << "number " << i << " = " << bad);
            Rule r{.kind = Kind::Hair, .axis = {1, 0, 0}, .start = 0, .end = 100, .anchor = {}, .limit = 20,
                   .materials = {}};
            // These point into the rule made for this pass, so the array has to be built anew each
            // time along with it.
            float* numbers[9] = {&r.axis[0], &r.axis[1], &r.axis[2], &r.anchor[0], &r.anchor[1],
                                 &r.anchor[2], &r.start, &r.end, &r.limit};
            // Shows that the rule was valid before the change, so the one bad number must be what
            // gets it refused.
            ASSERT_TRUE(r.validate().ok());
            *numbers[i] = bad;
            EXPECT_EQ(r.validate().error(), kInvalid);
        }
}

TEST(RuleValidate, EveryReadChecksIt) {
    const std::string zero_limit = R"({"kind": "hair", "axis": [0, -1, 0], "start": 105, "end": 161,)"
                                   R"( "anchor": [0, -155, 0], "limit": 0})";
    // Validation runs once the whole object has been read, so the error names the closing brace,
    // column 98, and not the place of the limit itself.
    EXPECT_EQ(codec::read_json<Rule>(std::string_view(zero_limit)).error(),
              std::string(kInvalid) + " at line 1 column 98");
    Rule bad = hair();
    bad.limit = 15;  // more than a quarter of the 56-unit region
    // encode doesn't validate, which lets the test make bytes for a bad rule. decode refuses them
    // with the bare message, without a line or column.
    EXPECT_EQ(codec::decode<Rule>(codec::encode(bad)).error(), kInvalid);
    // Inside a pack's motion map too.
    const std::map<std::string, std::vector<Rule>> table{{"actors/0000/2", {hair(), bad}}};
    // One bad rule refuses the whole table, even when it stands behind a valid one in the same
    // list. The plain map of vectors encodes to the layout that Rules reads.
    EXPECT_EQ(codec::decode<Rules>(codec::encode(table)).error(), kInvalid);
}

TEST(RuleBinary, KindAxisNumbersAbsoluteAndMaterials) {
    Rule r{.kind = Kind::Cloth, .axis = {0, 1, 0}, .start = 0, .end = 152, .anchor = {0, 130, 70}, .limit = 20,
           .absolute = true, .materials = {"ab"}};
    // The layout has no field names and no padding. Floats are stored least significant byte
    // first: 152 is 0x43180000, so its bytes start with two zeros.
    const std::vector<uint8_t> bytes{
        0x01,                                                  // cloth
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80, 0x3F, 0x00, 0x00, 0x00, 0x00,  // axis
        0x00, 0x00, 0x00, 0x00,                                // start
        0x00, 0x00, 0x18, 0x43,                                // end 152
        0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x02, 0x43, 0x00, 0x00, 0x8C, 0x42,  // anchor
        0x00, 0x00, 0xA0, 0x41,                                // limit 20
        0x01,                                                  // absolute
        0x01, 0x02, 'a', 'b',                                  // materials
    };
    EXPECT_EQ(codec::encode(r), bytes);
    const auto back = codec::decode<Rule>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, r);
    EXPECT_EQ(*codec::decode<Rule>(codec::encode(hair())), hair());
    // One byte of kind and nine floats of four bytes put the absolute flag at offset 37. Kinds run
    // from 0 to 2, which makes 3 the first unknown one.
    morvek_test::expect_refused<Rule>(bytes, {{"kind 3", 0, 3, "Unknown variant index 3"},
                                              {"absolute 2", 37, 2, "Invalid bool byte 2"}});
    morvek_test::expect_truncations_end_early<Rule>(bytes);
}

// One expected entry: the key, then the values in the order in which Rule takes them.
struct Row {
    const char* key;
    Kind kind;
    std::array<float, 3> axis;
    float start, end;
    std::array<float, 3> anchor;
    float limit;
    bool absolute;
    std::vector<std::string> materials;
};

const std::vector<Row>& builtin_rows() {
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. It repeats the built-in table in full: a change to an entry there needs the same
    // change here, and perhaps in the counts per kind below.
    static const std::vector<Row> rows{
        {"actors/0000/0", Kind::Cloth, {0, 1, 0}, 0, 152, {0, 130, 70}, 20, false, {"1269624e0694bad9539ced56bf817ee2", "11b6f36247e6edeca9c2a5c0dde41259", "6c2a74a169eecbe6d2ff58637deac63d"}},
        {"actors/0000/1", Kind::Equipment, {0, 1, 0}, -300, 32, {0, -50, 220}, 5, false, {"3c9b31cd9b09be3e58693c36706e3d89"}},
        {"actors/0000/2", Kind::Hair, {0, -1, 0}, 105, 161, {0, -155, 0}, 8, false, {"6302e7faed3a7db7e92b405083abe4f0", "bafc4375cd591e054b205aa694a2439d"}},
        {"actors/0002/0", Kind::Cloth, {0, 1, 0}, 0, 152, {0, 130, 70}, 20, false, {"1269624e0694bad9539ced56bf817ee2", "11b6f36247e6edeca9c2a5c0dde41259", "6c2a74a169eecbe6d2ff58637deac63d"}},
        {"actors/0002/1", Kind::Equipment, {0, 1, 0}, -300, 32, {0, -50, 220}, 5, false, {"3c9b31cd9b09be3e58693c36706e3d89"}},
        {"actors/0002/2", Kind::Hair, {0, -1, 0}, 105, 161, {0, -155, 0}, 8, false, {"6302e7faed3a7db7e92b405083abe4f0", "bafc4375cd591e054b205aa694a2439d"}},
        {"actors/0001/0", Kind::Cloth, {1, 0, 0}, 145, 263, {230, -40, 110}, 20, true, {"da9ce2637d4bbd3e7ef01dcb297cfdff"}},
        {"actors/0001/2", Kind::Hair, {0, 0, 1}, 30, 165, {100, -80, 130}, 25, false, {"125bf04f46edcffb7cf0ddb89436485a"}},
        {"actors/0003/0", Kind::Cloth, {1, 0, 0}, 145, 263, {230, -40, 110}, 20, true, {"da9ce2637d4bbd3e7ef01dcb297cfdff"}},
        {"actors/0003/2", Kind::Hair, {0, 0, 1}, 30, 165, {100, -80, 130}, 25, false, {"125bf04f46edcffb7cf0ddb89436485a"}},
        {"morvek2/actors/vendaryo/2", Kind::Hair, {0, -1, 0}, 105, 190, {0, -155, 0}, 8, false, {"c026726825baca3d085ac3baacfee720", "99887082efa8855af2054997d64e2a44", "46950965b135e9a1777e430e090bdddd", "481b39b8ef0aa6365fc75596bf5cdb9e"}},
        {"morvek2/actors/vendaryo/1", Kind::Equipment, {1, 0, 0}, 80, 161, {120, -430, 70}, 5, false, {"8ae5a011fda229f178fd135c316c2156"}},
        {"morvek2/actors/quira/2", Kind::Hair, {0, 0, 1}, 60, 194, {80, -70, 130}, 20, false, {"4f11c15acf5ecf684d59d1959d0214c6", "bfdbe64fb2d2671731a7681b6637d60f"}},
        {"morvek2/actors/quira/1", Kind::Cloth, {0, 1, 0}, 0, 147, {0, 100, 170}, 18, false, {"b0e03934ae48f59d35c8200f3389c9bf"}},
        {"morvek2/actors/quiraa/2", Kind::Hair, {0, 0, 1}, 60, 194, {80, -70, 130}, 20, false, {"0b1e07a648b40552004bd702d17f70cc", "a4f8f2b40100a6768f9ad145fc65c3c2"}},
        {"morvek2/actors/brenomar/15", Kind::Hair, {0, 1, 0}, 35, 286, {0, 180, 85}, 25, false, {"052e6f7093623eb0c093a33c4751e66d"}},
        {"morvek2/actors/brenomar/2", Kind::Hair, {0, 1, 0}, 70, 278, {0, 180, 150}, 25, false, {"052e6f7093623eb0c093a33c4751e66d"}},
        {"morvek2/actors/bren2/15", Kind::Hair, {0, 1, 0}, 35, 286, {0, 180, 85}, 25, false, {"052e6f7093623eb0c093a33c4751e66d"}},
        {"morvek2/actors/bren2/2", Kind::Hair, {0, 1, 0}, 70, 278, {0, 180, 150}, 25, false, {"052e6f7093623eb0c093a33c4751e66d"}},
        {"morvek2/actors/bren2_m/15", Kind::Hair, {0, 1, 0}, 35, 286, {0, 180, 85}, 25, false, {"052e6f7093623eb0c093a33c4751e66d"}},
        {"morvek2/actors/bren2_m/2", Kind::Hair, {0, 1, 0}, 70, 278, {0, 180, 150}, 25, false, {"052e6f7093623eb0c093a33c4751e66d"}},
    };
    return rows;
}

TEST(BuiltinRules, TheTwentyOneEntries) {
    const Rules table = rules(pack::Pack{}, false);
    // The size matters as much as the rows: with 21 entries and 21 different keys found below, the
    // table can't hold an entry that isn't listed here.
    ASSERT_EQ(table.size(), 21u);
    size_t hair_rules = 0, cloth = 0, equipment = 0;
    for (const Row& row : builtin_rows()) {
        SCOPED_TRACE(row.key);
        ASSERT_TRUE(table.contains(row.key));
        const auto& list = table.at(row.key);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0], (Rule{row.kind, row.axis, row.start, row.end, row.anchor, row.limit, row.absolute,
                                 row.materials}));
        EXPECT_TRUE(list[0].validate().ok());
        // Each comparison adds 0 or 1, and the totals 13, 5 and 3 make up the 21 rows.
        hair_rules += row.kind == Kind::Hair;
        cloth += row.kind == Kind::Cloth;
        equipment += row.kind == Kind::Equipment;
    }
    EXPECT_EQ(hair_rules, 13u);
    EXPECT_EQ(cloth, 5u);
    EXPECT_EQ(equipment, 3u);
}

TEST(BuiltinRules, ThePrettyDocumentAsPythonWritesIt) {
    // Two-space indentation, the keys in the table's order, "absolute" only
    // where true: python's own pretty printer gives back the same text.
    const std::string document(builtin_rules());
    // Needs python3 on the path. json.loads keeps the order of the keys but only the last of two
    // equal ones, so a repeated key would change the printed text as well. The facts about the
    // content go to stderr, which leaves stdout to the document alone.
    const auto written = morvek_test::run(
        {"python3", "-c",
         "import json, sys; d = sys.stdin.read(); "
         "sys.stdout.write(json.dumps(json.loads(d), indent=2) + '\\n'); "
         "print(sum(1 for v in json.loads(d).values() for r in v if 'absolute' in r), file=sys.stderr); "
         "print(all(r['absolute'] is True for v in json.loads(d).values() for r in v if 'absolute' in r), "
         "file=sys.stderr); print(list(json.loads(d))[0], list(json.loads(d))[-1], file=sys.stderr)"},
        {.input = document});
    ASSERT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, document);
    // Two rules carry the absolute key, those of actors/0001/0 and actors/0003/0, and both set it
    // to true. The other 19 rely on the reader's default of false.
    EXPECT_EQ(written.err, "2\nTrue\nactors/0000/0 morvek2/actors/bren2_m/2\n");
}

TEST(BuiltinRules, PackEntriesReplaceWholeListsOrAddKeys) {
    pack::Pack p;
    Rule replacement = hair();
    replacement.limit = 3;
    replacement.materials.clear();
    Rule added = replacement;
    added.kind = Kind::Equipment;
    p.motion["actors/0000/2"] = {replacement};
    p.motion["actors/0009/1"] = {added, replacement};
    const Rules builtin = rules(pack::Pack{}, false);
    const Rules merged = rules(p, true);
    // One of the pack's keys is built in already and the other is new, so 21 entries become 22.
    EXPECT_EQ(merged.size(), 22u);
    EXPECT_EQ(merged.at("actors/0000/2"), std::vector<Rule>{replacement});
    EXPECT_EQ(merged.at("actors/0009/1"), (std::vector<Rule>{added, replacement}));
    for (const auto& [key, list] : builtin)
        if (key != "actors/0000/2") {
            EXPECT_EQ(merged.at(key), list) << key;
        }
    // With the flag off, the entries of the pack are ignored. With it on, an empty pack changes
    // nothing.
    EXPECT_EQ(rules(p, false), builtin);
    EXPECT_EQ(rules(pack::Pack{}, true), builtin);
}

TEST(BuiltinRules, WrittenBackEveryRuleHasAllEightKeys) {
    const std::string text = codec::compact(codec::to_json(rules(pack::Pack{}, false)));
    size_t rules_written = 0;
    // kind is written first and a rule has no nested object, so the text from one kind up to the
    // next closing brace is exactly one rule. Searching on from at + 1 keeps the loop from finding
    // the same place again.
    for (size_t at = text.find("\"kind\""); at != std::string::npos; at = text.find("\"kind\"", at + 1)) {
        ++rules_written;
        const std::string rule = text.substr(at, text.find('}', at) - at);
        for (const char* key : {"\"axis\"", "\"start\"", "\"end\"", "\"anchor\"", "\"limit\"", "\"absolute\"",
                                "\"materials\""})
            EXPECT_NE(rule.find(key), std::string::npos) << key << " in " << rule;
    }
    EXPECT_EQ(rules_written, 21u);
    EXPECT_NE(text.find("\"absolute\":false"), std::string::npos);
    // And read back, the same table.
    const auto back = codec::read_json<Rules>(std::string_view(text));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, rules(pack::Pack{}, false));
}

TEST(BoundRule, NumbersTheMatchingPositions) {
    std::vector<models::Material> materials(7);
    for (size_t i = 0; i < materials.size(); ++i) materials[i].identity = "m" + std::to_string(i);
    Rule rule = hair();
    rule.materials = {"m5", "nothing", "m2"};
    const auto bound = BoundRule::create(rule, materials);
    ASSERT_TRUE(bound);
    // The bound rule keeps its names as they were written, including the one that matched nothing.
    EXPECT_EQ(bound->rule, rule);
    // The numbers follow the order of the model's materials, not of the names: m5 is named first,
    // yet m2 at position 2 gives the 3 that comes before the 6 of m5.
    EXPECT_EQ(*bound->materials, (std::vector<uint32_t>{3, 6}));
    rule.materials.clear();
    // Binding succeeds even for a model without materials, because a rule without names has
    // nothing to look for.
    const auto every = BoundRule::create(rule, {});
    ASSERT_TRUE(every);
    for (const uint32_t m : {0u, 1u, 6u, 0xFFFFFFFFu}) EXPECT_TRUE(every->affects(m));
}

}  // namespace
}  // namespace morvek_pc::visuals::motion
