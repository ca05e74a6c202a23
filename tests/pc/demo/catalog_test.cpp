// Showcase catalogs: bytes read strictly into clips, and the first clip that
// breaks a rule named in one message.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "assets/codec_json.h"
#include "pc/demo/catalog.h"
#include "tests/support/demo_clip.h"

namespace demo_catalog_test {
namespace {

namespace catalog = morvek_pc::demo::catalog;
using catalog::Clip;
using catalog::Feature;
using catalog::Shot;
using Name = Feature::Name;
using Json = morvek_assets::codec::Json;

// The parser gets a pointer into the caller's text, so the text has to live through the call.
// Temporaries such as the result of dump() do, since they last until the end of the full
// expression.
morvek_assets::Result<std::vector<Clip>> parse_text(std::string_view text) {
    return catalog::parse({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
}

// The baseline breaks no rule, so a test that changes one thing knows what caused the fault. The
// title and description are filled in because blank ones are refused, and the default id is the
// 'harbour' that the expected messages quote.
Clip valid(std::string id = "harbour") {
    Clip clip = morvek_test::demo_clip(std::move(id), "Harbour", 30, Feature{.name = Name::Lanterns});
    clip.description = "Lanterns light the harbour at dusk.";
    clip.mission = 1;
    return clip;
}

// Sets the name alone; the members that carry a feature's data, such as studio or assist, keep
// their defaults.
Feature named(Name name) { return Feature{.name = name}; }

// The first number of each input pair is a count of frames, so this scene runs 30 + 60 = 90 of
// them, well under the 3600 a scene may have.
morvek_pc::demo::randomized::Scene staging() {
    morvek_pc::demo::randomized::Scene scene;
    scene.inputs = {{30, 0x0010}, {60, 0}};
    return scene;
}

// Feature and scene are set together because either one without the other is refused. The id
// 'roll' is the one quoted by the expected shot message.
Clip randomizer_clip() {
    Clip clip = valid("roll");
    clip.feature = named(Name::Randomizer);
    clip.randomizer = staging();
    return clip;
}

TEST(DemoCatalog, ClipsComeBackAsWritten) {
    // Parsing also applies the catalog's rules, so even a clip with nearly everything set has to
    // be a legal combination. The alternate outfit needs character 1, and a recording needs the
    // artwork feature together with the gameplay shot.
    Clip full = valid("full-clip");
    full.character = 1;
    full.alternate_outfit = true;
    full.preset = 12;
    full.shot = Shot::Gameplay;
    full.feature = named(Name::Artwork);
    full.artwork = true;
    full.fog = false;
    full.recording = catalog::Recording{"runs/dusk.txt", 90};
    full.hud = true;
    full.sharp_text = true;
    // The warm-up of 60, like preset 12 and music 18, is the highest accepted value; 61, 13 and 19
    // are refused in the table of faults.
    full.weather_warmup = 60;
    full.music = 18;
    Clip studio = valid("studio-views");
    studio.feature = Feature{.name = Name::Studio, .studio = morvek_pc::demo::studio::Feature::Views};
    // A studio clip seen from the player would be refused, so the wide shot belongs to the
    // feature.
    studio.shot = Shot::Wide;
    Clip assist = valid("assist");
    assist.feature = Feature{.name = Name::AttackAssist, .assist = true};
    Clip path = valid("path");
    // The eye slides 800 sideways while staying 2000 in front of the target, so the path never
    // meets it. The double braces on end_eye are one pair for the optional and one for the array
    // inside.
    path.camera = morvek_pc::demo::framing::Path{.eye = {0, -500, -2000}, .target = {0, 0, 0}, .end_eye = {{800, -500, -2000}}};
    Clip front = valid("front");
    front.feature = named(Name::ShopLighting);
    front.shot = Shot::Wide;
    // A front-end clip takes missions 1 to 10, so this is the upper end; it also needs the wide
    // shot, artwork or shop-lighting, and no camera.
    front.mission = 10;
    front.frontend = morvek_pc::frontend::showcase::Scene{morvek_pc::frontend::showcase::Menu::Shop, "ja"};
    const std::vector<Clip> clips{full, studio, assist, path, front, randomizer_clip()};
    const auto read = parse_text(morvek_test::demo_catalog_text(clips));
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(*read, clips);
}

// A feature without data may be written as a bare name or as an object holding null. One with data
// is an object whose value is that data: {"remake": "grapple"} sets both the name and the remake
// member.
TEST(DemoCatalog, FeaturesAndShotsReadInTheirForms) {
    struct Case {
        Json feature;
        Feature expected;
    };
    const Case cases[] = {
        {"lanterns", named(Name::Lanterns)},
        {Json{{"lanterns", nullptr}}, named(Name::Lanterns)},
        {Json{{"attack-assist", true}}, Feature{.name = Name::AttackAssist, .assist = true}},
        {Json{{"remake", "grapple"}}, Feature{.name = Name::Remake, .remake = morvek_pc::demo::remake::Feature::Grapple}},
        {Json{{"enemy-behavior", "coward"}},
         Feature{.name = Name::EnemyBehavior, .behavior = morvek_core::ai::profiles::Combat::Coward}},
    };
    for (const Case& c : cases) {
        // The clip is edited as JSON, since a Clip holds just the resulting value and cannot say
        // which written form to use.
        Json clip = morvek_test::demo_clip_json(valid());
        clip["feature"] = c.feature;
        // The object form of a shot rides along in each case, so it is checked next to every form
        // of feature.
        clip["shot"] = Json{{"player", nullptr}};
        const auto read = parse_text(Json::array({clip}).dump());
        ASSERT_TRUE(read.ok()) << c.feature.dump() << ": " << read.error();
        EXPECT_EQ(read->front().feature, c.expected) << c.feature.dump();
        EXPECT_EQ(read->front().shot, Shot::Player);
    }
}

// These faults arise while the text is being read into clips. Their messages start with "Demo
// catalog: " and give a line, whereas the rule faults tested further down have neither.
TEST(DemoCatalog, ReaderFaultsNameTheirPlace) {
    struct Case {
        const char* what;
        // Receives a valid clip as JSON and breaks it in one place.
        std::function<void(Json&)> edit;
        const char* part;
    };
    // The value 65536 is one more than 16 bits can hold, so it is refused as a number before the
    // duration rule of 2 to 120 seconds is reached. A mission of -1 likewise fails in reading, not
    // as a scene out of range.
    const Case cases[] = {
        {"unknown clip key", [](Json& j) { j["speed"] = 2; }, "unknown field `speed`"},
        {"missing shot", [](Json& j) { j.erase("shot"); }, "missing field `shot`"},
        {"unknown recording key",
         [](Json& j) { j["recording"] = {{"path", "a.txt"}, {"loop", true}}; }, "unknown field `loop`"},
        {"unknown scene key",
         [](Json& j) {
             // The feature and a complete scene go in first, which leaves the extra zoom key as
             // the sole fault.
             j["feature"] = "randomizer";
             j["randomizer"] = morvek_assets::codec::to_json(staging());
             j["randomizer"]["zoom"] = 1;
         },
         "unknown field `zoom`"},
        {"unknown feature", [](Json& j) { j["feature"] = "fireworks"; }, "unknown variant `fireworks`"},
        {"data feature as a name", [](Json& j) { j["feature"] = "studio"; }, "invalid type"},
        {"unknown studio name", [](Json& j) { j["feature"] = {{"studio", "garden"}}; }, "unknown variant `garden`"},
        {"seconds beyond 16 bits", [](Json& j) { j["seconds"] = 65536; }, "invalid value"},
        {"negative mission", [](Json& j) { j["mission"] = -1; }, "invalid value"},
        {"a camera missing its target", [](Json& j) { j["camera"] = {{"eye", {0, 0, 0}}}; }, "missing field `target`"},
    };
    for (const Case& c : cases) {
        Json clip = morvek_test::demo_clip_json(valid());
        c.edit(clip);
        const auto read = parse_text(Json::array({clip}).dump());
        ASSERT_FALSE(read.ok()) << c.what;
        EXPECT_TRUE(read.error().starts_with("Demo catalog: ")) << c.what << ": " << read.error();
        // Only a part of the message is compared, because the rest carries a position that depends
        // on how the text is laid out.
        EXPECT_NE(read.error().find(c.part), std::string::npos) << c.what << ": " << read.error();
        EXPECT_NE(read.error().find("line "), std::string::npos) << c.what << ": " << read.error();
    }
    // A catalog has to be an array at the top level, so even an empty object is refused by its
    // type; the next line gives an array that never closes.
    EXPECT_TRUE(parse_text("{}").error().starts_with("Demo catalog: invalid type"));
    EXPECT_TRUE(parse_text("[").error().starts_with("Demo catalog: "));
}

TEST(DemoCatalog, TheFirstFaultyClipIsNamed) {
    // The offending id is appended as it stands, so for an empty id the message ends right after
    // the colon and space.
    const std::string ids = "Demo clip ID must be unique, lowercase letters/digits/hyphens: ";
    // One message covers duration, mission, character, outfit, preset, warm-up, music and blank
    // texts. It does not tell which was wrong, so each case changes just the field it is about.
    const std::string ranges = "Invalid duration, scene, preset or caption for demo 'harbour'";
    const std::string cinematics = "Demo 'harbour' must pair the cinematics feature and cinematic shot";
    const std::string studio = "Studio demo 'harbour' supplies its own scene and camera";
    // A fault inside the scene is reported without the clip's id, while a shot that does not suit
    // the scene names the clip.
    const std::string staging_fault = "Invalid randomizer demo staging";
    const std::string roll_shot = "Invalid randomizer shot in 'roll'";
    const std::string front = "Demo 'harbour' frontend needs artwork/shop-lighting, wide, mission 1–10 and no camera";
    using Clips = std::vector<Clip>;
    // The numbered ids are unique and well formed, so the count alone decides whether the list is
    // accepted.
    const auto many = [](size_t n) {
        Clips clips;
        for (size_t i = 0; i < n; ++i) clips.push_back(valid("clip-" + std::to_string(i)));
        return clips;
    };
    // The clip is taken by value and the default is built anew on each call, so no edit leaks into
    // the next case.
    const auto one = [](std::function<void(Clip&)> edit, Clip clip = valid()) {
        edit(clip);
        return Clips{clip};
    };
    const auto roll = [&](std::function<void(Clip&)> edit) { return one(std::move(edit), randomizer_clip()); };
    const auto frontend = [&](std::function<void(Clip&)> edit) {
        // The edit runs last, so a case can undo a single part of the valid front-end setup, such
        // as putting the shot back to the player.
        return one([&](Clip& c) {
            c.feature = named(Name::Artwork);
            c.shot = Shot::Wide;
            c.frontend = morvek_pc::frontend::showcase::Scene{};
            edit(c);
        });
    };
    struct Case {
        const char* what;
        Clips clips;
        std::string message;  // empty: accepted
    };
    // Most limits are tried on both sides: 2 and 120 seconds pass, 1 and 121 do not; 3000 + 600
    // frames pass, 3000 + 601 do not. Cases with two faults fix the order of the checks. A front
    // end with mission 0 and language "de" must report the language, so that is checked before the
    // mission. In the last case the second clip's duration is reported and the third clip's
    // capital letter is not.
    const Case cases[] = {
        {"no clips", {}, "Demo catalog needs 1–128 clips"},
        {"one clip", many(1), ""},
        {"128 clips", many(128), ""},
        {"129 clips", many(129), "Demo catalog needs 1–128 clips"},
        {"capital", one([](Clip& c) { c.id = "Harbour"; }), ids + "Harbour"},
        {"underscore", one([](Clip& c) { c.id = "har_bour"; }), ids + "har_bour"},
        {"empty id", one([](Clip& c) { c.id = ""; }), ids},
        {"65 bytes", one([](Clip& c) { c.id = std::string(65, 'a'); }), ids + std::string(65, 'a')},
        {"64 bytes", one([](Clip& c) { c.id = std::string(64, 'a'); }), ""},
        {"repeated id", Clips{valid("a"), valid("b"), valid("a")}, ids + "a"},
        {"1 second", one([](Clip& c) { c.seconds = 1; }), ranges},
        {"2 seconds", one([](Clip& c) { c.seconds = 2; }), ""},
        {"120 seconds", one([](Clip& c) { c.seconds = 120; }), ""},
        {"121 seconds", one([](Clip& c) { c.seconds = 121; }), ranges},
        {"mission 11", one([](Clip& c) { c.mission = 11; }), ranges},
        {"mission 0", one([](Clip& c) { c.mission = 0; }), ""},
        {"character 2", one([](Clip& c) { c.character = 2; }), ranges},
        {"character -1", one([](Clip& c) { c.character = -1; }), ranges},
        {"outfit on Vendaryo", one([](Clip& c) { c.alternate_outfit = true; }), ranges},
        {"outfit on Quira", one([](Clip& c) { c.alternate_outfit = true, c.character = 1; }), ""},
        {"preset 13", one([](Clip& c) { c.preset = 13; }), ranges},
        {"warm-up 61", one([](Clip& c) { c.weather_warmup = 61; }), ranges},
        {"music 19", one([](Clip& c) { c.music = 19; }), ranges},
        {"blank title", one([](Clip& c) { c.title = "   "; }), ranges},
        {"blank description", one([](Clip& c) { c.description = "\t\n"; }), ranges},
        {"cinematics wide", one([](Clip& c) { c.feature = named(Name::Cinematics), c.shot = Shot::Wide; }), cinematics},
        {"moon cinematic", one([](Clip& c) { c.feature = named(Name::Moon), c.shot = Shot::Cinematic; }), cinematics},
        {"cinematics cinematic", one([](Clip& c) { c.feature = named(Name::Cinematics), c.shot = Shot::Cinematic; }), ""},
        {"studio from the player",
         one([](Clip& c) { c.feature = Feature{.name = Name::Studio, .studio = morvek_pc::demo::studio::Feature::Views}; }),
         studio},
        {"studio with a camera",
         one([](Clip& c) {
             // With the wide shot in place the camera is the only thing wrong, which separates
             // this case from the one before it.
             c.feature = named(Name::Studio), c.shot = Shot::Wide;
             c.camera = morvek_pc::demo::framing::Path{.eye = {0, 0, 0}, .target = {0, 0, 1000}};
         }),
         studio},
        {"camera through its target",
         one([](Clip& c) {
             // The eye travels from x = -1000 to x = 1000 along the line through the target, so
             // halfway it stands exactly on it: -1000 + 0.5 × 2000 = 0. Both end points are clear
             // of the target, so checking those alone would not find this.
             c.camera = morvek_pc::demo::framing::Path{.eye = {-1000, 0, 0}, .target = {0, 0, 0}, .end_eye = {{1000, 0, 0}}};
         }),
         "Demo 'harbour': Camera path crosses its target"},
        {"camera field of view", one([](Clip& c) { c.camera = morvek_pc::demo::framing::Path{.target = {0, 0, 900}, .fov = 9.99f}; }),
         "Demo 'harbour': Invalid camera position or field of view"},
        {"randomizer feature alone", one([](Clip& c) { c.feature = named(Name::Randomizer); }),
         "Demo 'harbour' needs a randomizer scene with its feature"},
        {"randomizer scene alone", one([](Clip& c) { c.randomizer = staging(); }),
         "Demo 'harbour' needs a randomizer scene with its feature"},
        {"a staged roll", roll([](Clip&) {}), ""},
        {"seed of another format", roll([](Clip& c) { c.randomizer->run.document.version = 2; }),
         "Unsupported randomizer format/version; use a version 1 seed document"},
        {"3600 frames", roll([](Clip& c) { c.randomizer->inputs = {{3000, 1}, {600, 2}}; }), ""},
        {"3601 frames", roll([](Clip& c) { c.randomizer->inputs = {{3000, 1}, {601, 2}}; }), staging_fault},
        {"a 0-frame pair", roll([](Clip& c) { c.randomizer->inputs = {{10, 1}, {0, 2}}; }), staging_fault},
        {"eight tabs", roll([](Clip& c) { c.randomizer->menu_tabs.assign(8, 0); }), staging_fault},
        {"tab 7", roll([](Clip& c) { c.randomizer->menu_tabs = {0, 7}; }), staging_fault},
        {"item 20", roll([](Clip& c) { c.randomizer->item = 20; }), staging_fault},
        {"spawn beyond the world", roll([](Clip& c) { c.randomizer->spawn = {{0, 320001, 0}}; }), staging_fault},
        {"spawn at the edge", roll([](Clip& c) { c.randomizer->spawn = {{-320000, 0, 320000}}; }), ""},
        {"distance 799.9", roll([](Clip& c) { c.randomizer->distance = 799.9f; }), staging_fault},
        {"distance 30000", roll([](Clip& c) { c.randomizer->distance = 30000.0f; }), ""},
        {"engage from the player", roll([](Clip& c) { c.randomizer->engage = true; }), roll_shot},
        {"engage on a guard", roll([](Clip& c) { c.randomizer->engage = true, c.shot = Shot::Guard; }), ""},
        {"roll with a recording", roll([](Clip& c) { c.recording = catalog::Recording{"a.txt", 0}; }), roll_shot},
        {"roll in gameplay without a recording", roll([](Clip& c) { c.shot = Shot::Gameplay; }), ""},
        {"gameplay without recording", one([](Clip& c) { c.shot = Shot::Gameplay; }),
         "Demo 'harbour' gameplay shot needs a recording"},
        {"recording with moon",
         one([](Clip& c) { c.feature = named(Name::Moon), c.shot = Shot::Gameplay, c.recording = catalog::Recording{"a.txt", 0}; }),
         "Demo 'harbour' recordings require the artwork feature and gameplay shot"},
        {"front end", frontend([](Clip&) {}), ""},
        {"front end in training", frontend([](Clip& c) { c.mission = 0; }), front},
        {"front end from the player", frontend([](Clip& c) { c.shot = Shot::Player; }), front},
        {"front end of the moon", frontend([](Clip& c) { c.feature = named(Name::Moon); }), front},
        {"front end in a bad language", frontend([](Clip& c) { c.mission = 0, c.frontend->language_code = "de"; }),
         "Frontend demo language must be en, ja, fr or it"},
        {"first fault wins", Clips{valid("good"), one([](Clip& c) { c.seconds = 1; }).front(), valid("Bad")}, ranges},
    };
    // The asserts in this loop leave the whole test, so a case that is wrongly accepted or refused
    // keeps the later ones from running; a wrong message or value is recorded and the loop goes
    // on.
    for (const Case& c : cases) {
        const auto read = parse_text(morvek_test::demo_catalog_text(c.clips));
        if (c.message.empty()) {
            ASSERT_TRUE(read.ok()) << c.what << ": " << read.error();
            // Being accepted is not enough: the clips at the limits must also come back unchanged,
            // not clamped.
            EXPECT_EQ(*read, c.clips) << c.what;
        } else {
            ASSERT_FALSE(read.ok()) << c.what;
            // The whole message is compared here, including the clip it names, since rule faults
            // carry no position that could vary.
            EXPECT_EQ(read.error(), c.message) << c.what;
        }
    }
}

}  // namespace
}  // namespace demo_catalog_test
