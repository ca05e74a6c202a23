// The recipe document: strict reading of both step forms, the writing
// order, and the round trip of every variant.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/visuals/texture_recipe.h"
#include "tests/support/python_json.h"

// Named: its batch holds other files' helpers of the same names.
namespace texture_recipe_json_test {

namespace codec = morvek_assets::codec;
namespace tr = morvek_pc::visuals::texture_recipe;
using tr::Recipe;
using tr::Source;
using tr::Step;

// Only the codec runs here, not validate(), so a recipe outside the limits can still come back ok,
// as the grain gain of 2.5 does in NumbersFitTheirFields.
morvek_assets::Result<Recipe> read(std::string_view text) { return codec::read_json<Recipe>(text); }

// Builds one step for each op the document tests read, with both a file source and a named one.
// The literals in the round-trip test spell out these same values in this order, so a change here
// has to be made there too.
Recipe every_variant() {
    tr::Mask full;
    full.source = Source::from_file("masks/m.png");
    full.channel = tr::Channel::luma;
    full.filter = tr::Filter::lanczos;
    full.intermediate_size = std::array<uint32_t, 2>{8, 4};
    // The two tables run in opposite directions, before[0] = 0 and after[0] = 255, so a codec that
    // swapped them would fail the equality check. Each gets 256 entries, the count validate() asks
    // for.
    for (int i = 0; i < 256; ++i) {
        full.before.push_back(uint8_t(i));
        full.after.push_back(uint8_t(255 - i));
    }
    // This mask leaves the intermediate size and both tables unset, which shows how a mask without
    // them is written.
    tr::Mask current;
    current.source = Source::current();
    current.channel = tr::Channel::red;
    current.filter = tr::Filter::bicubic;
    return Recipe{Source::from_file("base.png"),
                  {{Step::Opaque{}},
                   {Step::ClearAlpha{{1, 2, 3, 4}}},
                   {Step::Resize{{256, 128}, tr::Filter::bilinear}},
                   {Step::Grain{"d.png", "s.png", 0.75}},
                   {Step::Overlay{"o.png"}},
                   {Step::Blend{"b.png", 0.1f}},
                   {Step::MaskBlend{"l.png", full}},
                   {Step::Alpha{current}},
                   {Step::Matte{{1, 2, 255}}}}};
}

TEST(RecipeJson, EveryVariantRoundTripsInTheWritingOrder) {
    const Recipe recipe = every_variant();
    const std::string text = codec::pretty(codec::to_json(recipe));
    const auto back = read(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, recipe);
    // The key order as python reads it: base then steps, op first.
    const auto pairs = morvek_test::python_json_pairs({text});
    // Stops the test before pairs[0] is indexed if the helper gave back nothing for the one text.
    ASSERT_EQ(pairs.size(), 1u);
    // The weight is held as the float 0.1f and must be written as 0.1, not as the longer decimal
    // its value has as a double. The expected prefix stops inside the `before` table; the 512
    // table numbers are covered by the equality check above instead.
    EXPECT_THAT(pairs[0], testing::StartsWith(R"([["base",[["file","base.png"]]],["steps",[[["op","opaque"]],)"
                                              R"([["op","clear_alpha"],["rect",[1,2,3,4]]],)"
                                              R"([["op","resize"],["size",[256,128]],["filter","bilinear"]],)"
                                              R"([["op","grain"],["image","d.png"],["smooth","s.png"],["gain",0.75]],)"
                                              R"([["op","overlay"],["image","o.png"]],)"
                                              R"([["op","blend"],["image","b.png"],["weight",0.1]],)"
                                              R"([["op","mask_blend"],["image","l.png"],["mask",[["source",[["file","masks/m.png"]]],["channel","luma"],["filter","lanczos"],["intermediate_size",[8,4]],["before",[0,)"));
    // After `filter` the mask closes at once: unset fields are left out of the text, not written
    // as null or as empty lists.
    EXPECT_THAT(pairs[0], testing::EndsWith(R"([["op","alpha"],["mask",[["source","current"],["channel","red"],["filter","bicubic"]]]],)"
                                            R"([["op","matte"],["color",[1,2,255]]]]]])"));
    // Compares the whole text, so the spacing, line breaks and number forms of pretty() have to
    // match the helper's dump, not just the values.
    EXPECT_EQ(morvek_test::python_json_dump(text, true), text);
}

TEST(RecipeJson, DefaultsAndTheMaskWrittenShort) {
    // Neither `base` nor a single mask key is given. The base then reads as original, and the
    // empty object equals a default-built Mask.
    const auto recipe = read(R"({"steps": [{"op": "alpha", "mask": {}}]})");
    ASSERT_TRUE(recipe.ok()) << recipe.error();
    EXPECT_EQ(recipe->base, Source::original());
    // If the step had been read as another op, std::get would throw, and at(0) would throw on an
    // empty list; gtest reports either as a failure of this test.
    const auto& mask = std::get<Step::Alpha>(recipe->steps.at(0).op).mask;
    EXPECT_EQ(mask, tr::Mask{});
    // Defaults are spelled out on writing even though the input omitted them. Only the fields that
    // have no value, the intermediate size and the tables, stay out.
    EXPECT_EQ(codec::compact(codec::to_json(*recipe)),
              R"({"base":"original","steps":[{"op":"alpha","mask":{"source":"original","channel":"alpha","filter":"nearest"}}]})");
}

TEST(RecipeJson, OpAnywhereAndTheArrayForm) {
    // Here `size` and `filter` arrive before `op`, so the reader meets them before it can know
    // which step they belong to.
    const auto last = read(R"({"steps": [{"size": [256, 256], "filter": "bilinear", "op": "resize"}]})");
    // In the array form the op comes first and the values follow without keys, in the order the
    // object form writes them: for resize, the size and then the filter.
    const auto array = read(R"({"steps": [["resize", [256, 256], "bilinear"], ["opaque"], ["matte", [1, 2, 3]]]})");
    ASSERT_TRUE(last.ok()) << last.error();
    ASSERT_TRUE(array.ok()) << array.error();
    const Step resize{Step::Resize{{256, 256}, tr::Filter::bilinear}};
    EXPECT_EQ(last->steps, std::vector<Step>{resize});
    // The extra parentheses keep the preprocessor from splitting the braced list at its commas
    // into several macro arguments.
    EXPECT_EQ(array->steps, (std::vector<Step>{resize, {Step::Opaque{}}, {Step::Matte{{1, 2, 3}}}}));
    // Written back as objects.
    EXPECT_EQ(codec::compact(codec::to_json(array->steps[0])),
              R"({"op":"resize","size":[256,256],"filter":"bilinear"})");
    // An opaque step passes over further keys.
    const auto opaque = read(R"({"steps": [{"op": "opaque", "size": [1, 1], "x": {"y": []}}]})");
    ASSERT_TRUE(opaque.ok()) << opaque.error();
    // Opaque is the lenient case: its unknown `x`, nested value included, is skipped, while the
    // grain step in RefusalsNameTheKey is refused for an unknown `weight`.
    EXPECT_EQ(opaque->steps, std::vector<Step>{{Step::Opaque{}}});
}

TEST(RecipeJson, RefusalsNameTheKey) {
    // Each row breaks one rule of the format. The number rows sit just outside the field's type:
    // 256 is one above the largest u8, and -1 is one below the smallest u32. A bare "file" is
    // refused because that source needs a path and so must be an object.
    const struct {
        const char* text;
        const char* error;  // a part of the message
    } cases[] = {
        {R"({"base": "original"})", "missing field `steps`"},
        {R"({"steps": [{"size": [1, 1]}]})", "missing field `op`"},
        {R"({"steps": [{"op": "resize", "size": [4, 4]}]})", "missing field `filter`"},
        {R"({"steps": [{"op": "grain", "image": "a", "smooth": "b", "gain": 1, "weight": 1}]})",
         "unknown field `weight`, expected one of `op`, `image`, `smooth`, `gain`"},
        {R"({"steps": [], "extra": 1})", "unknown field `extra`, expected `base` or `steps`"},
        {R"({"steps": [{"op": "alpha", "mask": {"chanel": "red"}}]})", "unknown field `chanel`"},
        {R"({"steps": [], "steps": []})", "duplicate field `steps`"},
        {R"({"steps": [{"op": "opaque", "op": "opaque"}]})", ""},
        {R"({"steps": [{"op": "blend", "image": "a", "op": "blend", "weight": 1}]})", "duplicate field `op`"},
        {R"({"steps": [{"op": "shine"}]})", "unknown variant `shine`"},
        {R"({"steps": [{"op": 3}]})", "invalid type: integer `3`"},
        {R"({"steps": ["opaque"]})", "invalid type: string \"opaque\", expected a step"},
        {R"({"steps": [null]})", "expected a step"},
        {R"({"steps": [{"op": "matte", "color": [255, 0, 256]}]})", "integer `256`, expected u8"},
        {R"({"steps": [{"op": "clear_alpha", "rect": [0, -1, 1, 1]}]})", "integer `-1`, expected u32"},
        {R"({"steps": [{"op": "clear_alpha", "rect": [0, 1, 1]}]})", "invalid length 3"},
        {R"({"steps": [{"op": "alpha", "mask": {"filter": "cubic"}}]})",
         "unknown variant `cubic`, expected one of `nearest`, `bilinear`, `bicubic`, `lanczos`"},
        {R"({"steps": [{"op": "alpha", "mask": {"channel": "green"}}]})", "unknown variant `green`"},
        {R"({"base": "file", "steps": []})", "unit variant"},
        {R"({"base": "somewhere", "steps": []})", "expected one of `original`, `current`, `file`"},
        {R"({"base": {"file": "a.png", "x": 1}, "steps": []})", ""},
        {R"({"base": {"path": "a.png"}, "steps": []})", "unknown variant `path`"},
        {R"({"steps": [["resize", [2, 2]]]})", "invalid length 2, expected a step with 3 elements"},
        {R"({"steps": [["opaque", 1]]})", ""},
        {R"({"steps": [[]]})", "invalid length 0"},
    };
    for (const auto& c : cases) {
        const auto recipe = read(c.text);
        // ASSERT leaves the test at the first text that reads without an error, so the rows after
        // it are not run.
        ASSERT_FALSE(recipe.ok()) << c.text;
        EXPECT_THAT(recipe.error(), testing::HasSubstr(c.error)) << c.text;
        // The position has to be there for each kind of refusal, also for a missing field, where
        // no single token is at fault.
        EXPECT_THAT(recipe.error(), testing::HasSubstr(" at line ")) << c.text;
    }
}

TEST(RecipeJson, NumbersFitTheirFields) {
    // 4294967295 is the largest uint32_t, so the rectangle's x reads without wrapping or being
    // cut.
    const auto r = read(R"({"steps": [{"op": "grain", "image": "a", "smooth": "b", "gain": 2.5},
                                      {"op": "blend", "image": "a", "weight": 0.1},
                                      {"op": "clear_alpha", "rect": [4294967295, 0, 1, 1]}]})");
    ASSERT_TRUE(r.ok()) << r.error();
    EXPECT_EQ(std::get<Step::Grain>(r->steps[0].op).gain, 2.5);
    // The text 0.1 must become the float nearest to it. Compared with the double 0.1 the check
    // would fail, since the two values differ.
    EXPECT_EQ(std::get<Step::Blend>(r->steps[1].op).weight, 0.1f);
    // Read fine, refused by the limits.
    EXPECT_EQ(r->validate().error(), "Texture grain gain must be 0–2");
}

}  // namespace texture_recipe_json_test
