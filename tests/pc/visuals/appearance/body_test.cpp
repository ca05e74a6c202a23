// Player body documents: their JSON form and the checks before a body is used.
#include "pc/visuals/appearance/body.h"

#include <gtest/gtest.h>

#include <functional>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/body_builder.h"
#include "tests/support/json_checks.h"
#include "tests/support/python_json.h"

namespace {

namespace appearance = morvek_pc::visuals::appearance;
namespace codec = morvek_assets::codec;
using appearance::Body;
using appearance::BodyPart;

// One message covers both the name and the number of parts, so the cases below for a blank name, a
// long name and a wrong part count expect the same text.
constexpr const char* kNameRule = "A player body needs a name and fifteen rig parts";

// Each case takes a fresh valid body, makes one change and compares the message of `validate`. The
// order of the checks matters because only the first failure is reported.
TEST(BodyValidate, TheRulesInTheirOrder) {
    struct Case {
        const char* what;
        std::function<void(Body&)> change;
        std::string message;  // empty: accepted
    };
    // The name is limited to 100 bytes as stored, before any trimming: a space, 99 letters and a
    // space make 101 and are refused, though 99 remain after a trim. The blank name ends in
    // U+3000, the ideographic space, so testing for ASCII white space alone would let it through.
    const Case cases[] = {
        {"fifteen roots", [](Body&) {}, ""},
        {"100-byte name", [](Body& b) { b.name = std::string(100, 'n'); }, ""},
        {"101-byte name", [](Body& b) { b.name = std::string(101, 'n'); }, kNameRule},
        {"101 bytes that trim short", [](Body& b) { b.name = " " + std::string(99, 'n') + " "; }, kNameRule},
        {"only white space", [](Body& b) { b.name = " \t\r\n\xe3\x80\x80"; }, kNameRule},
        {"empty name", [](Body& b) { b.name.clear(); }, kNameRule},
        {"fourteen parts", [](Body& b) { b.parts.pop_back(); }, kNameRule},
        {"sixteen parts", [](Body& b) { b.parts.push_back({}); }, kNameRule},
        {"its own parent", [](Body& b) { b.parts[6].parent = 6; }, "Invalid parent hierarchy in  Runner "},
        {"parent 15", [](Body& b) { b.parts[0].parent = 15; }, "Invalid parent hierarchy in  Runner "},
        {"parts 3 and 4 a cycle",
         [](Body& b) {
             // Both parents are in range and neither part names itself, so only following the
             // links finds the fault.
             b.parts[3].parent = 4;
             b.parts[4].parent = 3;
         },
         "Invalid parent hierarchy in  Runner "},
        {"part 0 into the cycle",
         [](Body& b) {
             // Part 0 lies outside the loop but leads into it: 0, 3, 4, 3 and so on. A walk that
             // stopped only on coming back to its start would not end here, so it needs a step
             // limit or a record of the parts it has seen.
             b.parts[0].parent = 3;
             b.parts[3].parent = 4;
             b.parts[4].parent = 3;
         },
         "Invalid parent hierarchy in  Runner "},
        {"skin without a file", [](Body& b) { b.parts[2].skin = "skin/2.skin"; }, "Skin weights need an OBJ file"},
        {"the bad parent first",
         [](Body& b) {
             // Two faults in different parts: the earlier part's parent is reported before the
             // later part's skin, so the parts are checked one after another, not all skins first.
             b.parts[1].parent = 99;
             b.parts[2].skin = "skin/2.skin";
         },
         "Invalid parent hierarchy in  Runner "},
        {"skin first within a part",
         [](Body& b) {
             // Two faults in one part: here the skin is reported before the parent.
             b.parts[1].parent = 99;
             b.parts[1].skin = "skin/1.skin";
         },
         "Skin weights need an OBJ file"},
        {"file and skin", [](Body& b) { b.parts[2] = {.file = "a.obj", .skin = "a.skin", .parent = 0}; }, ""},
        {"a chain through all fifteen",
         [](Body& b) {
             // The longest legal chain: part 14 hangs from 13, and so on down to part 0, which
             // keeps no parent. That is fourteen steps, so a lower step limit would refuse a good
             // body.
             for (uint64_t i = 1; i < 15; ++i) b.parts[i].parent = i - 1;
         },
         ""},
        {"a chain closed into a ring",
         [](Body& b) {
             // The same chain with its root hung from part 14, so that no part is a root and each
             // one comes back to itself after fifteen steps.
             for (uint64_t i = 1; i < 15; ++i) b.parts[i].parent = i - 1;
             b.parts[0].parent = 14;
         },
         "Invalid parent hierarchy in  Runner "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The spaces around the name are deliberate. The expected messages hold them too, which
        // shows that the error quotes the name as stored and not a trimmed one.
        Body body = morvek_test::body(" Runner ");
        c.change(body);
        // Kept to show that `validate` only looks: a version that trimmed the name in place would
        // fail the last comparison.
        const Body before = body;
        const auto status = body.validate();
        // An accepted body counts as the empty message, so one comparison serves both outcomes and
        // `error()` is asked for only on failure.
        EXPECT_EQ(status.ok() ? "" : status.error(), c.message);
        EXPECT_EQ(body, before);
    }
}

// A body and its parts read either as objects, with fields in any order, or as arrays that give
// every field in its fixed order.
TEST(BodyJson, ReadsBothFormsAndRefusesStrangers) {
    // Both documents must give this same value. Its part 0 leaves out skin and parent in the
    // object form and has them null in the array form, so absent and null read alike. The last
    // coordinate is the lowest an int16 holds.
    Body two{"Ann", {{.file = "p/0.obj", .position = {1, -2, 3}}, {.skin = "s", .parent = 0, .position = {0, 0, -32768}}}};
    morvek_test::expect_json_reads<Body>({
        {R"({"parts": [{"file": "p/0.obj", "position": [1, -2, 3]},
                       {"skin": "s", "parent": 0, "file": null, "position": [0, 0, -32768]}], "name": "Ann"})",
         two},
        {R"(["Ann", [["p/0.obj", null, null, [1, -2, 3]], [null, "s", 0, [0, 0, -32768]]]])", two},
    });
    // The columns count from 1 and mark where reading stopped: `{"name": "A"}` is 13 characters
    // long, and the missing `parts` is noticed at its closing brace. Of a part's fields only
    // `position` is required. 32768 is one past the int16 range and is refused, not wrapped.
    morvek_test::expect_json_refused<Body>({
        {R"({"name": "A"})", "missing field `parts` at line 1 column 13"},
        {R"({"name": "A", "parts": [{"file": null}]})", "missing field `position` at line 1 column 38"},
        {R"({"name": "A", "parts": [{"positon": [0, 0, 0]}]})",
         "unknown field `positon`, expected one of `file`, `skin`, `parent`, `position` at line 1 column 34"},
        {R"({"name": "A", "name": "B", "parts": []})", "duplicate field `name` at line 1 column 20"},
        {R"(["A"])", "invalid length 1, expected struct Body with 2 elements at line 1 column 5"},
        {R"(["A", [[null, null, null]]])",
         "invalid length 3, expected struct BodyPart with 4 elements at line 1 column 25"},
        {R"({"name": "A", "parts": [{"parent": -1, "position": [0, 0, 0]}]})",
         "invalid value: integer `-1`, expected u64 at line 1 column 37"},
        {R"({"name": "A", "parts": [{"parent": 1.5, "position": [0, 0, 0]}]})",
         "invalid type: floating point `1.5`, expected u64 at line 1 column 38"},
        {R"({"name": "A", "parts": [{"position": [0, 0, 32768]}]})",
         "invalid value: integer `32768`, expected i16 at line 1 column 49"},
        {R"({"name": "A", "parts": [{"position": [0, 0]}]})",
         "invalid length 2, expected an array of length 3 at line 1 column 43"},
        {"7", "invalid type: integer `7`, expected struct Body at line 1 column 1"},
        {R"({"name": "A", "parts": ["p"]})", "invalid type: string \"p\", expected struct BodyPart at line 1 column 27"},
    });
    // Reading does not validate: an invalid body is the user's to refuse.
    EXPECT_TRUE(codec::read_json<Body>(std::string_view(R"({"name": "", "parts": []})")).ok());
}

// Null and absent read the same but are not written the same: a missing file or parent is written
// as null, while a missing skin leaves its field out.
TEST(BodyJson, WritesSkinOnlyWhenGiven) {
    const auto read = codec::read_json<Body>(
        std::string_view(R"({"name": "A", "parts": [{"file": null, "skin": null, "parent": null, "position": [1, 2, 3]},
                                                     {"file": "f", "skin": "k", "parent": 0, "position": [0, 0, 0]}]})"));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(codec::compact(codec::to_json(*read)),
              R"({"name":"A","parts":[{"file":null,"parent":null,"position":[1,2,3]},)"
              R"({"file":"f","skin":"k","parent":0,"position":[0,0,0]}]})");
}

// Identities in ascending byte order, a repeated one keeping its last
// value; pretty inside the manifest, as python3 reads it.
TEST(BodyJson, TheIdentityMapInOrder) {
    // A repeated key is accepted here and the later value wins, unlike a repeated struct field,
    // which is refused as a duplicate.
    const auto read = codec::read_json<std::map<std::string, Body>>(std::string_view(
        R"({"b": ["B", []], "a": ["first", []], "B": ["upper", []], "a": ["last", []]})"));
    ASSERT_TRUE(read.ok()) << read.error();
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& [id, body] : *read) names.emplace_back(id, body.name);
    // Upper-case "B" (0x42) comes before "a" (0x61), so the order is by byte and not alphabetical.
    EXPECT_EQ(names, (std::vector<std::pair<std::string, std::string>>{{"B", "upper"}, {"a", "last"}, {"b", "B"}}));

    std::map<std::string, Body> bodies = {{"runner", morvek_test::body("Runner")}};
    // One part with all four fields set, negative numbers among them, beside the builder's plain
    // parts, so that the round trip covers both kinds.
    bodies["runner"].parts[1] = {.file = "m/1.obj", .skin = "m/1.skin", .parent = 0, .position = {-1, 2, -3}};
    const std::string pretty = codec::pretty(codec::to_json(bodies));
    // The text must come back unchanged from the Python helper, which pins the indentation and
    // spacing and not only the values.
    EXPECT_EQ(morvek_test::python_json_dump(pretty, true), pretty);
    const auto back = codec::read_json<std::map<std::string, Body>>(std::string_view(pretty));
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, bodies);
}

// Builds one geometry per inner list and one face per flag byte. An empty inner list gives a
// geometry without faces, while an empty outer list gives no geometry at all; the template test
// needs both.
morvek_assets::model::Part model_part(std::vector<std::vector<uint8_t>> blocks, morvek_assets::model::Short3 offset) {
    morvek_assets::model::Part part;
    part.offset = offset;
    for (const auto& flags : blocks) {
        morvek_assets::model::Geometry g;
        for (const uint8_t f : flags) g.faces.push_back(morvek_assets::model::Face{.flags = f});
        part.geometry.push_back(g);
    }
    return part;
}

// A template part gets a file only when the first face of at least one of its blocks has the
// lowest flag bit set. Thus 3 counts and 2 does not, and a block without faces must be passed over
// without reading a first face.
TEST(BodyParts, TemplateOfADiscModel) {
    // Per part its geometry blocks, each the flag bytes of its faces.
    const std::vector<std::vector<std::vector<uint8_t>>> blocks = {
        {{1}},          // drawn
        {{0, 1}},       // the first face lacks the bit
        {{}, {3, 0}},   // a later block's first face has it
        {{0}, {2}},     // no block's first face has it
        {},             // no geometry
    };
    std::vector<morvek_assets::model::Part> parts;
    // Parts 5 to 14 have no geometry, like part 4. The product is unsigned and wraps, but the cast
    // to 16 bits brings back the negative value: part 14 gets -1400.
    for (size_t i = 0; i < 15; ++i)
        parts.push_back(model_part(i < blocks.size() ? blocks[i] : std::vector<std::vector<uint8_t>>{},
                                   {int16_t(i), int16_t(-100 * i), -32768}));
    std::vector<std::optional<size_t>> parents(15);
    parents[1] = 0;
    parents[14] = 13;
    // The model number becomes four hexadecimal digits in the path, so 0x94 gives `0094`.
    const auto made = appearance::template_parts(parts, 0x94, parents);
    ASSERT_EQ(made.size(), 15u);
    EXPECT_EQ(made[0].file, "models/actors/0094/0.obj");
    EXPECT_EQ(made[1].file, std::nullopt);
    EXPECT_EQ(made[2].file, "models/actors/0094/2.obj");
    EXPECT_EQ(made[3].file, std::nullopt);
    EXPECT_EQ(made[4].file, std::nullopt);
    for (size_t i = 0; i < 15; ++i) {
        EXPECT_EQ(made[i].skin, std::nullopt);
        // The parents go in as `size_t` and are stored as `uint64_t`, so the expected value is
        // converted first; an empty one stays empty.
        EXPECT_EQ(made[i].parent, parents[i] ? std::optional<uint64_t>(*parents[i]) : std::nullopt);
        EXPECT_EQ(made[i].position, parts[i].offset);
    }
    // A negative model number is its 16-bit pattern.
    EXPECT_EQ(appearance::template_parts(parts, -2, parents)[0].file, "models/actors/fffe/0.obj");
    // A template has to be usable as it is: fifteen parts, no skins, and parent links that end at
    // a root.
    Body templated{"Template", made};
    EXPECT_TRUE(templated.validate().ok());
}

// Converts a body's parts to model parts: the number is the index, a missing parent becomes -1,
// and the position becomes the offset.
TEST(BodyParts, RigPartsOfABody) {
    Body b = morvek_test::body();
    b.parts[3].parent = 2;
    // Naming a file makes no difference to the geometry: part 3 still gets one empty block like
    // the others, so the mesh itself is not read here.
    b.parts[3].file = "m/3.obj";
    const auto rig = appearance::rig_parts(b);
    ASSERT_EQ(rig.size(), 15u);
    for (size_t i = 0; i < rig.size(); ++i) {
        EXPECT_EQ(rig[i].number, int16_t(i));
        EXPECT_EQ(rig[i].parent, i == 3 ? 2 : -1);
        EXPECT_EQ(rig[i].offset, b.parts[i].position);
        ASSERT_EQ(rig[i].geometry.size(), 1u);
        EXPECT_EQ(rig[i].geometry[0], morvek_assets::model::Geometry{});
    }
}

}  // namespace
