/*
 * Checks the two operations behind editing a setting: cycle(), which steps a value through a list
 * of choices, and Preference::apply(), which writes one choice into a settings document. The cycle
 * tests cover wrapping, values missing from the list, and optional entries. The apply tests start
 * from a document and compare it afterwards, mostly as a whole, so that a write to a wrong key, or
 * a correction nobody asked for, shows up.
 */
#include "pc/settings/edit.h"

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <span>
#include <string>
#include <utility>

#include "core/ai/profiles.h"
#include "pc/settings/settings.h"

namespace morvek_pc::settings::edit {
namespace {

using morvek_core::ai::profiles::Combat;
using morvek_core::ai::profiles::Idle;

// A value missing from the list counts as position 0, and the step is then added and wrapped by
// the list's length. That is why 3 steps forward to 2, the second speed, and why a zero step turns
// the unlisted 5 into the first shadow count, 0.
TEST(Cycle, StepsThroughNumberLists) {
    struct Case {
        const char* name;
        std::span<const uint16_t> list;
        uint16_t value;
        int32_t step;
        uint16_t want;
    };
    // The speed list has 6 entries, with 16 at position 4 and 0 last. INT32_MIN leaves remainder
    // -2, which wraps to position 4 and gives 16; INT32_MAX leaves 1 and gives 2. The position
    // must be added without overflowing int32_t, as the last two cases would reveal.
    const Case cases[] = {
        {"16 forward to unpaced", kCutsceneSpeeds, 16, 1, 0},
        {"unpaced forward wraps to 1", kCutsceneSpeeds, 0, 1, 1},
        {"1 back to unpaced", kCutsceneSpeeds, 1, -1, 0},
        {"unlisted 3 steps from the first", kCutsceneSpeeds, 3, 1, 2},
        {"unlisted 3 back from the first", kCutsceneSpeeds, 3, -1, 0},
        {"upscale 4 wraps to 1", kUpscale, 4, 1, 1},
        {"zero step keeps a listed value", kShadowCount, 6, 0, 6},
        {"zero step snaps an unlisted value", kShadowCount, 5, 0, 0},
        {"-7 from position 0 of 6 is position 5", kCutsceneSpeeds, 1, -7, 0},
        {"+7 from position 0 of 6 is position 1", kCutsceneSpeeds, 1, 7, 2},
        {"most negative step", kCutsceneSpeeds, 1, INT32_MIN, 16},
        {"most positive step", kCutsceneSpeeds, 1, INT32_MAX, 2},
    };
    for (const auto& c : cases) EXPECT_EQ(cycle<uint16_t>(c.value, c.list, c.step), c.want) << c.name;
}

// These lists hold uint32_t, so the template is used with that type. 4096 is the last entry of its
// list and 256 the first of the other, so both steps wrap.
TEST(Cycle, ShadowResolutionsAreWide) {
    EXPECT_EQ(cycle<uint32_t>(4096, kDirectionalResolution, 1), 512u);
    EXPECT_EQ(cycle<uint32_t>(256, kLightingResolution, -1), 2048u);
}

TEST(Cycle, SubtitleLanguageFollowsTheGameAfterJapanese) {
    using L = std::optional<Language>;
    // nullopt is a list entry of its own, reached from Japanese, and not a sign that the lookup
    // failed.
    EXPECT_EQ(cycle<L>(Language::Japanese, kSubtitleLanguages, 1), std::nullopt);
    EXPECT_EQ(cycle<L>(std::nullopt, kSubtitleLanguages, 1), L(Language::English));
    EXPECT_EQ(cycle<L>(std::nullopt, kSubtitleLanguages, -1), L(Language::Japanese));
}

TEST(Cycle, BehaviourProfileChoices) {
    using morvek_core::ai::profiles::kCombats;
    using morvek_core::ai::profiles::kIdles;
    EXPECT_EQ(cycle<Combat>(Combat::Mixed, kCombats, 1), Combat::Original);
    EXPECT_EQ(cycle<Idle>(Idle::Original, kIdles, -1), Idle::TracePlayer);

    // A guard's own override: none follows the shared choice.
    const std::optional<Combat> overrides[] = {std::nullopt, Combat::Coward, Combat::Watchman};
    // Watchman is at position 2 of 3, so one step wraps to the nullopt at position 0.
    EXPECT_EQ(cycle<std::optional<Combat>>(Combat::Watchman, overrides, 1), std::nullopt);
    EXPECT_EQ(cycle<std::optional<Combat>>(std::nullopt, overrides, 2), Combat::Watchman);
}

TEST(Cycle, EmptyListKeepsTheValue) {
    // There is no position to wrap when the length is zero, so the value has to come back before
    // any remainder is taken.
    EXPECT_EQ(cycle<uint16_t>(7, std::span<const uint16_t>{}, 1), 7);
}

// A document where every key a preference may touch differs from what the
// preferences below set, so a write to the wrong key shows.
Settings marked_document() {
    Settings s;
    s.check_for_updates = false;
    s.touch = {touch::Visibility::Hidden, 80, 20, true};
    s.player_model = "old body";
    // The switch starts off so that the moveset case, which must turn it on, differs visibly from
    // the body case, which must leave it alone.
    s.model_moveset = false;
    s.moveset_model = "old moves";
    s.weapon_model = "old weapon";
    s.voice_model = "old voice";
    s.sight_percent = 125;
    s.volume = 40;
    return s;
}

TEST(PreferenceApply, ReplacesExactlyItsKey) {
    const touch::Settings controls{touch::Visibility::Always, 120, 70, false};
    struct Case {
        const char* name;
        Preference preference;
        void (*expect)(Settings&);
    };
    // Not const, because each preference is moved from when it is applied.
    Case cases[] = {
        {"update check", {Preference::CheckForUpdates{true}}, [](Settings& s) { s.check_for_updates = true; }},
        {"touch replaces the whole group",
         {Preference::Touch{controls}},
         [](Settings& s) { s.touch = {touch::Visibility::Always, 120, 70, false}; }},
        {"player body leaves the moveset switch off",
         {Preference::PlayerModel{"Rikimaru body"}},
         [](Settings& s) { s.player_model = "Rikimaru body"; }},
        {"moveset source turns the moveset switch on",
         {Preference::MovesetModel{"Ayame moves"}},
         [](Settings& s) {
             s.moveset_model = "Ayame moves";
             s.model_moveset = true;
         }},
        {"weapon source", {Preference::WeaponModel{"long blade"}}, [](Settings& s) { s.weapon_model = "long blade"; }},
        {"voice source", {Preference::VoiceModel{""}}, [](Settings& s) { s.voice_model.clear(); }},
    };
    for (auto& c : cases) {
        Settings document = marked_document();
        // Copied before either change, so the expected and actual documents differ by the case's
        // edit alone.
        Settings want = document;
        c.expect(want);
        std::move(c.preference).apply(document);
        EXPECT_EQ(document, want) << c.name;
    }
}

TEST(PreferenceApply, PlayerBodyKeepsAnOnMovesetSwitch) {
    // The table above covers the switch when it is off. With it on as well, a body change that
    // wrote any fixed value to the switch would fail one of the two.
    Settings document = marked_document();
    document.model_moveset = true;
    Preference{Preference::PlayerModel{"body"}}.apply(document);
    EXPECT_TRUE(document.model_moveset);
    EXPECT_EQ(document.player_model, "body");
}

TEST(PreferenceApply, NothingIsValidated) {
    // The window offers only valid values; applying must not clamp or reset
    // anything already out of range elsewhere in the document.
    Settings document;
    // 3 is not among kCutsceneSpeeds, so a validation pass could be expected to replace it.
    document.cutscene_speed = 3;
    document.touch.size = 500;
    Preference{Preference::VoiceModel{"v"}}.apply(document);
    EXPECT_EQ(document.cutscene_speed, 3);
    EXPECT_EQ(document.touch.size, 500);
}

}  // namespace
}  // namespace morvek_pc::settings::edit
