/*
 * Pins the byte and JSON forms of the stage's records, such as water, camera, missions, effects
 * and training, and the values that fresh records start with. The template helpers take a value
 * through encode and decode, or through JSON text and back, and compare the result; the early
 * tests feed them filled-in records from the shared world fixtures. Later tests spell out exact
 * bytes, with signed numbers zig-zagged and larger ones spilling into further varint bytes, so a
 * moved or retyped field shows. The last two tests damage good data and check the error it yields.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "assets/codec.h"
#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "assets/morvek2/camera.h"
#include "tests/support/codec_checks.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2 {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::Bytes;
using morvek_test::expect_refused;
using morvek_test::expect_truncations_end_early;

// Encoding the decoded copy again must give the same bytes, which catches a difference that the
// type's equality would ignore. A failed ASSERT leaves only this helper, so back is not
// dereferenced and the calling test goes on with its next record.
template <class T>
void expect_round_trip(const T& value, const char* name) {
    SCOPED_TRACE(name);
    const Bytes bytes = codec::encode(value);
    auto back = codec::decode<T>(bytes);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, value);
    EXPECT_EQ(codec::encode(*back), bytes);
}

// T must be default constructible, since a fresh T{} is tried as well. The inequality guards the
// fixture: a busy record equal to T{} would just test the same bytes twice.
template <class T>
void expect_busy_round_trip(const T& busy, const char* name) {
    expect_round_trip(busy, name);
    expect_round_trip(T{}, name);
    EXPECT_NE(busy, T{}) << name;
    SCOPED_TRACE(name);
    expect_truncations_end_early<T>(codec::encode(busy));
}

// Goes through compact text and not straight from the JSON tree, so writing and parsing the text
// are covered too. The view passed to read_json points into text, which lives until the helper
// returns.
template <class T>
void expect_json_round_trip(const T& value, const char* name) {
    const std::string text = codec::compact(codec::to_json(value));
    const auto back = codec::read_json<T>(std::string_view(text));
    ASSERT_TRUE(back.ok()) << name << ": " << back.error() << "\n" << text;
    EXPECT_EQ(*back, value) << name;
}

TEST(Morvek2StageRecords, BusyAndInitialRecordsRoundTrip) {
    expect_busy_round_trip(morvek_test::busy_cursor(), "cursor");
    expect_busy_round_trip(morvek_test::busy_probe_options(), "probe options");
    expect_busy_round_trip(morvek_test::busy_water(), "water");
    expect_busy_round_trip(morvek_test::busy_camera(), "camera");
    expect_busy_round_trip(morvek_test::busy_audio(), "audio");
    expect_busy_round_trip(morvek_test::busy_hud(), "hud");
    expect_busy_round_trip(morvek_test::busy_environment(), "environment");
    expect_busy_round_trip(morvek_test::busy_scenery_frame(), "scenery frame");
    expect_busy_round_trip(morvek_test::busy_effects(), "effects");
    expect_busy_round_trip(morvek_test::busy_effects_frame(), "effects frame");
    expect_busy_round_trip(morvek_test::busy_mission(), "mission");
    for (const auto& phase : morvek_test::mission_phases()) {
        mission::Mission m = morvek_test::busy_mission();
        m.phase = phase;
        expect_round_trip(m, "mission phase");
    }
    // Training skips the busy helper because its second sample comes from make with a tutorial,
    // not from a default T{}.
    const tutorial::Training busy = morvek_test::busy_training();
    expect_round_trip(busy, "training");
    expect_round_trip(tutorial::Training::make(busy.tutorial), "new training");
    expect_truncations_end_early<tutorial::Training>(codec::encode(busy));
}

TEST(Morvek2StageRecords, JsonFormsReadBackEqual) {
    expect_json_round_trip(morvek_test::busy_water(), "water");
    expect_json_round_trip(morvek_test::busy_probe_options(), "probe options");
    expect_json_round_trip(morvek_test::busy_camera(), "camera");
    expect_json_round_trip(morvek_test::busy_hud(), "hud");
    expect_json_round_trip(morvek_test::busy_mission(), "mission");
    expect_json_round_trip(morvek_test::busy_environment().triggers[0], "trigger");
    for (const auto& phase : morvek_test::mission_phases())
        expect_json_round_trip(phase, "phase");

    // Comparing compact text pins names and member order as well as values. A variant is an object
    // whose one key is the variant's name, a plain enum is a bare string, and an empty optional is
    // null.
    const auto mission = codec::to_json(morvek_test::busy_mission());
    EXPECT_EQ(codec::compact(mission["population"]), R"({"bosses":2,"guards":40,"civilians":3})");
    EXPECT_EQ(codec::compact(mission["phase"]), R"({"Ending":{"outcome":"Detected","remaining":63,"finished_at":-5}})");
    EXPECT_EQ(codec::compact(codec::to_json(mission::Phase{})), R"({"Playing":{"pending":null}})");
    EXPECT_EQ(codec::compact(codec::to_json(morvek_test::busy_water())), R"({"depth":"Wading","surface":-1200,"bottom":350})");
    const auto hud = codec::to_json(morvek_test::busy_hud());
    EXPECT_EQ(codec::compact(hud["frame"][10]), R"({"Breath":{"gauge":1200}})");
    EXPECT_EQ(codec::compact(hud["frame"][1]["Sprite"]["image"]), R"("Selection")");
    // An empty slot stays in the array as null, so later enemies keep their index.
    EXPECT_TRUE(hud["enemies"][1].is_null());
    // Events are never stored; their text form names the variant and its fields.
    environment::event::Debris debris;
    debris.model = 5;
    debris.age = -2;
    const auto text = codec::to_json(environment::Event{debris});
    EXPECT_EQ(text["Debris"]["model"], 5);
    EXPECT_EQ(text["Debris"]["age"], -2);
    const environment::Event shoot = environment::event::Shoot{environment::Shot::Smoke, {}, {}};
    EXPECT_EQ(codec::to_json(shoot)["Shoot"]["kind"], "Smoke");
    std::vector<std::string> keys;
    const auto camera = codec::to_json(morvek_test::busy_camera());
    // Keys are gathered in iteration order and compared as a vector, so moving a camera field
    // fails here even if no name changes.
    for (const auto& [key, value] : camera.items())
        keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"eye", "look", "roll", "mode", "previous", "direction", "initial_pitch",
                                              "snap", "underwater", "view", "counter", "orbit", "death_style",
                                              "held_yaw", "held_action", "history", "smoothing"}));
}

TEST(Morvek2StageRecords, InitialValues) {
    EXPECT_EQ(codec::encode(terrain::Cursor{}), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(codec::encode(terrain::probe::Options{}), (Bytes{0, 0}));
    EXPECT_EQ(codec::encode(physics::Water{}), (Bytes{0, 0, 0}));
    // Empty and zero: the voice byte, sixteen group frames, then the rest.
    EXPECT_EQ(codec::encode(audio::Audio{}), Bytes(1 + 16 + 4, 0));
    EXPECT_EQ(codec::encode(effects::Effects{}), (Bytes{0, 0, 0}));

    environment::Environment env;
    EXPECT_FALSE(env.fire.node.has_value());
    EXPECT_EQ(env.fire.slot, -1);
    EXPECT_EQ(env.flame_palette, 3);
    // Two defaults are not zero bytes: slot -1 is zig-zagged to 1, and palette 3 is written
    // unchanged at the end.
    EXPECT_EQ(codec::encode(env), (Bytes{0, 0, 0, 0, 0, 1, 0, 0, 0, 3}));

    hud::Hud h;
    EXPECT_EQ(h.item_colors, (hud::Hud{}.item_colors));
    for (uint8_t c : h.item_colors)
        EXPECT_EQ(c, 128);
    EXPECT_TRUE(h.frame.empty());
    EXPECT_EQ(h.enemies, (std::array<std::optional<hud::Enemy>, 5>{}));
    EXPECT_EQ(h.pickups, (std::array<std::optional<hud::Pickup>, 4>{}));
    EXPECT_EQ(h.offset + h.pulse + h.bandages + h.rotation + h.reticle_rotation, 0);
    EXPECT_FALSE(h.bandage_selected);

    // Each row of six numbers splits in order: 3, -4 and 120 become the first members of Smooth,
    // and -1, 0, 1 its nested triple. first_values fills smoothing entry 0 and second_values entry
    // 1. The rest of expected is a default camera, so make must leave the other members alone.
    morvek_assets::morvek2::camera::Tables tables;
    tables.first_values = {3, -4, 120, -1, 0, 1};
    tables.second_values = {1, 8, -60, 2, -2, 0};
    camera::Camera expected;
    expected.smoothing = {camera::Smooth{3, -4, 120, {-1, 0, 1}}, camera::Smooth{1, 8, -60, {2, -2, 0}}};
    const camera::Camera fresh = camera::Camera::make(tables);
    EXPECT_EQ(fresh, expected);
    EXPECT_TRUE(fresh.snap);
    EXPECT_FALSE(fresh.underwater);
    EXPECT_FALSE(fresh.initial_pitch.has_value());
    EXPECT_EQ(fresh.view, math::Matrix::identity());
    EXPECT_EQ(fresh.held_action, 0);

    const auto course = std::make_shared<const tutorial::Tutorial>(morvek_test::training_tutorial());
    const tutorial::Training t = tutorial::Training::make(course);
    EXPECT_EQ(t.tutorial, course);  // shared, not copied
    EXPECT_EQ(t.state, tutorial::State{});
    EXPECT_FALSE(t.playing.has_value());
}

// The members are raw bytes: 200 stays one byte, where a varint would take two.
TEST(Morvek2StageRecords, SoundIsFiveBytes) {
    EXPECT_EQ(codec::encode(audio::Sound{200, 23, 36, 127, 0}), (Bytes{200, 23, 36, 127, 0}));
    expect_truncations_end_early<audio::Sound>(Bytes{200, 23, 36, 127, 0});
}

// A phase starts with its variant index, and an optional puts a presence byte before its value, so
// a pending Detected is 1, 6. 300 is 2 times 128 plus 44, and 44 with the continuation bit is
// 0xAC, followed by 2. The number in Finished is signed: 64 zig-zags to 128 and needs 0x80 0x01,
// where an unsigned 64 would fit in one byte.
TEST(Morvek2StageRecords, MissionPhaseIsItsIndexThenItsFields) {
    using mission::Outcome;
    namespace phase = mission::phase;
    struct Case {
        const char* name;
        mission::Phase phase;
        Bytes bytes;
    };
    const Case cases[] = {
        {"playing", phase::Playing{}, {0, 0}},
        {"playing, detected pending", phase::Playing{Outcome::Detected}, {0, 1, 6}},
        // remaining 300 as a varint, finished_at -2 zig-zagged
        {"ending", phase::Ending{Outcome::QuotaReached, 300, -2}, {1, 3, 0xAC, 0x02, 3}},
        {"finished", phase::Finished{Outcome::Dead, 64}, {2, 5, 0x80, 0x01}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(codec::encode(c.phase), c.bytes) << c.name;
        EXPECT_EQ(codec::decode<mission::Phase>(c.bytes).value(), c.phase) << c.name;
    }
    // Each entry gives an offset, the byte put there and the expected error. The sample has a
    // pending outcome so that there is an outcome index at offset 2 to replace.
    expect_refused<mission::Phase>(Bytes{0, 1, 6}, {
                                                       {"phase 3", 0, 3, "Unknown variant index 3"},
                                                       {"pending presence", 1, 2, "Invalid option byte 2"},
                                                       {"outcome 7", 2, 7, "Unknown variant index 7"},
                                                   });
}

// The wire order is not the order of the initialisers: a ripple is built node and plane first but
// written position first. Signed values are zig-zagged, so age -3 becomes 5 and lifetime 30
// becomes 60, while node 2 is stored unchanged behind its presence byte. A default pool has span
// (1, 1), so its plane is not all zeros.
TEST(Morvek2StageRecords, EffectsWriteTheFlagBeforeTheRotations) {
    effects::Effects e;
    e.effects = {effects::water::Ripple{2, {{1, -1}, {0, 3}}, {-1, 0, 64}, 5, -3, 30}, effects::blood::Pool{}};
    e.rotations = {-1, 2};
    e.alternate = true;
    const Bytes expected = {
        2,                  // two entries
        4,                  // a ripple:
        1, 0, 0x80, 0x01,   // position (-1, 0, 64)
        1, 2,               // node 2
        5, 60, 10,          // age -3, lifetime 30, speed 5
        2, 1, 0, 6,         // plane: span (1, -1), rise (0, 3)
        3,                  // a pool:
        0, 0, 0,            // position
        0,                  // no node
        0, 0,               // age, lifetime
        2, 2, 0, 0,         // plane: span (1, 1), rise (0, 0)
        1,                  // alternate
        2, 1, 4,            // rotations -1, 2
    };
    EXPECT_EQ(codec::encode(e), expected);
    EXPECT_EQ(codec::decode<effects::Effects>(expected).value(), e);

    // A pool filled to exactly kPoolCapacity must still be accepted by the decoder.
    effects::Effects full;
    full.effects.assign(effects::kPoolCapacity, effects::paper::Leaves{});
    expect_round_trip(full, "full pool");
}

TEST(Morvek2StageRecords, EmitterWritesItsKindFirst) {
    // The members are given as position, size, remaining, colour and emission, but written as
    // emission, position, colour, size and remaining. 300 zig-zags to 600, which is 4 times 128
    // plus 88, hence 0xD8 0x04; 70 becomes 140, hence 0x8C 0x01.
    const effects::Emitter light{{-1, 2, 300}, {-8, 16}, 70, {255, 1, 2}, effects::Emission::Blast};
    const Bytes expected = {
        2,                // Blast
        1, 4, 0xD8, 0x04, // position (-1, 2, 300)
        255, 1, 2,        // colour
        15, 32,           // size (-8, 16)
        0x8C, 0x01,       // remaining 70
    };
    EXPECT_EQ(codec::encode(light), expected);
    EXPECT_EQ(codec::decode<effects::Emitter>(expected).value(), light);
    expect_refused<effects::Emitter>(expected, {{"emission 3", 0, 3, "Unknown variant index 3"}});
}

TEST(Morvek2StageRecords, TrainingWritesItsTutorialFirst) {
    const auto course = std::make_shared<const tutorial::Tutorial>(morvek_test::training_tutorial());
    tutorial::Training t = tutorial::Training::make(course);
    // Two fields give the same byte 14 for different reasons: lesson 14 is stored unchanged, while
    // the signed previous value 7 is zig-zagged.
    t.state = {2, 14, std::nullopt, -1, 7};
    const Bytes tutorial_bytes = codec::encode(*course);
    const auto with = [&](const Bytes& tail) {
        Bytes out = tutorial_bytes;
        out.insert(out.end(), tail.begin(), tail.end());
        return out;
    };
    // zone, lesson present, no narration, count -1, previous 7, then playing
    EXPECT_EQ(codec::encode(t), with({2, 1, 14, 0, 1, 14, 0}));
    t.playing = tutorial::Playing{12, 300};
    // The final 0 becomes a presence byte 1, followed by 12 and 300, both unsigned.
    EXPECT_EQ(codec::encode(t), with({2, 1, 14, 0, 1, 14, 1, 12, 0xAC, 0x02}));
    const auto back = codec::decode<tutorial::Training>(codec::encode(t));
    ASSERT_TRUE(back.ok()) << back.error();
    // The two tutorial pointers differ, as checked next, so this equality has to compare the
    // tutorials by content.
    EXPECT_EQ(*back, t);
    EXPECT_NE(back->tutorial, course);  // a save state restores its own copy
}

TEST(Morvek2StageRecords, OutOfRangeTagsAndFlagsAreRefused) {
    // Hud: an empty frame, pulse, five empty enemies, a pickup, the rest.
    hud::Hud h;
    h.frame = {hud::Sprite{hud::image::Aim{}, {1, 2}, std::nullopt, 4, 5, {6, 7, 8}}};
    const Bytes hud_bytes = codec::encode(h);
    // The offsets below depend on this start: one primitive, variant 0 for the sprite, image index
    // 8. If the layout moves, the ASSERT stops the test before the wrong bytes are replaced.
    ASSERT_EQ(Bytes(hud_bytes.begin(), hud_bytes.begin() + 3), (Bytes{1, 0, 8}));
    expect_refused<hud::Hud>(hud_bytes, {
                                            {"primitive 2", 1, 2, "Unknown variant index 2"},
                                            {"image 10", 2, 10, "Unknown variant index 10"},
                                            {"bandage selection", uint32_t(hud_bytes.size() - 1), 2,
                                             "Invalid bool byte 2"},
                                        });
    const Bytes model = codec::encode(environment::scenery::Model{environment::scenery::source::Dynamic{1}});
    expect_refused<environment::scenery::Model>(model, {
                                                           {"source 2", 0, 2, "Unknown variant index 2"},
                                                           {"base", 3, 2, "Invalid bool byte 2"},
                                                       });
    // Offset 0 holds the entry count, so the first effect's variant index is at 1. An empty pool
    // would have no index to damage.
    effects::Effects one;
    one.effects = {effects::paper::Paper{}};
    expect_refused<effects::Effects>(codec::encode(one), {
                                                             {"effect 9", 1, 9, "Unknown variant index 9"},
                                                         });
    expect_refused<mission::Mission>(codec::encode(mission::Mission{}),
                                     {{"objective 6", 0, 6, "Unknown variant index 6"}});
    expect_refused<physics::Water>(codec::encode(physics::Water{physics::Depth::Submerged}),
                                   {{"depth 4", 1, 4, "Unknown variant index 4"}});
    expect_refused<terrain::probe::Options>(Bytes{0, 1}, {{"avoid water", 0, 2, "Invalid bool byte 2"},
                                                          {"ignore steps", 1, 2, "Invalid bool byte 2"}});
    // A default camera has no initial pitch, so the pitch takes just its presence byte at 11 and
    // snap follows at 12.
    expect_refused<camera::Camera>(codec::encode(camera::Camera{}),
                                   {{"initial pitch presence", 11, 2, "Invalid option byte 2"},
                                    {"snap", 12, 2, "Invalid bool byte 2"}});
}

TEST(Morvek2StageRecords, TrainingValidateRefusesWhatTheRulesCannotRun) {
    struct Case {
        const char* name;
        void (*damage)(tutorial::Tutorial&, tutorial::Training&);
    };
    // Lessons are numbered 0 to 26, so 27 is the first number past the end. Cue 99 stands for a
    // key the narration map lacks, and it is tried in a lesson, in the current narration and in
    // what is playing. Each lambda damages either the tutorial or the training state, not both.
    const Case cases[] = {
        {"26 lessons", [](tutorial::Tutorial& c, tutorial::Training&) { c.lessons.pop_back(); }},
        {"entry lesson 27", [](tutorial::Tutorial& c, tutorial::Training&) { c.course_starts[3] = 27; }},
        {"zone 4", [](tutorial::Tutorial&, tutorial::Training& t) { t.state.zone = 4; }},
        {"lesson 27", [](tutorial::Tutorial&, tutorial::Training& t) { t.state.lesson = 27; }},
        {"empty map", [](tutorial::Tutorial& c, tutorial::Training&) { c.narration.clear(); }},
        {"lesson cue not narrated", [](tutorial::Tutorial& c, tutorial::Training&) { c.lessons[5].cue = 99; }},
        {"last lesson waits", [](tutorial::Tutorial& c, tutorial::Training&) {
             c.lessons[26].command = morvek_assets::morvek2::tutorial::Command::Command1;
         }},
        {"narration not in map", [](tutorial::Tutorial&, tutorial::Training& t) { t.state.narration = 99; }},
        {"playing cue not in map", [](tutorial::Tutorial&, tutorial::Training& t) { t.playing = {{99, 0}}; }},
        {"entry ends where it starts", [](tutorial::Tutorial& c, tutorial::Training&) {
             c.narration[12].end = c.narration[12].start;
         }},
    };
    // The undamaged record must pass first, or the refusals below could come from the fixture.
    const tutorial::Training accepted = morvek_test::busy_training();
    ASSERT_TRUE(accepted.validate().ok()) << accepted.validate().error();
    for (const auto& c : cases) {
        // Each case starts from a new tutorial and a new copy of the training, so damage does not
        // carry over. Training points to a const tutorial, so the damaged one is wrapped in a new
        // pointer.
        tutorial::Tutorial course = morvek_test::training_tutorial();
        tutorial::Training t = accepted;
        c.damage(course, t);
        t.tutorial = std::make_shared<const tutorial::Tutorial>(course);
        EXPECT_EQ(t.validate().error(), "Invalid training lesson or narration state") << c.name;
        // Encoding lets the damaged record through; decoding refuses it with the same message as
        // validate.
        EXPECT_EQ(codec::decode<tutorial::Training>(codec::encode(t)).error(),
                  "Invalid training lesson or narration state")
            << c.name;
    }
    const tutorial::Training fresh = tutorial::Training::make(accepted.tutorial);
    EXPECT_TRUE(fresh.validate().ok());
}

}  // namespace
}  // namespace morvek_core::morvek2
