/*
 * Pins down how faces turn timed expression events and random draws into texture changes. The
 * update tests build a Faces, call update with a frame number and a seeded generator, then compare
 * the returned changes and the state left behind. Within one update events come before blinking,
 * so a blink sees the eyes an event has just set. The cursor, blink and talk states carry over
 * between calls, so frames are fed in ascending order. An eye patch is the eye code itself, a
 * mouth patch is the mouth code plus 16.
 */
#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "assets/codec.h"
#include "core/morvek2/story/faces.h"
#include "tests/support/morvek2_world.h"

namespace morvek_core::morvek2::story::faces {
namespace {

using morvek_assets::morvek2::story::Expression;
namespace resources = morvek_assets::morvek2::story::resources;

// A face of model 5 worn by `actor`, blinking as given, talking off.
Faces one_face(size_t actor = 0, std::optional<uint8_t> blink = std::nullopt, uint8_t eyes = 0) {
    Faces f;
    f.faces.push_back(Face{5, actor, eyes, 0, blink, std::nullopt});
    return f;
}

// The numbers are patches as shown, so a mouth code is listed with 16 added: mouth 4 is written as
// 20. The default model matches the one in one_face.
std::vector<TextureChange> patches(std::initializer_list<int> list, int16_t model = 5) {
    std::vector<TextureChange> out;
    for (const int p : list) out.push_back(Patch{uint8_t(p), model});
    return out;
}

// A seed whose next draw has bits 16..18 of the new seed all clear: a blink
// starts.
uint32_t blinking_seed() {
    // The predicate advances the generator it is given, so a test starts a fresh Random from the
    // returned seed and meets the checked draw as its first.
    return morvek_test::seed_where([](random::Random& r) {
        r.next();
        return ((r.seed >> 16) & 7u) == 0;
    });
}

TEST(Morvek2StoryFaces, OneFacePerModelForItsFirstActor) {
    resources::Resources r;
    // Model 5 comes twice and model 6 has no face resource, so four actors give two faces: actor 0
    // for model 5 and actor 3 for model 7.
    for (const int16_t m : {5, 6, 5, 7}) r.script.actors.push_back(morvek_test::story_animation(m, {}, 1, {}, {}));
    r.faces[5] = {};
    r.faces[7] = {};
    const Faces f = Faces::create(r);
    ASSERT_EQ(f.faces.size(), 2u);
    EXPECT_EQ(f.faces[0], (Face{5, 0, 0, 0, uint8_t(0), std::nullopt}));
    EXPECT_EQ(f.faces[1], (Face{7, 3, 0, 0, uint8_t(0), std::nullopt}));
    EXPECT_EQ(f.cursor, 0u);
    r.faces.clear();
    EXPECT_TRUE(Faces::create(r).faces.empty());
}

TEST(Morvek2StoryFaces, EventsApplyOneFrameEarly) {
    Faces f = one_face();
    random::Random random(1);
    // Both events are timed 41: the update at 39 leaves them, the one at 40 takes both. The cursor
    // also passes the dropped event, which would otherwise hold back those behind it.
    const std::vector<Expression> events{{41, 5, 3, 4}, {41, 9, 1, 1}};
    EXPECT_TRUE(f.update(events, 39, false, random).empty());
    // The second event's model has no face: dropped.
    EXPECT_EQ(f.update(events, 40, false, random), patches({3, 20}));
    EXPECT_EQ(f.cursor, 2u);
    EXPECT_EQ(f.faces[0].eyes, 3);
    EXPECT_EQ(f.faces[0].mouth, 4);
    EXPECT_EQ(random.calls, 0u);
}

TEST(Morvek2StoryFaces, EventCodes) {
    struct Case {
        const char* name;
        uint8_t eyes, mouth;
        std::vector<TextureChange> changes;
        uint8_t eyes_after, mouth_after;
        bool blinking, talking;
    };
    // The face starts with eyes 2 and mouth 3, so those values mean unchanged in the after
    // columns. Eye code 12 ignites the face's actor, here 4. Codes 13 and 14 switch automatic
    // motion on and off, and 255 leaves the part alone. Mouth 245 gives 245 + 16 = 261, which
    // wraps to patch 5 in a byte.
    const std::vector<Case> cases = {
        {"patches", 11, 5, patches({11, 21}), 11, 5, false, false},
        {"high codes below 32", 31, 15, patches({31, 31}), 31, 15, false, false},
        {"patch 32 or more changes nothing", 40, 16, {}, 2, 3, false, false},
        {"mouth codes wrap from 240", 255, 245, patches({5}), 2, 245, false, false},
        {"ignition", 12, 255, {Ignite{4}}, 2, 3, false, false},
        {"automatic on", 13, 13, {}, 2, 3, true, true},
        {"automatic off shows the last explicit patches", 14, 14, patches({2, 19}), 2, 3, false, false},
        {"nothing", 255, 255, {}, 2, 3, false, false},
    };
    for (const Case& c : cases) {
        Faces f;
        f.faces.push_back(Face{5, 4, 2, 3, std::nullopt, std::nullopt});
        random::Random random(1);
        // Time 0 has no earlier frame to apply in, so the event is taken in the update of frame 0
        // itself.
        const std::vector<Expression> events{{0, 5, c.eyes, c.mouth}};
        EXPECT_EQ(f.update(events, 0, false, random), c.changes) << c.name;
        EXPECT_EQ(f.faces[0].eyes, c.eyes_after) << c.name;
        EXPECT_EQ(f.faces[0].mouth, c.mouth_after) << c.name;
        EXPECT_EQ(f.faces[0].blink.has_value(), c.blinking) << c.name;
        EXPECT_EQ(f.faces[0].talk.has_value(), c.talking) << c.name;
    }
}

TEST(Morvek2StoryFaces, StoppingABlinkShowsTheOpenEyesAtOnce) {
    Faces f = one_face(0, uint8_t(2), 3);
    random::Random random(1);
    // Eye code 14 ends the blink and mouth code 255 adds nothing, which leaves the stored eyes 3
    // as the single patch. Without it the model would keep showing the blink's last patch.
    const std::vector<Expression> events{{0, 5, 14, 255}};
    EXPECT_EQ(f.update(events, 0, true, random), patches({3}));
    EXPECT_FALSE(f.faces[0].blink);
    EXPECT_TRUE(f.update(events, 1, true, random).empty());
}

TEST(Morvek2StoryFaces, ABlinkShows787AndTheOpenEyes) {
    Faces f = one_face(0, uint8_t(0), 3);
    random::Random random(blinking_seed());
    std::vector<std::vector<TextureChange>> seen;
    // The blink state is 0 when idle, 1 after the first 7, 2 after 8, 3 after the second 7, and 0
    // again with the open eyes. Starting costs one draw, continuing costs none.
    for (int16_t frame = 0; frame < 4; ++frame) seen.push_back(f.update({}, frame, true, random));
    EXPECT_EQ(seen, (std::vector<std::vector<TextureChange>>{patches({7}), patches({8}), patches({7}), patches({3})}));
    EXPECT_EQ(random.calls, 1u);
    EXPECT_EQ(f.faces[0].blink, uint8_t(0));
}

TEST(Morvek2StoryFaces, ClosedEyesNeitherStartNorContinueABlink) {
    Faces f = one_face(0, uint8_t(0), 8);
    random::Random random(blinking_seed());
    EXPECT_TRUE(f.update({}, 0, true, random).empty());
    EXPECT_EQ(random.calls, 0u);

    // A blink at state 2 waits while the eyes show 8 and finishes once an
    // event changes them, in the same update.
    Faces waiting = one_face(0, uint8_t(2), 8);
    EXPECT_TRUE(waiting.update({}, 0, true, random).empty());
    EXPECT_EQ(waiting.faces[0].blink, uint8_t(2));
    const std::vector<Expression> open{{2, 5, 3, 255}};
    // The event of frame 2 is due at frame 1. Its patch 3 comes first, then the waiting blink goes
    // on from state 2 with patch 7.
    EXPECT_EQ(waiting.update(open, 1, true, random), patches({3, 7}));
    EXPECT_EQ(waiting.update(open, 2, true, random), patches({3}));
}

TEST(Morvek2StoryFaces, EightChangesAlreadyMadeDropTheFirstPatchOfABlink) {
    Faces f = one_face(0, uint8_t(0), 0);
    random::Random random(blinking_seed());
    // Four events with two patches each fill the list to eight. The blink still moves to state 1
    // although its patch 7 is lost, so 8 follows next, and the blink ends on eyes 4 from the last
    // event.
    const std::vector<Expression> busy{{0, 5, 1, 1}, {0, 5, 2, 2}, {0, 5, 3, 3}, {0, 5, 4, 4}};
    EXPECT_EQ(f.update(busy, 0, true, random), patches({1, 17, 2, 18, 3, 19, 4, 20}));
    EXPECT_EQ(f.faces[0].blink, uint8_t(1));
    EXPECT_EQ(f.update({}, 1, true, random), patches({8}));
    EXPECT_EQ(f.update({}, 2, true, random), patches({7}));
    EXPECT_EQ(f.update({}, 3, true, random), patches({4}));
}

TEST(Morvek2StoryFaces, ABlinkIsDrawnForOnlyInItsActorsWindow) {
    struct Case {
        size_t actor;
        uint64_t draws;  // over 128 frames with a seed that never starts a blink in them
    };
    const uint32_t never = morvek_test::seed_where([](random::Random& r) {
        for (int k = 0; k < 8; ++k) {
            r.next();
            if (((r.seed >> 16) & 7u) == 0) return false;
        }
        return true;
    });
    // The window number frame / 8 % 16 is compared with the actor index itself, so in frames 128
    // to 255 actor 3 draws in 152 to 159, once per frame. Indexes from 16 up do not wrap around:
    // actor 16 gets no share of actor 0's window.
    for (const Case c : {Case{0, 8}, Case{3, 8}, Case{15, 8}, Case{16, 0}, Case{40, 0}}) {
        Faces f = one_face(c.actor, uint8_t(0), 0);
        random::Random random(never);
        for (int16_t frame = 128; frame < 256; ++frame) {
            const uint64_t before = random.calls;
            EXPECT_TRUE(f.update({}, frame, true, random).empty());
            if (random.calls != before) {
                EXPECT_EQ(size_t((frame / 8) % 16), c.actor) << frame;
            }
        }
        EXPECT_EQ(random.calls, c.draws) << c.actor;
    }
}

TEST(Morvek2StoryFaces, TalkingShows23Then24Then23AndReturnsToTheMouth) {
    // Draws 1 to 3 with bit 16 clear: talk, a first pause, then back to the mouth.
    const uint32_t seed = morvek_test::seed_where([](random::Random& r) {
        for (int k = 0; k < 3; ++k) {
            r.next();
            if ((r.seed >> 16) & 1u) return false;
        }
        return true;
    });
    Faces f;
    // Mouth 6 rests as patch 6 + 16 = 22. With these draws each talking patch stays for three
    // frames: 23 at frame 0, 24 at 3, 23 at 6, then 22 at 9.
    f.faces.push_back(Face{5, 0, 0, 6, std::nullopt, uint8_t(0)});
    random::Random random(seed);
    std::vector<std::vector<TextureChange>> seen;
    for (int16_t frame = 0; frame < 10; ++frame) seen.push_back(f.update({}, frame, true, random));
    EXPECT_EQ(seen, (std::vector<std::vector<TextureChange>>{patches({23}), {}, {}, patches({24}), {}, {},
                                                              patches({23}), {}, {}, patches({22})}));
    EXPECT_EQ(random.calls, 3u);
    EXPECT_EQ(f.faces[0].talk, uint8_t(0));
}

TEST(Morvek2StoryFaces, RoundTrip) {
    Faces f;
    // The two faces cover a negative model, a model above one byte, and blink and talk each once
    // set and once empty.
    f.faces.push_back(Face{-3, 2, 15, 245, uint8_t(3), std::nullopt});
    f.faces.push_back(Face{300, 40, 0, 0, std::nullopt, uint8_t(9)});
    f.cursor = 17;
    EXPECT_EQ(morvek_assets::codec::decode<Faces>(morvek_assets::codec::encode(f)).value(), f);
}

}  // namespace
}  // namespace morvek_core::morvek2::story::faces
