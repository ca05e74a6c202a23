// The saved presentation of a second-game drawing: its binary form, its
// rewind capture, and which content it may be restored into.
#include <gtest/gtest.h>

#include <string>

#include "assets/codec.h"
#include "pc/morvek2/native/render/geometry.h"
#include "pc/morvek2/native/render/state.h"
#include "tests/support/capture.h"

namespace {

namespace render = morvek_pc::morvek2::native::render;
using Saved = morvek_pc::morvek2::native::render::state::State;
using morvek_pc::morvek2::native::Content;

// A gameplay presentation with something in every saved field: an
// environment that advanced, a running sky clock, one spring and wounds
// with every collection filled. The motion's settings are recorded, as
// after a tick.
Saved saved_gameplay_state() {
    Saved state;
    render::environment::state::State environment;
    environment.last_tick = 41;
    environment.blood_cursor = 3;
    environment.blood_changed = true;
    state.scene.environment = environment;
    state.scene.clock = {.last_tick = 40, .start = 360, .minutes = 400.5, .previous = 396.5};
    state.motion.last_tick = 40;
    morvek_pc::visuals::motion::Spring spring;
    spring.anchor = {1.5f, -2.0f, 30.0f};
    spring.velocity = {0.25f, 0, -1};
    spring.current = {2, 3, 4};
    state.motion.springs[{render::part_key(7, 12, 13), 2}] = spring;
    state.motion.settings = morvek_pc::settings::motion::Motion{.hair = true};
    render::wounds::Wounds wounds;
    wounds.last_tick = 40;
    wounds.health = {{12, -5}, {30, 100}};
    wounds.hurt = {12};
    wounds.dying = {30};
    wounds.landings = {{100, -20, 3000}};
    state.wounds = wounds;
    return state;
}

Saved saved_cutscene_state() {
    Saved state = saved_gameplay_state();
    state.wounds.reset();
    return state;
}

TEST(Morvek2RenderState, ReadsBackWhatItWroteWithoutTheMotionSettings) {
    const Saved state = saved_gameplay_state();
    const auto bytes = morvek_assets::codec::encode(state);
    const auto read = morvek_assets::codec::decode<Saved>(bytes);
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read.value().scene, state.scene);
    EXPECT_EQ(read.value().motion.last_tick, state.motion.last_tick);
    EXPECT_EQ(read.value().motion.springs, state.motion.springs);
    EXPECT_EQ(read.value().wounds, state.wounds);
    // No settings recorded: the next tick recomputes the motion inputs.
    EXPECT_FALSE(read.value().motion.settings.has_value());
}

TEST(Morvek2RenderState, OptionsAreTagBytesAroundTheClockAndMotion) {
    // Neither environment nor wounds: a 0 tag first and last.
    Saved bare;
    const auto bytes = morvek_assets::codec::encode(bare);
    const auto clock = morvek_assets::codec::encode(bare.scene.clock);
    const auto motion = morvek_assets::codec::encode(bare.motion);
    ASSERT_EQ(bytes.size(), 2 + clock.size() + motion.size());
    EXPECT_EQ(bytes.front(), 0);
    EXPECT_EQ(bytes.back(), 0);
    EXPECT_TRUE(std::equal(clock.begin(), clock.end(), bytes.begin() + 1));

    // A tag byte other than 0 or 1, and a cut input, are refused.
    auto bad_tag = bytes;
    bad_tag.front() = 2;
    EXPECT_FALSE(morvek_assets::codec::decode<Saved>(bad_tag).ok());
    auto cut = morvek_assets::codec::encode(saved_gameplay_state());
    cut.pop_back();
    EXPECT_FALSE(morvek_assets::codec::decode<Saved>(cut).ok());
}

TEST(Morvek2RenderState, RewindCaptureWritesTheSerialisedForm) {
    for (const Saved& state : {saved_gameplay_state(), saved_cutscene_state(), Saved{}}) {
        morvek_test::FlatCapture capture;
        ASSERT_TRUE(state.capture(capture).ok());
        EXPECT_EQ(capture.bytes(), morvek_assets::codec::encode(state));
    }
    // A recorder that refuses an operation fails the capture with its words.
    morvek_test::FlatCapture full;
    full.fail_after = 1;
    EXPECT_EQ(saved_gameplay_state().capture(full).error(), "Capture full");
}

TEST(Morvek2RenderState, ValidatesAgainstTheContentItRestoresInto) {
    constexpr const char* kOther = "Saved native M2 presentation belongs to another scene";
    struct Case {
        const char* name;
        Saved state;
        Content content;
        const char* error;  // none: fits
    };
    const Case cases[] = {
        {"gameplay into gameplay", saved_gameplay_state(), Content::Gameplay, nullptr},
        {"cutscene into a cutscene", saved_cutscene_state(), Content::Story, nullptr},
        {"cutscene into gameplay", saved_cutscene_state(), Content::Gameplay, kOther},
        {"gameplay into a cutscene", saved_gameplay_state(), Content::Story, kOther},
        {"gameplay into results", saved_gameplay_state(), Content::Results, kOther},
        {"cutscene into results", saved_cutscene_state(), Content::Results, kOther},
    };
    for (const Case& c : cases) {
        const auto status = c.state.validate(c.content);
        if (c.error == nullptr)
            EXPECT_TRUE(status.ok()) << c.name << ": " << status.error();
        else
            EXPECT_EQ(status.ok() ? std::string() : status.error(), c.error) << c.name;
    }
    // A fitting state still answers for its motion: a fifth rule slot.
    Saved broken = saved_gameplay_state();
    broken.motion.springs[{render::part_key(7, 12, 14), 4}] = {};
    EXPECT_FALSE(broken.validate(Content::Gameplay).ok());
    EXPECT_EQ(broken.validate(Content::Gameplay).error(), broken.motion.validate().error());
}

}  // namespace
