// Texture recipes: their limits, the files they read, and the exact bytes of
// every step.
#include "pc/visuals/texture_recipe.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

// Named: its batch holds other files' helpers of the same names.
namespace texture_recipe_test {

namespace tr = morvek_pc::visuals::texture_recipe;
using morvek_pc::visuals::pixels::Image;
using tr::Channel;
using tr::Filter;
using tr::Mask;
using tr::Recipe;
using tr::Source;
using tr::Step;
using Pixel = std::array<uint8_t, 4>;

// Pixels are four bytes each, row after row. The cast widens the product to size_t, so w × h is
// not computed in 32 bits.
Image filled(uint32_t w, uint32_t h, Pixel p) {
    Image image{w, h, {}};
    for (size_t i = 0; i < size_t(w) * h; ++i) image.pixels.insert(image.pixels.end(), p.begin(), p.end());
    return image;
}

// Four bytes per pixel, rows stored one after another: in an image 4 wide, pixel (1, 2) starts at
// byte (2 × 4 + 1) × 4 = 36. The vector is indexed unchecked, so x and y must lie inside the
// image.
Pixel pixel_at(const Image& image, uint32_t x, uint32_t y) {
    const size_t i = (size_t(y) * image.width + x) * 4;
    return {image.pixels[i], image.pixels[i + 1], image.pixels[i + 2], image.pixels[i + 3]};
}

// The pack's images by path; every call is logged.
struct Files {
    std::map<std::string, Image> images;
    std::vector<std::string> calls;
    // The returned function holds a pointer to this object, so the Files must stay alive and in
    // place while a recipe uses it.
    tr::Decode decode() {
        return [this](const std::string& path) -> morvek_assets::Result<Image> {
            // Logged before the lookup, so a path that is missing from the map still shows up in
            // the log.
            calls.push_back(path);
            const auto it = images.find(path);
            if (it == images.end()) return morvek_assets::fail(path + ": missing");
            // Hands out a copy of the stored image, so the same path can be decoded again with the
            // same result.
            return it->second;
        };
    }
};

// The base is original, so apply() starts from the image the test passes in.
Recipe of(std::vector<Step> steps) { return Recipe{Source::original(), std::move(steps)}; }

// The filter, intermediate size and tables keep their defaults. Nearest is the default filter, and
// the exact values expected of resized masks below depend on it.
Mask mask_of(Source source, Channel channel = tr::Channel::alpha) {
    Mask m;
    m.source = std::move(source);
    m.channel = channel;
    return m;
}


Step resize_to(uint32_t w, uint32_t h, Filter f = Filter::nearest) { return {Step::Resize{{w, h}, f}}; }

TEST(RecipeValidate, TheLimitsAndTheirMessages) {
    // One entry short of 256. The `after` table stays empty, which counts as having no table.
    Mask short_table;
    short_table.before.assign(255, 0);
    // Breaks two rules at once. The size message is expected for it, which fixes the order: a
    // mask's intermediate size is checked before its tables.
    Mask tiny_and_short = short_table;
    tiny_and_short.intermediate_size = std::array<uint32_t, 2>{0, 8};
    // Sits on the limits: both tables have exactly 256 entries, and the intermediate size uses the
    // largest and the smallest allowed side.
    Mask full;
    full.before.assign(256, 0);
    full.after.assign(256, 0);
    full.intermediate_size = std::array<uint32_t, 2>{1024, 1};
    const Step opaque{Step::Opaque{}};
    const std::string count = "A texture recipe needs 1–16 operations";
    const std::string rect = "Texture alpha rectangle must fit within 1024 pixels";
    const std::string sizes = "Texture recipe sizes must be 1–1024 pixels";
    const std::string gain = "Texture grain gain must be 0–2";
    const std::string weight = "Texture blend weight must be 0–1";
    const std::string tables = "Texture mask tables must contain 256 values";
    // The rectangle rows probe x + width: 1000 + 24 reaches 1024 exactly, and 25 goes one past.
    // With 4294967295 the sum would wrap to 0 in 32 bits and seem to fit, so it has to be formed
    // without wrapping. NaN compares false with everything, so the gain check must refuse whatever
    // is not inside the range. 2.0000001 would round to 2 as a float and is caught only because
    // the gain is a double.
    const struct {
        Recipe recipe;
        std::string error;  // empty: valid
    } cases[] = {
        {of({}), count},
        {of(std::vector<Step>(16, opaque)), ""},
        {of(std::vector<Step>(17, opaque)), count},
        {Recipe{Source::current(), {opaque}}, "A texture recipe cannot start from current"},
        {of({{Step::ClearAlpha{{1000, 0, 24, 1}}}}), ""},
        {of({{Step::ClearAlpha{{1000, 0, 25, 1}}}}), rect},
        {of({{Step::ClearAlpha{{0, 0, 0, 5}}}}), rect},
        {of({{Step::ClearAlpha{{4294967295u, 0, 1, 1}}}}), rect},
        {of({{Step::ClearAlpha{{0, 1, 1, 4294967295u}}}}), rect},
        {of({resize_to(1024, 1)}), ""},
        {of({resize_to(0, 16)}), sizes},
        {of({resize_to(1025, 16)}), sizes},
        {of({{Step::Grain{"a.png", "b.png", 2.0}}}), ""},
        {of({{Step::Grain{"a.png", "b.png", 2.0000001}}}), gain},
        {of({{Step::Grain{"a.png", "b.png", std::nan("")}}}), gain},
        {of({{Step::Blend{"a.png", 1.0f}}}), ""},
        {of({{Step::Blend{"a.png", -0.1f}}}), weight},
        {of({{Step::MaskBlend{"a.png", full}}}), ""},
        {of({{Step::MaskBlend{"a.png", short_table}}}), tables},
        {of({{Step::Alpha{tiny_and_short}}}), "Texture mask sizes must be 1–1024 pixels"},
        {of({opaque, {Step::Overlay{"../a.png"}}}), "Asset path must stay inside the pack: ../a.png"},
        {Recipe{Source::from_file("/abs.png"), {opaque}}, "Asset path must stay inside the pack: /abs.png"},
        // The step limits come before any path.
        {of({{Step::Overlay{"../a.png"}}, resize_to(0, 1)}), sizes},
    };
    for (const auto& c : cases) {
        // validate() takes no decoder, so none of the files named in the table has to exist.
        const auto status = c.recipe.validate();
        EXPECT_EQ(status.error(), c.error) << c.error;
    }
}

TEST(RecipeFiles, EveryPathInReadingOrderWithDuplicates) {
    // The base leads, then the steps in order. Grain gives its detail image before the smooth one,
    // and a mask blend gives its layer before the mask's file. The mask taken from original adds
    // no entry.
    Recipe recipe{Source::from_file("base.png"),
                  {{Step::Grain{"detail.png", "smooth.png", 1}},
                   {Step::Overlay{"paint.png"}},
                   {Step::Opaque{}},
                   {Step::Blend{"paint.png", 0.5f}},
                   {Step::MaskBlend{"layer.png", mask_of(Source::from_file("m1.png"))}},
                   {Step::Alpha{mask_of(Source::original())}},
                   {Step::Alpha{mask_of(Source::from_file("m2.png"))}}}};
    // paint.png is listed twice because two steps use it; the list is not made unique.
    EXPECT_THAT(recipe.files(), testing::ElementsAre("base.png", "detail.png", "smooth.png", "paint.png", "paint.png",
                                                     "layer.png", "m1.png", "m2.png"));
}

TEST(RecipeApply, OpaqueKeepsTheColourBytes) {
    Files files;
    // The pixels start fully transparent but with a colour, which shows that the step writes the
    // alpha byte alone and does not clear or scale hidden colour.
    const Image original = filled(2, 2, {1, 2, 3, 0});
    const auto out = of({{Step::Opaque{}}}).apply(original, files.decode());
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, filled(2, 2, {1, 2, 3, 255}));
    // apply() works on its own copy; the image passed in stays as it was.
    EXPECT_EQ(original, filled(2, 2, {1, 2, 3, 0}));
}

TEST(RecipeApply, ClearAlphaInsideTheImageOnly) {
    Files files;
    // Together with a 64 × 64 rectangle at the origin this tests the exact fit, where the far
    // edges coincide with the image's.
    const Image big = filled(64, 64, {9, 8, 7, 200});
    EXPECT_EQ(*of({{Step::ClearAlpha{{0, 0, 64, 64}}}}).apply(big, files.decode()), filled(64, 64, {9, 8, 7, 0}));
    // 1 + 64 = 65 is well inside the 1024 limit, so validate() accepts it. That it leaves a
    // 64-pixel image can be known only in apply(), once the working size is there.
    EXPECT_EQ(of({{Step::ClearAlpha{{1, 0, 64, 64}}}}).apply(big, files.decode()).error(),
              "Texture alpha rectangle leaves the image");

    // The rectangle is x, y, width, height: {1, 2, 2, 1} covers pixels (1, 2) and (2, 2) and
    // nothing else.
    const auto part = of({{Step::ClearAlpha{{1, 2, 2, 1}}}}).apply(filled(4, 4, {9, 8, 7, 200}), files.decode());
    ASSERT_TRUE(part.ok());
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 4; ++x)
            EXPECT_EQ(pixel_at(*part, x, y), (Pixel{9, 8, 7, uint8_t(y == 2 && (x == 1 || x == 2) ? 0 : 200)}));
}

TEST(RecipeApply, GrainRoundsTiesToEvenAndClamps) {
    Files files;
    // Each colour becomes work + gain × (detail − smooth). The third pixel runs over both ends:
    // 250 + 0.5 × 255 = 377.5 is held at 255, and 0 − 0.5 × 255 = −127.5 at 0. Its smooth pixel
    // has alpha 0, which plays no part.
    Image work{3, 1, {2, 2, 60, 255, 3, 3, 60, 255, 250, 0, 60, 255}};
    files.images["detail.png"] = Image{3, 1, {11, 11, 50, 255, 11, 11, 50, 255, 255, 0, 50, 255}};
    files.images["smooth.png"] = Image{3, 1, {10, 10, 50, 255, 10, 10, 50, 255, 0, 255, 50, 0}};
    const auto half = of({{Step::Grain{"detail.png", "smooth.png", 0.5}}}).apply(work, files.decode());
    ASSERT_TRUE(half.ok()) << half.error();
    // 2.5 → 2 and 3.5 → 4; equal layers leave blue; alpha stays.
    EXPECT_EQ(half->pixels, (std::vector<uint8_t>{2, 2, 60, 255, 4, 4, 60, 255, 255, 0, 60, 255}));
    // Pins the decoding order, detail before smooth, which is also the order files() lists them
    // in.
    EXPECT_THAT(files.calls, testing::ElementsAre("detail.png", "smooth.png"));
}

TEST(RecipeApply, OverlayPaintsThroughTheLayersAlpha) {
    Files files;
    // The third pixel is fully transparent, so its colour 9 has no weight in the mix and the
    // layer's colour and alpha 128 come through unchanged. Weighting by the layer's alpha alone
    // would darken it.
    const Image work{3, 1, {10, 20, 30, 200, 10, 20, 30, 200, 9, 9, 9, 0}};
    files.images["paint.png"] = Image{3, 1, {200, 100, 50, 255, 1, 2, 3, 0, 100, 150, 200, 128}};
    const auto out = of({{Step::Overlay{"paint.png"}}}).apply(work, files.decode());
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(out->pixels, (std::vector<uint8_t>{200, 100, 50, 255, 10, 20, 30, 200, 100, 150, 200, 128}));
}

TEST(RecipeApply, OverlayMixesHalfTransparentLayersOverOpaquePixels) {
    Files files;
    // Layer (255, 0, 0, 128) over opaque (0, 0, 255): weights 16,384 and
    // 16,256 of 32,640.
    files.images["paint.png"] = filled(1, 1, {255, 0, 0, 128});
    const auto out = of({{Step::Overlay{"paint.png"}}}).apply(filled(1, 1, {0, 0, 255, 255}), files.decode());
    ASSERT_TRUE(out.ok());
    // Red is 255 × 16,384 / 32,640 = 128 and blue 255 × 16,256 / 32,640 = 127. The alpha stays 255
    // because the pixel below was already opaque.
    EXPECT_EQ(out->pixels, (std::vector<uint8_t>{128, 0, 127, 255}));
}

TEST(RecipeApply, BlendCutsTowardZero) {
    Files files;
    files.images["l.png"] = filled(1, 1, {255, 255, 0, 7});
    const auto half = of({{Step::Blend{"l.png", 0.5f}}}).apply(filled(1, 1, {0, 255, 255, 90}), files.decode());
    // Halfway between 0 and 255 is 127.5 in both directions, and the fraction is dropped, so red
    // going up and blue going down both give 127. The alpha 90 is the working image's; the layer's
    // 7 is ignored.
    EXPECT_EQ(half->pixels, (std::vector<uint8_t>{127, 255, 127, 90}));
    const auto all = of({{Step::Blend{"l.png", 1.0f}}}).apply(filled(1, 1, {0, 255, 255, 90}), files.decode());
    // At weight 1 the layer's colour must arrive exactly, with no value lost to the cut.
    EXPECT_EQ(all->pixels, (std::vector<uint8_t>{255, 255, 0, 90}));
}

TEST(RecipeApply, MaskBlendAtTheMasksEnds) {
    Files files;
    files.images["l.png"] = filled(2, 1, {200, 100, 0, 1});
    // Serves as the working image and as the mask, whose values are its alpha bytes, 255 and 0.
    const Image original{2, 1, {10, 20, 30, 255, 10, 20, 30, 0}};
    const auto out =
        of({{Step::MaskBlend{"l.png", mask_of(Source::original())}}}).apply(original, files.decode());
    ASSERT_TRUE(out.ok()) << out.error();
    // Where the mask is 255 the layer replaces the colour exactly, and where it is 0 nothing
    // changes. The alpha comes from the working image in both, never from the layer's 1.
    EXPECT_EQ(out->pixels, (std::vector<uint8_t>{200, 100, 0, 255, 10, 20, 30, 0}));
}

TEST(RecipeApply, MatteFlattensOntoTheColour) {
    Files files;
    const Image work{3, 1, {1, 2, 3, 0, 40, 50, 60, 255, 200, 200, 200, 128}};
    const auto out = of({{Step::Matte{{0, 10, 255}}}}).apply(work, files.decode());
    ASSERT_TRUE(out.ok());
    // Alpha 128 gives (200 × 128 + 0 × 127) / 255 ≈ 100.4 for red, (25,600 + 10 × 127) / 255 ≈
    // 105.4 for green and (25,600 + 255 × 127) / 255 ≈ 227.4 for blue. Alpha itself is kept, so
    // the flattened pixels stay as transparent as before.
    EXPECT_EQ(out->pixels, (std::vector<uint8_t>{0, 10, 255, 0, 40, 50, 60, 255, 100, 105, 227, 128}));
}

TEST(RecipeApply, ALayerAtTheBaseSizeAfterAResizeFails) {
    Files files;
    files.images["l.png"] = filled(4, 4, {1, 1, 1, 255});
    // Layers are not scaled to fit. The 4 × 4 layer matches the base, but the working image is 8 ×
    // 8 by the time the overlay runs, and that is the size it is held against.
    const auto out = of({resize_to(8, 8, Filter::bilinear), {Step::Overlay{"l.png"}}})
                         .apply(filled(4, 4, {5, 5, 5, 255}), files.decode());
    EXPECT_EQ(out.error(), "Texture recipe layer size [4, 4] does not match [8, 8]");
    files.images["wide.png"] = filled(64, 32, {1, 1, 1, 255});
    // The uneven 64 × 32 layer shows that the message gives the width first.
    EXPECT_EQ(of({resize_to(128, 128), {Step::Blend{"wide.png", 1}}})
                  .apply(filled(4, 4, {5, 5, 5, 255}), files.decode())
                  .error(),
              "Texture recipe layer size [64, 32] does not match [128, 128]");
}

TEST(RecipeApply, AMaskFromCurrentReadsTheWorkingImage) {
    Files files;
    files.images["red.png"] = filled(4, 4, {200, 0, 0, 255});
    const Image original{2, 2, {10, 0, 0, 255, 20, 0, 0, 255, 30, 0, 0, 255, 40, 0, 0, 255}};
    // The blend at weight 1 makes all red bytes 200 before the mask is read, so the alpha becomes
    // 200. Read from the original, it would have been 10 to 40.
    const auto out = of({resize_to(4, 4), {Step::Blend{"red.png", 1}}, {Step::Alpha{mask_of(Source::current(), Channel::red)}}})
                         .apply(original, files.decode());
    ASSERT_TRUE(out.ok()) << out.error();
    EXPECT_EQ(*out, filled(4, 4, {200, 0, 0, 200}));
    // From the original, the same mask is the original's red brought to 4 × 4.
    const auto from_original = of({resize_to(4, 4), {Step::Alpha{mask_of(Source::original(), Channel::red)}}})
                                   .apply(original, files.decode());
    // Nearest sampling turns each of the 2 × 2 source pixels into a 2 × 2 block, so the four
    // corners of the 4 × 4 result show the four source values, with 20 to the right of 10 and 30
    // below it.
    EXPECT_EQ(pixel_at(*from_original, 0, 0)[3], 10);
    EXPECT_EQ(pixel_at(*from_original, 3, 0)[3], 20);
    EXPECT_EQ(pixel_at(*from_original, 0, 3)[3], 30);
    EXPECT_EQ(pixel_at(*from_original, 3, 3)[3], 40);
}

TEST(RecipeApply, AMaskFileIsBroughtToTheWorkingSize) {
    Files files;
    // Column x holds 16x in red, 0 to 240, and all rows are alike, so the row looked at below does
    // not matter.
    Image mask{16, 16, {}};
    for (uint32_t y = 0; y < 16; ++y)
        for (uint32_t x = 0; x < 16; ++x) mask.pixels.insert(mask.pixels.end(), {uint8_t(x * 16), 0, 0, 255});
    files.images["mask.png"] = mask;
    const auto out = of({{Step::Alpha{mask_of(Source::from_file("mask.png"), Channel::red)}}})
                         .apply(filled(256, 256, {1, 2, 3, 255}), files.decode());
    ASSERT_TRUE(out.ok()) << out.error();
    // Each mask column covers 16 output columns: 15 still reads 0, 16 reads 16, and 100 falls in
    // column 6 and reads 96.
    for (const uint32_t x : {0u, 15u, 16u, 100u, 255u}) EXPECT_EQ(pixel_at(*out, x, 77)[3], (x / 16) * 16) << x;
}

TEST(MaskPixels, ChannelsAndTables) {
    Files files;
    const Image work{2, 1, {255, 255, 255, 3, 255, 0, 0, 250}};
    Mask luma = mask_of(Source::current(), Channel::luma);
    // Pure red gives 0.299 × 255 ≈ 76.2, cut to 76. The same picture is passed for both image
    // arguments, so the result does not depend on which one is the current image.
    EXPECT_EQ(*luma.pixels(work, work, files.decode()), (std::vector<uint8_t>{255, 76}));
    Mask alpha = mask_of(Source::current());
    for (int v = 0; v < 256; ++v) {
        alpha.before.push_back(uint8_t(255 - v));
        alpha.after.push_back(uint8_t(v / 2));
    }
    // `before` is applied first and `after` to its result: 3 → 252 → 126 and 250 → 5 → 2. In the
    // other order the first pixel would come out as 254.
    EXPECT_EQ(*alpha.pixels(work, work, files.decode()), (std::vector<uint8_t>{126, 2}));
}

TEST(MaskPixels, AnIntermediateSizeResamplesTwice) {
    Files files;
    files.images["m.png"] = Image{4, 1, {0, 0, 0, 255, 255, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0, 255}};
    const Image work = filled(2, 1, {0, 0, 0, 255});
    Mask direct = mask_of(Source::from_file("m.png"), Channel::red);
    direct.filter = Filter::bilinear;
    const auto one = *direct.pixels(work, work, files.decode());
    // Straight from 4 to 2 columns, each output leans towards its own end of the 0, 255, 0, 255
    // pattern, so the two values differ.
    EXPECT_NE(one[0], one[1]);
    Mask twice = direct;
    // Passing through a single pixel leaves one value to spread over both columns. It is the mean
    // of two 0s and two 255s, 127.5, and the tolerance of 1 below allows for rounding.
    twice.intermediate_size = std::array<uint32_t, 2>{1, 1};
    const auto two = *twice.pixels(work, work, files.decode());
    EXPECT_EQ(two[0], two[1]);
    EXPECT_NEAR(two[0], 127.5, 1);
}

TEST(RecipeApply, TheFirstFailureEndsTheRecipe) {
    Files files;
    const auto out = of({{Step::Overlay{"missing.png"}}, {Step::Overlay{"other.png"}}})
                         .apply(filled(1, 1, {0, 0, 0, 0}), files.decode());
    EXPECT_EQ(out.error(), "missing.png: missing");
    // The second overlay is never decoded, because the run ends at the first error, which comes
    // back with the decoder's own message.
    EXPECT_THAT(files.calls, testing::ElementsAre("missing.png"));

    files.calls.clear();
    const Recipe from_file{Source::from_file("base.png"), {{Step::Opaque{}}}};
    // The empty image does no harm here, since the recipe starts from its base file and stops when
    // that is missing.
    EXPECT_EQ(from_file.apply({}, files.decode()).error(), "base.png: missing");
    // A recipe that fails validation reads no file.
    files.calls.clear();
    // The overlay stands before the bad resize, so running step by step would have asked for a.png
    // first. The whole recipe is checked before any step starts.
    EXPECT_EQ(of({{Step::Overlay{"a.png"}}, resize_to(0, 0)}).apply({}, files.decode()).error(),
              "Texture recipe sizes must be 1–1024 pixels");
    EXPECT_TRUE(files.calls.empty());
}

TEST(RecipeApply, ABaseFileStartsTheWorkingImage) {
    Files files;
    files.images["base.png"] = filled(3, 2, {4, 5, 6, 7});
    const Recipe recipe{Source::from_file("base.png"), {{Step::Opaque{}}}};
    // The 1 × 1 image passed in is not used as the start: size and colours of the result come from
    // the 3 × 2 base file.
    const auto out = recipe.apply(filled(1, 1, {}), files.decode());
    ASSERT_TRUE(out.ok());
    EXPECT_EQ(*out, filled(3, 2, {4, 5, 6, 255}));
}

}  // namespace texture_recipe_test
