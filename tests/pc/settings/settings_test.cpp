/*
 * Checks the Settings document from text to use: reading it from JSON, writing it, comparing it,
 * bringing it into range and deriving other settings from it. Reading and validating are separate
 * steps, so a number that fits its type is kept as read until validate() runs; read_recorded() and
 * the two restore methods include that step. The restore tests give the current document, the
 * stored one and, for gameplay, a live game differing values, so the result shows which source a
 * setting came from.
 */
#include "pc/settings/settings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "core/game/game.h"
#include "pc/settings/presets.h"
#include "tests/support/json_checks.h"
#include "tests/support/mission_kit.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::settings {
namespace {

namespace codec = morvek_assets::codec;
using morvek_assets::script::Language;
using morvek_test::expect_json_reads;
using morvek_test::expect_json_refused;

// Returns default settings with one edit applied, so an expected value names just the fields that
// differ. The callable must take Settings by reference; by value it would edit a copy and plain
// defaults would come back.
template <class T>
Settings with(T change) {
    Settings s;
    change(s);
    return s;
}

// Fixes what an empty document means. An absent key reads as its default, so changing one of these
// also changes how existing documents that lack the key behave.
TEST(SettingsRead, Defaults) {
    const Settings s;
    EXPECT_TRUE(s.check_for_updates && s.pause_on_defocus && s.pause_in_menu && s.vsync && s.show_hud &&
                s.show_trial_timer);
    EXPECT_FALSE(s.show_fps || s.show_performance || s.music_while_paused || s.circle_confirm ||
                 s.wait_after_death || s.live_death_scene || s.keep_enemies_active || s.independent_attacks ||
                 s.quick_shuriken_dodge || s.strict_corpse_sight || s.guard_controls || s.guard_draw ||
                 s.multi_target_attacks || s.attack_assist || s.retro || s.fullscreen || s.sharp_text ||
                 s.english_shuriken || s.model_moveset);
    EXPECT_EQ(s.sight_percent, 100);
    EXPECT_EQ(s.volume, 100);
    EXPECT_EQ(s.cutscene_speed, 1);
    EXPECT_EQ(s.rewind_speed, 200);
    EXPECT_EQ(s.reinforcement_limit + s.rewind_seconds + s.alternate_death_chance, 0);
    EXPECT_EQ(s.circle_action, morvek_core::input::CircleAction::Moveset);
    EXPECT_FALSE(s.subtitle_language);
    EXPECT_TRUE(s.player_model.empty() && s.moveset_model.empty() && s.weapon_model.empty() &&
                s.voice_model.empty() && s.model_directory.empty());
    EXPECT_EQ(s.graphics, presets::preset(0));
    EXPECT_EQ(s.touch, (touch::Settings{touch::Visibility::Auto, 100, 55, false}));
    EXPECT_EQ(s.frontend, (frontend::Preferences{0, true, true, true, 96, 96}));
    EXPECT_EQ(s.burning_sound, (morvek_core::audio::BurningSound{true, 35, 6000}));
    EXPECT_EQ(s.model_moveset_options, (morvek_core::game::moveset::Options{false, false}));
}

// Reading takes an object by key or an array by position, for the document and for groups such as
// frontend. Here nothing is brought into range: volume 500 and 65535 come back as given. Keys
// match exactly, so "Volume" is an unknown key and is ignored.
TEST(SettingsRead, ObjectAndArrayForms) {
    // The value of an unknown key has to be skipped as a whole: 60 nested arrays around an object
    // with a null and empty parts. volume stands after it and reads as 7 only if skipping stops at
    // the right bracket.
    const std::string deep = std::string(60, '[') + R"({"a": [null, {"b": {}}]})" + std::string(60, ']');
    const std::string unknown = R"({"x": )" + deep + R"(, "volume": 7})";
    expect_json_reads<Settings>({
        {"{}", Settings{}},
        {"[]", Settings{}},
        {" {}\n\t\r\n ", Settings{}},
        {R"({"graphics": {}})", Settings{}},
        {R"({"volume": 30})", with([](Settings& s) { s.volume = 30; })},
        {R"({"Volume": 30})", Settings{}},
        {R"({"volume": 65535})", with([](Settings& s) { s.volume = 65535; })},
        {R"({"volume": 500})", with([](Settings& s) { s.volume = 500; })},
        {unknown.c_str(), with([](Settings& s) { s.volume = 7; })},
        {R"({"subtitle_language": null})", Settings{}},
        {R"({"subtitle_language": "Japanese"})", with([](Settings& s) { s.subtitle_language = Language::Japanese; })},
        {R"({"subtitle_language": {"French": null}})",
         with([](Settings& s) { s.subtitle_language = Language::French; })},
        {R"({"player_model": ""})", Settings{}},
        {R"({"moveset_model": "x", "model_moveset": true})", with([](Settings& s) {
             s.moveset_model = "x";
             s.model_moveset = true;
         })},
        {"[false]", with([](Settings& s) { s.check_for_updates = false; })},
        {"[true, {}]", Settings{}},
        {R"({"frontend": [1, true, false, true, 10, 20]})",
         with([](Settings& s) { s.frontend = {1, true, false, true, 10, 20}; })},
        {R"({"frontend": {"effects": 0, "music": 127, "auto_save": false, "rumble": true, "stereo": false,
             "control_scheme": 2, "extra": 1}})",
         with([](Settings& s) { s.frontend = {2, false, true, false, 127, 0}; })},
        {R"({"circle_action": "Guard", "touch": {"visibility": "Hidden", "size": 140}})", with([](Settings& s) {
             s.circle_action = morvek_core::input::CircleAction::Guard;
             s.touch.visibility = touch::Visibility::Hidden;
             s.touch.size = 140;
         })},
        {R"({"burning_sound": {"range": 100}, "model_moveset_options": [true]})", with([](Settings& s) {
             // A short array fills from the front, so [true] reaches player_movement and leaves
             // the other option at its default. The range of 100 is below the 500 that validate()
             // enforces and is still kept by reading.
             s.burning_sound.range = 100;
             s.model_moveset_options.player_movement = true;
         })},
        {R"({"vibration": {"actions": {"carry": 5}}, "navigation": [true]})", with([](Settings& s) {
             s.vibration.actions[morvek_core::effects::RumbleAction::Carry] = 5;
             s.navigation.camera_relative = true;
         })},
    });
}

// Positions in the array form follow the writing order of the keys, so adding or moving a key
// changes what existing arrays mean. The test drops the keys from a written document and then
// edits single positions.
TEST(SettingsRead, ArrayPositions) {
    // Position 34 is the one place null stands for a value: no language.
    const Settings defaults;
    const codec::Json tree = codec::to_json(defaults);
    codec::Json values = codec::Json::array();
    for (const auto& [key, value] : tree.items()) values.push_back(value);
    // Guards the fixed indexes below: a new key changes the count, and one placed early in the
    // order would shift positions 34 and 36.
    ASSERT_EQ(values.size(), 53u);
    ASSERT_TRUE(values[34].is_null());
    values[36] = 42;  // volume
    const auto all = codec::read_json<Settings>(std::string_view(codec::compact(values)));
    ASSERT_TRUE(all.ok()) << all.error();
    EXPECT_EQ(*all, with([](Settings& s) { s.volume = 42; }));
    // Position 3 is show_performance, a plain boolean, and null is not taken to mean its default.
    // Column 82 is the end of that null: "[true," takes 6 characters, the touch group 65,
    // ",false," 7 and "null" 4. A change to the written touch group moves it.
    values[3] = nullptr;
    EXPECT_EQ(codec::read_json<Settings>(std::string_view(codec::compact(values))).error(),
              "invalid type: null, expected a boolean at line 1 column 82");
    values[3] = false;
    // A 54th value has no key to go to and is refused, unlike an unknown key in an object.
    // Position 3 was put back first, so this is the one thing wrong with the text.
    values.push_back(true);
    const auto more = codec::read_json<Settings>(std::string_view(codec::compact(values)));
    ASSERT_FALSE(more.ok());
    EXPECT_TRUE(more.error().starts_with("trailing characters")) << more.error();
}

// Errors are compared word for word, column included. A bad number is reported at its last
// character: the -1 in {"volume": -1} ends at column 13. A duplicate is reported at the end of the
// second key, column 22 for volume, before its value is read; that is why the second graphics key
// fails as a duplicate and not for its 7.
TEST(SettingsRead, Refusals) {
    // The frontend group is not completed from defaults as touch is: without effects it fails at
    // its closing brace, column 101, and five array elements are too few for its six. Too many
    // elements fail at the first extra one, for burning_sound the fourth value at column 32.
    expect_json_refused<Settings>({
        {"", "EOF while parsing a value at line 1 column 0"},
        {"null", "invalid type: null, expected struct Settings at line 1 column 4"},
        {R"("settings")", "invalid type: string \"settings\", expected struct Settings at line 1 column 10"},
        {R"({"volume": 1, "volume": 2})", "duplicate field `volume` at line 1 column 22"},
        {R"({"graphics": {}, "graphics": 7})", "duplicate field `graphics` at line 1 column 27"},
        {R"({"volume": 65536})", "invalid value: integer `65536`, expected u16 at line 1 column 16"},
        {R"({"volume": -1})", "invalid value: integer `-1`, expected u16 at line 1 column 13"},
        {R"({"volume": 30.0})", "invalid type: floating point `30.0`, expected u16 at line 1 column 15"},
        {R"({"volume": "30"})", "invalid type: string \"30\", expected u16 at line 1 column 15"},
        {R"({"subtitle_language": "japanese"})",
         "unknown variant `japanese`, expected one of `English`, `French`, `Italian`, `Japanese` at line 1 column 32"},
        {R"({"player_model": null})", "invalid type: null, expected a string at line 1 column 21"},
        {R"({"model_moveset": "x"})", "invalid type: string \"x\", expected a boolean at line 1 column 21"},
        {R"({"graphics": null})", "invalid type: null, expected struct Graphics at line 1 column 17"},
        {R"({"frontend": {"control_scheme": 2, "stereo": false, "rumble": true, "auto_save": false, "music": 127}})",
         "missing field `effects` at line 1 column 101"},
        {R"({"frontend": null})", "invalid type: null, expected struct Preferences at line 1 column 17"},
        {R"({"frontend": [1, true, false, true, 256, 20]})",
         "invalid value: integer `256`, expected u8 at line 1 column 39"},
        {R"({"frontend": [1, true, false, true, 10]})",
         "invalid length 5, expected struct Preferences with 6 elements at line 1 column 39"},
        {R"({"touch": {"visibility": "auto"}})",
         "unknown variant `auto`, expected one of `Auto`, `Always`, `Hidden` at line 1 column 31"},
        {R"({"burning_sound": [true, 1, 2, 3]})", "trailing characters at line 1 column 32"},
        {R"({} {})", "trailing characters at line 1 column 4"},
    });
}

// The key order is part of the format, because it also sets the positions of the array form:
// volume is the 37th key here and index 36 there. An unknown key is lost once a document is read
// and written again.
TEST(SettingsWrite, EveryKeyInOrderAndUnknownKeysDropped) {
    const auto read = codec::read_json<Settings>(std::string_view(R"({"unknown": 1, "volume": 3})"));
    ASSERT_TRUE(read.ok());
    const codec::Json tree = codec::to_json(*read);
    std::vector<std::string> keys;
    for (const auto& [key, value] : tree.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{
                        "check_for_updates", "touch", "show_fps", "show_performance", "pause_on_defocus",
                        "pause_in_menu", "music_while_paused", "circle_confirm", "wait_after_death",
                        "live_death_scene", "keep_enemies_active", "independent_attacks", "quick_shuriken_dodge",
                        "strict_corpse_sight", "guard_controls", "guard_draw", "circle_action", "walking",
                        "sheathing", "bleeding", "dismemberment", "damage_escalation", "multi_target_attacks",
                        "attack_assist", "behavior_profiles", "reinforcement_limit", "reinforcement_call",
                        "sight_percent", "retro", "fullscreen", "vsync", "show_hud", "show_trial_timer",
                        "sharp_text", "subtitle_language", "english_shuriken", "volume", "burning_sound",
                        "vibration", "navigation", "graphics", "cutscene_speed", "rewind_seconds", "rewind_speed",
                        "player_model", "model_moveset", "moveset_model", "weapon_model", "voice_model",
                        "alternate_death_chance", "model_moveset_options", "model_directory", "frontend",
                    }));
    EXPECT_EQ(tree["volume"], 3);
    EXPECT_EQ(codec::compact(tree["frontend"]),
              R"({"control_scheme":0,"stereo":true,"rumble":true,"auto_save":true,"music":96,"effects":96})");
}

// Holds both layouts, pretty and compact, to what the Python helper gives for the same text, then
// reads the pretty one back. Without python3 the test is skipped, not failed.
TEST(SettingsWrite, PythonAgreesByteForByte) {
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    Settings changed;
    changed.touch.visibility = touch::Visibility::Always;
    changed.subtitle_language = Language::Italian;
    // A quote, a non-ASCII letter and a backslash bring in the escaping rules, where two JSON
    // writers can easily differ.
    changed.player_model = "ninja \"é\" \\ path";
    changed.vibration.actions[morvek_core::effects::RumbleAction::Detection] = 3;
    // Preset 10 moves many graphics values off their defaults. With defaults alone the round trip
    // could pass although a key was lost, since a missing key reads as its default.
    changed.graphics = presets::preset(10);
    changed.frontend.music = 0;
    changed.burning_sound.spatial = false;
    for (const Settings& s : {Settings{}, changed}) {
        const std::string pretty = codec::pretty(codec::to_json(s));
        EXPECT_EQ(pretty, morvek_test::python_json_dump(pretty, true));
        // The text ends at its closing brace, so a caller that wants a final newline has to add
        // it.
        EXPECT_NE(pretty.back(), '\n');
        const std::string compact = codec::compact(codec::to_json(s));
        EXPECT_EQ(compact, morvek_test::python_json_dump(compact, false));
        const auto back = codec::read_json<Settings>(std::string_view(pretty));
        ASSERT_TRUE(back.ok()) << back.error();
        EXPECT_EQ(*back, s);
        morvek_test::expect_bytes_read_as_text<Settings>(compact);
    }
}

// The two texts list the vibration actions in opposite orders and still compare equal, so the
// order of entries carries no meaning. The inequalities change one field each, at different
// depths, to catch a comparison that leaves that field or its group out.
TEST(SettingsEquality, EveryKey) {
    const auto a = codec::read_json<Settings>(std::string_view(R"({"vibration": {"actions": {"hit": 1, "carry": 2}}})"));
    const auto b = codec::read_json<Settings>(std::string_view(R"({"vibration": {"actions": {"carry": 2, "hit": 1}}})"));
    ASSERT_TRUE(a.ok() && b.ok());
    EXPECT_EQ(*a, *b);
    EXPECT_NE(Settings{}, with([](Settings& s) { s.model_directory = "models"; }));
    EXPECT_NE(Settings{}, with([](Settings& s) { s.graphics.lighting.directional.color = 0; }));
    EXPECT_NE(Settings{}, with([](Settings& s) { s.subtitle_language = Language::English; }));
    EXPECT_NE(Settings{}, with([](Settings& s) { s.frontend.effects = 1; }));
}

// Each row edits a default document, validates it and compares all of it with the defaults plus
// the wanted edit, so a stray change by validate() shows too. Numbers outside a plain range move
// to its nearer end: rewind_speed 10 becomes 25 and 900 becomes 800. cutscene_speed works
// differently: 0 and 16 stay, but 3 and 32 go back to the default 1. An empty want body means that
// the defaults should come out.
TEST(SettingsValidate, EveryRangeAndTheGroups) {
    struct Case {
        const char* name;
        std::function<void(Settings&)> in;
        std::function<void(Settings&)> want;
    };
    const Case cases[] = {
        {"volume 250", [](Settings& s) { s.volume = 250; }, [](Settings& s) { s.volume = 100; }},
        {"cutscene_speed 3", [](Settings& s) { s.cutscene_speed = 3; }, [](Settings&) {}},
        {"cutscene_speed 0", [](Settings& s) { s.cutscene_speed = 0; }, [](Settings& s) { s.cutscene_speed = 0; }},
        {"cutscene_speed 16", [](Settings& s) { s.cutscene_speed = 16; }, [](Settings& s) { s.cutscene_speed = 16; }},
        {"cutscene_speed 32", [](Settings& s) { s.cutscene_speed = 32; }, [](Settings&) {}},
        {"sight_percent 0", [](Settings& s) { s.sight_percent = 0; }, [](Settings& s) { s.sight_percent = 0; }},
        {"sight_percent 900", [](Settings& s) { s.sight_percent = 900; }, [](Settings& s) { s.sight_percent = 400; }},
        {"rewind_speed 10", [](Settings& s) { s.rewind_speed = 10; }, [](Settings& s) { s.rewind_speed = 25; }},
        {"rewind_speed 900", [](Settings& s) { s.rewind_speed = 900; }, [](Settings& s) { s.rewind_speed = 800; }},
        {"rewind_seconds 31", [](Settings& s) { s.rewind_seconds = 31; }, [](Settings& s) { s.rewind_seconds = 30; }},
        {"alternate_death_chance 101", [](Settings& s) { s.alternate_death_chance = 101; },
         [](Settings& s) { s.alternate_death_chance = 100; }},
        {"reinforcement_limit 1001", [](Settings& s) { s.reinforcement_limit = 1001; },
         [](Settings& s) { s.reinforcement_limit = 1000; }},
        {"burning_sound range 100", [](Settings& s) { s.burning_sound.range = 100; },
         [](Settings& s) { s.burning_sound = {true, 35, 500}; }},
        {"burning_sound volume 101, range 40000",
         [](Settings& s) { s.burning_sound = {false, 101, 40000}; },
         [](Settings& s) { s.burning_sound = {false, 100, 30000}; }},
        {"reinforcement_call count 40", [](Settings& s) { s.reinforcement_call.count = 40; },
         [](Settings& s) { s.reinforcement_call.count = 32; }},
        {"damage_escalation 150/500", [](Settings& s) { s.damage_escalation = {150, 500}; },
         [](Settings& s) { s.damage_escalation = {100, 400}; }},
        {"sheathing speed 10", [](Settings& s) { s.sheathing.speed = 10; }, [](Settings& s) { s.sheathing.speed = 25; }},
        {"bleeding chance 500", [](Settings& s) { s.bleeding.chance = 500; },
         [](Settings& s) { s.bleeding.chance = 100; }},
        {"dismemberment arms 500", [](Settings& s) { s.dismemberment.arms = 500; },
         [](Settings& s) { s.dismemberment.arms = 100; }},
        {"walking threshold 0", [](Settings& s) { s.walking.threshold = 0; },
         [](Settings& s) { s.walking.threshold = 25; }},
        {"navigation deadzone 50", [](Settings& s) { s.navigation.deadzone = 50; },
         [](Settings& s) { s.navigation.deadzone = 40; }},
        {"vibration 500", [](Settings& s) { s.vibration.overall = 500; }, [](Settings& s) { s.vibration.overall = 200; }},
        {"graphics samples 3, exposure 0", [](Settings& s) { s.graphics.samples = 3, s.graphics.exposure = 0; },
         [](Settings& s) { s.graphics.exposure = 25; }},
        {"no range: touch, frontend, strings",
         [](Settings& s) {
             // These fields have no range, so 65535 and 255 pass through unchanged and validate()
             // promises nothing about their size.
             s.touch.size = 65535;
             s.frontend.music = 255;
             s.model_directory = "x";
         },
         [](Settings& s) {
             s.touch.size = 65535;
             s.frontend.music = 255;
             s.model_directory = "x";
         }},
    };
    for (const Case& c : cases) {
        Settings s;
        c.in(s);
        s.validate();
        Settings want;
        c.want(want);
        EXPECT_EQ(s, want) << c.name;
    }
}

// rendering() hands out the document itself while retro is off and a changed copy while it is on.
// The fields set first are ones the retro look must replace, plus volume, which it must leave
// alone.
TEST(SettingsRendering, BorrowedOrTheRetailLook) {
    Settings s;
    s.set_visual_preset(9);
    s.player_model = "npc";
    s.alternate_death_chance = 40;
    s.volume = 12;
    // Equal addresses prove that nothing was copied. Such a view is tied to s: it shows later
    // edits and must not outlive it.
    const RenderingView borrowed = s.rendering();
    EXPECT_FALSE(borrowed.owned());
    EXPECT_EQ(&*borrowed, &s);

    s.retro = true;
    const RenderingView view = s.rendering();
    ASSERT_TRUE(view.owned());
    // Preset 0 alone is not the retro look, because it has the artwork pack on.
    Graphics retail = presets::preset(0);
    retail.asset_pack = false;
    EXPECT_EQ(view->graphics, retail);
    EXPECT_FALSE(view->retro || view->sharp_text);
    EXPECT_TRUE(view->player_model.empty());
    EXPECT_EQ(view->alternate_death_chance, 0);
    EXPECT_EQ(view->volume, 12);
    // Copying an owning view has to copy its settings too. If the copy kept the address inside the
    // first view, it would dangle once that view was gone.
    const RenderingView copied = view;
    EXPECT_NE(&*copied, &*view);
    EXPECT_EQ(*copied, *view);
    // The document itself is not converted, so clearing retro brings preset 9 back.
    EXPECT_TRUE(s.retro);
    EXPECT_EQ(s.graphics, presets::preset(9));
}

// set_visual_preset() does more than write graphics values: it turns retro off and sets sharp_text
// to suit the preset, true for 11 and false for 3. The pack stays off, and Rain survives 11 but
// goes back to Original with 3.
TEST(SettingsPreset, KeepsThePackAndTheModernWeather) {
    Settings s;
    s.retro = true;
    s.graphics.asset_pack = false;
    s.graphics.weather.mode = weather::WeatherMode::Rain;
    s.set_visual_preset(11);
    EXPECT_FALSE(s.retro);
    EXPECT_TRUE(s.sharp_text);
    EXPECT_FALSE(s.graphics.asset_pack);
    EXPECT_EQ(s.graphics.weather.mode, weather::WeatherMode::Rain);
    EXPECT_EQ(s.graphics.preset(), 11);
    s.set_visual_preset(3);
    EXPECT_FALSE(s.sharp_text);
    EXPECT_EQ(s.graphics.weather.mode, weather::WeatherMode::Original);
    EXPECT_EQ(s.graphics.preset(), 3);
}

// shadow_preview() writes fixed lighting values and turns blob shadows off. Of the two values set
// beforehand, the radius of 40 is lost and the count is kept, except that 0 becomes 1.
TEST(SettingsShadowPreview, LitPlayerDarkAmbient) {
    for (const uint16_t count : {uint16_t{0}, uint16_t{5}}) {
        Settings s;
        s.graphics.lighting.count = count;
        s.graphics.lighting.radius = 40;
        s.shadow_preview();
        Settings want;
        Lighting& l = want.graphics.lighting;
        l = {true, true, false, 12, 250, 25, 1024, count == 0 ? uint16_t{1} : count, 1, false, false, 0, 100, 0, 0, 0,
             {}};
        want.graphics.blob_shadows = false;
        EXPECT_EQ(s, want) << count;
    }
}

// The stored document supplies the death scene, navigation, cutscene, model and moveset choices;
// volume, graphics and keep_enemies_active stay as they are in current.
TEST(SettingsRestore, PlaybackPreferencesOnlyAndValidated) {
    Settings stored;
    stored.wait_after_death = stored.live_death_scene = true;
    stored.navigation.deadzone = 0;
    stored.cutscene_speed = 3;
    stored.player_model = "a";
    stored.model_moveset = true;
    stored.moveset_model = "b";
    stored.weapon_model = "c";
    stored.voice_model = "d";
    stored.model_moveset_options.no_idle_taunts = true;
    stored.volume = 5;
    stored.graphics.fog = false;
    stored.keep_enemies_active = true;

    Settings current;
    current.volume = 70;
    current.restore_playback_preferences(stored);
    // Starts from stored and puts back what must not be taken over: volume 70, and the defaults
    // that current still has for fog and keep_enemies_active. Bad stored values arrive validated,
    // deadzone 0 as 5 and cutscene_speed 3 as 1.
    Settings want = stored;
    want.navigation.deadzone = 5;
    want.cutscene_speed = 1;
    want.volume = 70;
    want.graphics.fog = true;
    want.keep_enemies_active = false;
    EXPECT_EQ(current, want);
}

namespace game = morvek_core::game;

// Gives each test its own game to edit. EXPECT is used because a fatal ASSERT returns without a
// value, which a function with a result does not allow.
game::Game kit_game() {
    auto made = morvek_test::MissionKit().game();
    EXPECT_TRUE(made.ok()) << made.error();
    return std::move(made).value();
}

// Three sources meet here: the game supplies the rules it is played by, stored supplies the
// playback preferences and the walking threshold, and the rest stays as in current. They disagree
// on purpose-built numbers, so a wrong source shows: sight_percent is 250 in the game, 20 in
// stored and 100 in current.
TEST(SettingsRestore, GameplayRulesFromTheRestoredGame) {
    game::Game g = kit_game();
    g.roster.keep_all_active = true;
    g.roster.reinforcement_limit = 12;
    g.roster.reinforcement_call = {3, true, true};
    // Has to be a reference: with plain auto the edits would go to a copy and the restore would
    // not see them.
    auto& ai = g.intelligence;
    ai.independent_attacks = ai.quick_shuriken_dodge = ai.strict_corpse_sight = true;
    ai.guard_controls = ai.guard_draw = true;
    ai.circle_action = morvek_core::input::CircleAction::Guard;
    ai.behavior_profiles.enabled = true;
    ai.behavior_profiles.combat = morvek_core::ai::profiles::Combat::Flanker;
    ai.damage_escalation = {30, 200};
    ai.sight_percent = 250;
    g.combat.dismemberment.enabled = true;
    g.combat.dismemberment.arms = 70;
    g.combat.multi_target_attacks = g.combat.attack_assist = true;
    // A walking state in the game reads as walking switched on, and no state as off, as the end of
    // the test shows.
    g.walking = game::walking::State{};
    auto& player = g.player_actor();
    player.sheathing = game::sheathing::State{};
    player.sheathing->settings.enabled = true;
    player.sheathing->settings.speed = 150;
    player.sheathing->settings.unarmed_style = game::sheathing::UnarmedStyle::Brennomar;
    player.bleeding = game::bleeding::State{};
    player.bleeding->settings.enabled = true;
    player.bleeding->settings.chance = 60;

    // The saving session's document: its own rules differ from the game's.
    Settings stored;
    stored.wait_after_death = stored.live_death_scene = true;
    stored.navigation.distance = 50;
    stored.cutscene_speed = 4;
    stored.player_model = "a";
    stored.model_moveset = true;
    stored.moveset_model = "b";
    stored.weapon_model = "c";
    stored.voice_model = "d";
    stored.model_moveset_options.player_movement = true;
    // This 40 is used, replacing the 80 in current, although the on/off switch comes from the
    // game. The sheathing speed, bleeding chance, sight and reinforcement limit below must lose to
    // the game's own values.
    stored.walking.threshold = 40;
    stored.sheathing.speed = 50;
    stored.bleeding.chance = 5;
    stored.sight_percent = 20;
    stored.reinforcement_limit = 900;
    stored.volume = 5;
    stored.graphics.fog = false;
    stored.frontend.music = 1;
    stored.subtitle_language = Language::French;

    Settings current;
    current.volume = 70;
    current.walking.threshold = 80;
    current.restore_gameplay(stored, g);

    Settings want;
    want.volume = 70;
    want.wait_after_death = want.live_death_scene = true;
    want.navigation.distance = 50;
    want.cutscene_speed = 4;
    want.player_model = "a";
    want.model_moveset = true;
    want.moveset_model = "b";
    want.weapon_model = "c";
    want.voice_model = "d";
    want.model_moveset_options.player_movement = true;
    want.keep_enemies_active = true;
    want.reinforcement_limit = 12;
    want.reinforcement_call = {3, true, true};
    want.independent_attacks = want.quick_shuriken_dodge = want.strict_corpse_sight = true;
    want.guard_controls = want.guard_draw = true;
    want.circle_action = morvek_core::input::CircleAction::Guard;
    want.dismemberment = g.combat.dismemberment;
    want.damage_escalation = {30, 200};
    want.multi_target_attacks = want.attack_assist = true;
    want.behavior_profiles = ai.behavior_profiles;
    want.sight_percent = 250;
    want.sheathing = player.sheathing->settings;
    want.bleeding = player.bleeding->settings;
    want.walking = {true, 40};
    EXPECT_EQ(current, want);

    // No limit in the game is none in the document; walking off is off.
    g.roster.reinforcement_limit.reset();
    g.walking.reset();
    current.restore_gameplay(stored, g);
    // current still holds 12 from the first restore, so 0 shows that a missing limit is written
    // and not skipped.
    EXPECT_EQ(current.reinforcement_limit, 0);
    EXPECT_FALSE(current.walking.enabled);
}

// A player without a sheathing or bleeding state gets the stored settings with enabled forced to
// false: the numbers survive, but the feature is off. The two are decided separately, so a game
// with one of the states gives that one's settings and falls back to stored for the other.
TEST(SettingsRestore, PlayerWithoutStatesTakesTheStoredOnesSwitchedOff) {
    Settings stored;
    stored.sheathing.enabled = true;
    stored.sheathing.speed = 50;
    stored.bleeding.enabled = true;
    stored.bleeding.chance = 5;
    game::sheathing::Settings stored_off = stored.sheathing;
    stored_off.enabled = false;
    game::bleeding::Settings bleeding_off = stored.bleeding;
    bleeding_off.enabled = false;
    // What a game state holds where a row adds one: speed 150 against the stored 50, and chance 60
    // against 5, so the result tells which source was used.
    game::sheathing::Settings carried;
    carried.enabled = true;
    carried.speed = 150;
    game::bleeding::Settings carried_bleeding;
    carried_bleeding.enabled = true;
    carried_bleeding.chance = 60;

    struct Case {
        const char* name;
        std::function<void(game::Game&)> edit;
        game::sheathing::Settings sheathing;
        game::bleeding::Settings bleeding;
    };
    // The lambdas capture by reference and read carried and carried_bleeding when the loop runs,
    // so both must still be in scope then.
    const std::vector<Case> cases = {
        {"no states", [](game::Game&) {}, stored_off, bleeding_off},
        {"sheathing alone",
         [&](game::Game& g) {
             g.player_actor().sheathing = game::sheathing::State{};
             g.player_actor().sheathing->settings = carried;
         },
         carried, bleeding_off},
        {"bleeding alone",
         [&](game::Game& g) {
             g.player_actor().bleeding = game::bleeding::State{};
             g.player_actor().bleeding->settings = carried_bleeding;
         },
         stored_off, carried_bleeding},
        // A damaged state: the player index names an empty slot, or none.
        {"player slot empty",
         [&](game::Game& g) {
             // Both states go on the real player before the index moves, since afterwards
             // player_actor() would look at the empty slot. They stay behind on the old actor, and
             // the restore must not pick them up from there.
             g.player_actor().sheathing = game::sheathing::State{};
             g.player_actor().bleeding = game::bleeding::State{};
             g.roster.slots.emplace_back();
             g.player = g.roster.slots.size() - 1;
         },
         stored_off, bleeding_off},
        {"player past the roster", [](game::Game& g) { g.player = g.roster.slots.size() + 7; }, stored_off,
         bleeding_off},
    };
    for (const Case& c : cases) {
        game::Game g = kit_game();
        // Cleared before the edit, so that states from the kit cannot hide a missing one. After
        // the edit the index may no longer lead to an actor.
        g.player_actor().sheathing.reset();
        g.player_actor().bleeding.reset();
        c.edit(g);
        Settings current;
        current.restore_gameplay(stored, g);
        EXPECT_EQ(current.sheathing, c.sheathing) << c.name;
        EXPECT_EQ(current.bleeding, c.bleeding) << c.name;
    }
}

// Out-of-range numbers arrive from both sides, so validation has to cover the merged result. From
// the game, the limit 70000 becomes 1000 and sight_percent 900 becomes 400; from stored, deadzone
// 0 becomes 5 and the walking threshold 0 becomes 25.
TEST(SettingsRestore, GameplayRestoreIsValidated) {
    game::Game g = kit_game();
    g.roster.reinforcement_limit = 70000;
    g.intelligence.sight_percent = 900;
    g.intelligence.damage_escalation = {150, 500};
    Settings stored;
    stored.navigation.deadzone = 0;
    stored.cutscene_speed = 3;
    stored.walking.threshold = 0;
    Settings current;
    current.restore_gameplay(stored, g);
    EXPECT_EQ(current.navigation.deadzone, 5);
    EXPECT_EQ(current.cutscene_speed, 1);
    EXPECT_EQ(current.walking.threshold, 25);
    EXPECT_EQ(current.reinforcement_limit, 1000);
    EXPECT_EQ(current.sight_percent, 400);
    EXPECT_EQ(current.damage_escalation, (morvek_core::ai::escalation::Settings{100, 400}));
}

// read_recorded() brings what it reads into range: plain reading keeps a volume of 500, while 250
// comes back as 100 here. Broken text still gives an error with its position.
TEST(SettingsRead, RecordedCopiesAreValidated) {
    const auto read = read_recorded(R"({"navigation": {"deadzone": 0}, "cutscene_speed": 3, "volume": 250})");
    ASSERT_TRUE(read.ok()) << read.error();
    EXPECT_EQ(read->navigation.deadzone, 5);
    EXPECT_EQ(read->cutscene_speed, 1);
    EXPECT_EQ(read->volume, 100);
    EXPECT_EQ(read_recorded("[").error(), "EOF while parsing a list at line 1 column 1");
}

}  // namespace
}  // namespace morvek_pc::settings
