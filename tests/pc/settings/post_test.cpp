/*
 * Follows Post through its whole JSON path: reading, limiting with validate, and writing back out.
 * Expected values start from kEmpty, a literal copy of the defaults, and with applies a case's
 * change to it. Reading keeps extreme numbers as long as they fit their type, so the limits show
 * only in the validate test. Temperature is the one signed number, which gives it a lower limit
 * below zero and a different set of refusals.
 */
#include "pc/settings/post.h"

#include <gtest/gtest.h>

#include "tests/support/json_checks.h"

namespace morvek_pc::settings::post {
namespace {

namespace codec = morvek_assets::codec;

// The group an empty object gives, value by value.
constexpr Post kEmpty{.enabled = false,
                      .bloom = 15,
                      .bloom_threshold = 100,
                      .occlusion = 35,
                      .occlusion_radius = 8,
                      .filmic = true,
                      .contrast = 100,
                      .saturation = 100,
                      .temperature = 0,
                      .gamma = 100,
                      .vignette = 0,
                      .sharpen = 0,
                      .fog_tint = 1,
                      .haze = 0};

// Starts from kEmpty rather than from Post's own initializers, so the expected values do not
// follow an accidental change of those defaults.
Post with(void (*change)(Post&)) {
    Post p = kEmpty;
    change(p);
    return p;
}

TEST(PostRead, ObjectsAndArrays) {
    // The nine-element array stops at temperature, so gamma and the fields after it keep their
    // defaults. Contrast 65535 and temperature -32768 are the ends of their types' ranges and are
    // read without being limited.
    morvek_test::expect_json_reads<Post>({
        {"{}", kEmpty},
        {"[]", kEmpty},
        {R"({"temperature": -50})", with([](Post& p) { p.temperature = -50; })},
        {R"({"temperature": -32768, "contrast": 65535})",
         with([](Post& p) {
             p.temperature = -32768;
             p.contrast = 65535;
         })},
        {R"({"filmic": false})", with([](Post& p) { p.filmic = false; })},
        {"[true, 1, 2, 3, 4, false, 6, 7, -20]",
         with([](Post& p) {
             p.enabled = true;
             p.bloom = 1;
             p.bloom_threshold = 2;
             p.occlusion = 3;
             p.occlusion_radius = 4;
             p.filmic = false;
             p.contrast = 6;
             p.saturation = 7;
             p.temperature = -20;
         })},
    });
}

TEST(PostRead, Refusals) {
    // Temperature is refused one step outside -32768 to 32767, with i16 named in the message where
    // the unsigned fields name u16. The long array has 15 elements for 14 fields, and column 55 is
    // where the fifteenth starts.
    morvek_test::expect_json_refused<Post>({
        {R"({"temperature": -32769})", "invalid value: integer `-32769`, expected i16 at line 1 column 22"},
        {R"({"temperature": 32768})", "invalid value: integer `32768`, expected i16 at line 1 column 21"},
        {R"({"contrast": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 15"},
        {R"({"filmic": 0})", "invalid type: integer `0`, expected a boolean at line 1 column 12"},
        {"[false, 1, 2, 3, 4, true, 6, 7, 8, 9, 10, 11, 12, 13, 14]", "trailing characters at line 1 column 55"},
        {R"("post")", "invalid type: string \"post\", expected struct Post at line 1 column 6"},
    });
}

TEST(PostValidate, BoundsOfEveryNumber) {
    // Both functions are applied to a fresh kEmpty: in gives the object to validate, out the
    // object expected afterwards. Fields that neither touches must therefore come through validate
    // with their default values.
    struct Case {
        void (*in)(Post&);
        void (*out)(Post&);
    };
    // Bloom threshold is held to 25 to 300, occlusion radius to 2 to 20, gamma to 50 to 150 and
    // temperature to -50 to 50. Radius 1 and 21 sit just outside and move by one. The fields set
    // to 65535 together share an upper limit of 100. The last case is already in range, so its
    // switches and its negative temperature must survive unchanged.
    const Case cases[] = {
        {[](Post& p) { p.bloom_threshold = 0; }, [](Post& p) { p.bloom_threshold = 25; }},
        {[](Post& p) { p.bloom_threshold = 1000; }, [](Post& p) { p.bloom_threshold = 300; }},
        {[](Post& p) { p.occlusion_radius = 0; }, [](Post& p) { p.occlusion_radius = 2; }},
        {[](Post& p) { p.occlusion_radius = 1; }, [](Post& p) { p.occlusion_radius = 2; }},
        {[](Post& p) { p.occlusion_radius = 21; }, [](Post& p) { p.occlusion_radius = 20; }},
        {[](Post& p) { p.contrast = 10; }, [](Post& p) { p.contrast = 50; }},
        {[](Post& p) { p.gamma = 200; }, [](Post& p) { p.gamma = 150; }},
        {[](Post& p) { p.temperature = -80; }, [](Post& p) { p.temperature = -50; }},
        {[](Post& p) { p.temperature = 80; }, [](Post& p) { p.temperature = 50; }},
        {[](Post& p) { p.temperature = -32768; }, [](Post& p) { p.temperature = -50; }},
        {[](Post& p) { p.fog_tint = 7; }, [](Post& p) { p.fog_tint = 3; }},
        {[](Post& p) { p.saturation = 250; }, [](Post& p) { p.saturation = 200; }},
        {[](Post& p) { p.bloom = p.occlusion = p.vignette = p.sharpen = p.haze = 65535; },
         [](Post& p) { p.bloom = p.occlusion = p.vignette = p.sharpen = p.haze = 100; }},
        {[](Post& p) { p.gamma = p.contrast = 0; }, [](Post& p) { p.gamma = p.contrast = 50; }},
        {[](Post& p) {
             p.enabled = true;
             p.filmic = false;
             p.temperature = -7;
         },
         [](Post& p) {
             p.enabled = true;
             p.filmic = false;
             p.temperature = -7;
         }},
    };
    for (const Case& c : cases) {
        Post p = with(c.in);
        p.validate();
        // The message rebuilds the input from c.in because validate has already changed p.
        EXPECT_EQ(p, with(c.out)) << codec::to_json_text(with(c.in));
    }
}

TEST(PostWrite, EveryKeyInOrder) {
    // Keys are written in declaration order, including those still at their defaults, and a
    // negative temperature keeps its sign. Renaming or reordering a field changes this text.
    EXPECT_EQ(codec::compact(codec::to_json(with([](Post& p) { p.temperature = -20; }))),
              R"({"enabled":false,"bloom":15,"bloom_threshold":100,"occlusion":35,"occlusion_radius":8,)"
              R"("filmic":true,"contrast":100,"saturation":100,"temperature":-20,"gamma":100,"vignette":0,)"
              R"("sharpen":0,"fog_tint":1,"haze":0})");
    EXPECT_EQ(codec::read_json<Post>(std::string_view(codec::pretty(codec::to_json(kEmpty)))).value_or(Post{}), kEmpty);
}

}  // namespace
}  // namespace morvek_pc::settings::post
