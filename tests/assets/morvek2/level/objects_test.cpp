/*
 * Covers Objects from file bytes to the stored form: parsing with a variant and a model count, the
 * reference rules, the placement counts, the file names per variant and the codec. The osd helper
 * serialises an Osd description, and small_file supplies the sample shared by the section,
 * truncation and round-trip tests. Parsing goes from the header, through the comparison of the
 * bounds count with the caller's model count, to the records and their references. Decoding
 * applies the reference limits again, so objects altered in memory are refused with the same
 * messages.
 */
#include "assets/morvek2/level/objects.h"

#include <gtest/gtest.h>

#include <string>

#include "assets/codec.h"
#include "tests/support/morvek2_files.h"

namespace morvek_assets::morvek2::level::objects {
namespace {

using morvek_test::Osd;

// Two models, two triggers and one placement of each source and kind family.
Osd small_file() {
    // Two records per section let index 1 be valid and index 2 be the first one out of range,
    // which the damage cases below rely on. Signs and sizes vary so that a swapped or wrongly
    // widened field shows up.
    return {.bounds = {{{1, -2, 3}, 40, 50, -60}, {{0, 0, 0}, 1, 2, 3}},
            .statics = {{{-100, 20, 3}, 64, 32, 1, 1}, {{0, 0, 0}, 0, 0, 0, 0x1234}},
            .dynamics = {{{5, -6, 7}, 2, 0, 5, 0x0101}, {{0, 0, 1}, 255, 0, 14, 1}},
            .triggers = {{{9, 8, -7}, -90, -3, 0xFFFF}, {{0, 0, 0}, 0, 22, 7}}};
}

TEST(Morvek2Objects, ParseReadsEverySection) {
    const Objects objects = Objects::parse(morvek_test::osd(small_file()), Variant::Extra, 2).value();
    EXPECT_EQ(objects.variant, Variant::Extra);
    EXPECT_EQ(objects.bounds, (std::vector<Bounds>{{{1, -2, 3}, 40, 50, -60}, {{0, 0, 0}, 1, 2, 3}}));
    ASSERT_EQ(objects.statics.size(), 2u);
    // Positions are scaled by 10 and the angle bytes by 16. The two angles also change places: 64
    // and 32 in the file become 1024 in the second slot and 512 in the first.
    EXPECT_EQ(objects.statics[0], (Static{{-1000, 200, 30}, {512, 1024, 0}, Model{1}}));
    EXPECT_EQ(objects.statics[1].source, StaticSource(Code{0x1234}));
    ASSERT_EQ(objects.dynamics.size(), 2u);
    // Reference 0x0101 splits into model 1 and trigger 1 for kind 5. Kind 14 takes the whole word
    // as its model and has no trigger. The angle byte is unsigned, so 255 becomes 4080 rather than
    // -16.
    EXPECT_EQ(objects.dynamics[0], (Dynamic{{50, -60, 70}, 32, 5, 1u, 1u}));
    EXPECT_EQ(objects.dynamics[1], (Dynamic{{0, 0, 10}, 4080, 14, 1u, std::nullopt}));
    // Just the position of a trigger is scaled; the other fields arrive as stored.
    EXPECT_EQ(objects.triggers, (std::vector<Trigger>{{{90, 80, -70}, -90, -3, 0xFFFF}, {{0, 0, 0}, 0, 22, 7}}));
    EXPECT_EQ(objects.static_model_count(), 1u);
    // One code static, two dynamics and two triggers. The model static is left to
    // static_model_count.
    EXPECT_EQ(objects.unrendered_count(), 5u);
}

TEST(Morvek2Objects, ReferencesAndCountsAsTheGameChecksThem) {
    struct Case {
        const char* what;
        Osd file;
        size_t models;
        std::string message;  // empty: parses
    };
    const std::vector<morvek_test::OsdBounds> four(4);
    std::vector<morvek_test::OsdBounds> many(516);
    // Limits are tested at equality, the first value that must fail. For kind 5, 0x0203 is model 3
    // in the low byte and trigger 2 in the high byte; kind 14 reads the same word as model 515,
    // hence the 516 bounds. The failing kind 3 and kind 0 rows keep their other half in range, so
    // one check is responsible. Flag 2 shows that a static naming a model need not have flag 1.
    const Case cases[] = {
        // The header alone: the mismatch comes before any record is read.
        {"bounds one short of the models", {.bounds = {}, .bounds_count = 3}, 4, "Morvek 2 object table mismatch"},
        {"kind 5 splits its word", {.bounds = four, .dynamics = {{.kind = 5, .reference = 0x0203}}, .triggers = {{}, {}, {}}}, 4, ""},
        {"kind 3 trigger equal to T", {.bounds = four, .dynamics = {{.kind = 3, .reference = 0x0200}}, .triggers = {{}, {}}}, 4,
         "Invalid Morvek 2 interactive object reference"},
        {"kind 0 model equal to the count", {.bounds = four, .dynamics = {{.kind = 0, .reference = 0x0004}}, .triggers = {{}}}, 4,
         "Invalid Morvek 2 interactive object reference"},
        {"kind 14 whole word", {.bounds = many, .dynamics = {{.kind = 14, .reference = 0x0203}}}, 516, ""},
        {"kind 14 past the models", {.bounds = four, .dynamics = {{.kind = 14, .reference = 0x0203}}}, 4,
         "Invalid Morvek 2 interactive object reference"},
        {"model static equal to the count", {.bounds = four, .statics = {{.flag = 2, .value = 4}}}, 4,
         "Morvek 2 placement references a missing object"},
        {"code static unchecked", {.bounds = four, .statics = {{.flag = 0, .value = 0x1234}}}, 4, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto objects = Objects::parse(morvek_test::osd(c.file), Variant::Base, c.models);
        if (c.message.empty()) {
            EXPECT_TRUE(objects.ok()) << objects.error();
        } else {
            EXPECT_EQ(objects.error(), c.message);
        }
    }
    // These rows are picked by position: 1 is the kind 5 split and 4 the kind 14 whole word.
    // Inserting a row above them changes what is checked here.
    const auto kind5 = Objects::parse(morvek_test::osd(cases[1].file), Variant::Base, 4).value();
    EXPECT_EQ(kind5.dynamics[0].model, 3u);
    EXPECT_EQ(kind5.dynamics[0].trigger, 2u);
    const auto kind14 = Objects::parse(morvek_test::osd(cases[4].file), Variant::Base, 516).value();
    EXPECT_EQ(kind14.dynamics[0].model, 515u);
    EXPECT_EQ(kind14.dynamics[0].trigger, std::nullopt);
}

TEST(Morvek2Objects, CountsOfRenderedAndUnrenderedPlacements) {
    const Osd file{.bounds = {{}},
                   .statics = {{.flag = 1, .value = 0}, {.value = 3}, {.value = 4}},
                   .dynamics = {{.kind = 14}, {.kind = 20}},
                   .triggers = {{}, {}, {}, {}}};
    const Objects objects = Objects::parse(morvek_test::osd(file), Variant::Base, 1).value();
    EXPECT_EQ(objects.static_model_count(), 1u);
    // Two code statics, two dynamics and four triggers make 8. Codes 3 and 4 exceed the single
    // model without harm, since codes are not references.
    EXPECT_EQ(objects.unrendered_count(), 8u);
}

TEST(Morvek2Objects, EveryShortFileGivesTheReadersMessage) {
    const Bytes whole = morvek_test::osd(small_file());
    // The model count matches the file's two bounds, so the table mismatch cannot hide the length
    // message at any cut.
    for (size_t n = 0; n < whole.size(); ++n) {
        SCOPED_TRACE(n);
        const auto objects = Objects::parse(ByteSpan(whole).first(n), Variant::Base, 2);
        ASSERT_FALSE(objects.ok());
        // Searching backwards from position 0 can match nowhere but at the start, which makes this
        // a prefix test.
        EXPECT_EQ(objects.error().rfind("Missing asset bytes ", 0), 0u) << objects.error();
    }
    // Header fields are read two bytes at a time, so five bytes fail on the third. Past the header
    // the records are requested as one block: one of each section takes 48 bytes, two of each 96.
    EXPECT_EQ(Objects::parse(ByteSpan(whole).first(5), Variant::Base, 2).error(), "Missing asset bytes 4+2, length 5");
    EXPECT_EQ(Objects::parse(ByteSpan(whole).first(20), Variant::Base, 2).error(),
              "Missing asset bytes 12+96, length 20");
    // The record bytes are counted in 64 bits.
    const Osd full{.static_count = 0xFFFF, .dynamic_count = 0xFFFF, .trigger_count = 0xFFFF, .bounds_count = 0xFFFF};
    EXPECT_EQ(Objects::parse(morvek_test::osd(full), Variant::Base, 0xFFFF).error(),
              "Missing asset bytes 12+3145680, length 12");
}

TEST(Morvek2Objects, VariantsNameTheirFiles) {
    const std::array<std::pair<std::string_view, std::string_view>, 4> files = {{
        {"map.osd", "mapOBJ.arc"},
        {"map2.osd", "mapOBJ2.arc"},
        {"map_e.osd", "mapOBJe.arc"},
        {"map_e2.osd", "mapOBJe2.arc"},
    }};
    // The position in kVariants must equal the enumerator's value, and the table above is indexed
    // by it, so a new variant needs a row in the same place.
    for (size_t i = 0; i < kVariants.size(); ++i) {
        EXPECT_EQ(size_t(kVariants[i]), i);
        EXPECT_EQ(placement_file(kVariants[i]), files[i].first);
        EXPECT_EQ(object_archive(kVariants[i]), files[i].second);
    }
}

TEST(Morvek2Objects, RoundTripsAndRefusesDecodedReferencesParseWouldNotGive) {
    const Objects parsed = Objects::parse(morvek_test::osd(small_file()), Variant::Base, 2).value();
    for (const Variant variant : kVariants) {
        Objects objects = parsed;
        objects.variant = variant;
        const Bytes bytes = codec::encode(objects);
        // The variant is the first stored byte, so reordering its values would change the meaning
        // of data already encoded.
        EXPECT_EQ(bytes[0], uint8_t(variant));
        EXPECT_EQ(codec::decode<Objects>(bytes).value(), objects);
    }
    // A static source is its variant number, then the payload.
    EXPECT_EQ(codec::encode(StaticSource(Code{5})), (Bytes{1, 5}));
    // Code is alternative 1 and 2 is unknown, which leaves 0 for Model. Swapping the alternatives
    // would break the stored form.
    EXPECT_EQ(codec::decode<StaticSource>(Bytes{2, 5}).error(), "Unknown variant index 2");

    struct Case {
        const char* what;
        void (*damage)(Objects&);
        std::string message;
    };
    // The sample has two bounds and two triggers, so index 2 is the first refused for either. The
    // rows with an empty message mark what decoding leaves alone: an absent dynamic model and a
    // code of any relation to the bounds.
    const Case cases[] = {
        {"static model past the bounds", [](Objects& o) { o.statics[0].source = Model{2}; },
         "Morvek 2 placement references a missing object"},
        {"dynamic model past the bounds", [](Objects& o) { o.dynamics[1].model = 2; },
         "Invalid Morvek 2 interactive object reference"},
        {"trigger past the triggers", [](Objects& o) { o.dynamics[0].trigger = 2; },
         "Invalid Morvek 2 interactive object reference"},
        {"a dynamic without a model", [](Objects& o) { o.dynamics[1].model.reset(); }, ""},
        {"a code past the bounds", [](Objects& o) { o.statics[1].source = Code{900}; }, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Objects damaged = parsed;
        c.damage(damaged);
        const auto decoded = codec::decode<Objects>(codec::encode(damaged));
        if (c.message.empty()) {
            // Comparing with the damaged copy shows that an accepted oddity survives unchanged
            // instead of being normalised.
            EXPECT_EQ(decoded.value(), damaged);
        } else {
            EXPECT_EQ(decoded.error(), c.message);
        }
    }
}

}  // namespace
}  // namespace morvek_assets::morvek2::level::objects
