// The bindings: defaults, completion and the checks of a loaded file, key
// lookup, stick movement, labels, and controls.json through the JSON reader
// and writer, with python3 as the reference for the written text.
#include <gtest/gtest.h>

#include <SDL2/SDL_gamecontroller.h>
#include <SDL2/SDL_scancode.h>

#include <cmath>
#include <set>
#include <string>
#include <unordered_set>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "pc/controls/bindings.h"
#include "pc/controls/sdl_codes.h"
#include "tests/support/python_json.h"

namespace morvek_pc::controls::bindings {
namespace {

namespace codec = morvek_assets::codec;

// Checks the bindings as plain values, without a window or a device. A file naming some targets
// goes through decode, which completes it from the defaults and then refuses reserved, repeated or
// unknown inputs; the accepted map answers key lookups and stick movement. The JSON tests put read
// and to_text around that same path, so a text can fail either while it is parsed, with a
// position, or in the checks, without one. The last tests cover the step before it, from SDL's
// numbers to the key and button names that the bindings use.
const PadInput kDpadUp = PadInput::button(Button::DPadUp);
const PadInput kLeftUp = PadInput::stick(StickAxis::LeftY, true);

TEST(Bindings, TargetsAndTheirBits) {
    // Rows stand in enum order, because the loop turns the row index into a Target. A target
    // inserted in the middle has to be inserted here at the same place.
    const std::array<std::pair<std::string_view, uint32_t>, kTargets> table = {{
        {"up", 0x1000}, {"down", 0x4000}, {"left", 0x8000}, {"right", 0x2000}, {"cross", 0x40},
        {"square", 0x80}, {"circle", 0x20}, {"triangle", 0x10}, {"l1", 0x4}, {"r1", 0x8},
        {"l2", 0x1}, {"r2", 0x2}, {"select", 0x100}, {"start", 0x800}, {"walk", 0x200},
        {"sheathe", 0x400}, {"bandage", 0x10000},
    }};
    uint32_t all = 0;
    for (size_t t = 0; t < kTargets; ++t) {
        EXPECT_EQ(name(Target(t)), table[t].first);
        EXPECT_EQ(pad_bit(Target(t)), table[t].second) << table[t].first;
        all |= pad_bit(Target(t));
    }
    // Seventeen targets fill bits 0 to 16, which is 0x1FFFF. Two targets sharing a bit would leave
    // a gap in this value.
    EXPECT_EQ(all, 0x1FFFFu) << "one bit each";
    EXPECT_EQ(sizeof(Target), 1u);
}

TEST(Bindings, DefaultsAreAcceptedAndKnown) {
    const Bindings d = Bindings::defaults();
    EXPECT_EQ(d[Target::Up], (Binding{{Key::KeyW, Key::ArrowUp}, {kDpadUp, kLeftUp}}));
    EXPECT_EQ(d[Target::Circle], (Binding{{Key::ShiftLeft, Key::ShiftRight}, {PadInput::button(Button::East), {}}}));
    EXPECT_EQ(d[Target::Bandage], (Binding{{Key::KeyB, {}}, {}}));
    // The defaults have to pass the same checks as a user's file, or a saved copy of them could
    // not be loaded again.
    const auto decoded = Bindings::decode(d.to_file());
    ASSERT_TRUE(decoded.ok()) << decoded.error();
    EXPECT_EQ(*decoded, d);
    EXPECT_EQ(Bindings::decode({}).value(), d) << "an empty file is the defaults";
}

// Builds a File holding just the targets a case names. The ones left out matter as much, since
// decode completes those from the defaults.
File file_of(std::initializer_list<std::pair<Target, Binding>> members) { return File(members.begin(), members.end()); }

// A target absent from the file gets its default slot by slot, leaving out inputs that the file
// already uses. With cross on KeyW, up's first slot becomes empty and ArrowUp stays in the second;
// it does not move forward.
TEST(Bindings, CompletionTakesOnlyFreeDefaults) {
    // Only cross, bound to W: up loses its W but keeps the rest.
    const auto b = Bindings::decode(file_of({{Target::Cross, Binding{{Key::KeyW, {}}, {}}}}));
    ASSERT_TRUE(b.ok()) << b.error();
    const Bindings d = Bindings::defaults();
    EXPECT_EQ((*b)[Target::Cross], (Binding{{Key::KeyW, {}}, {}}));
    EXPECT_EQ((*b)[Target::Up], (Binding{{std::nullopt, Key::ArrowUp}, {kDpadUp, kLeftUp}}));
    // The other 15 targets have no claim on KeyW, so their defaults come through whole.
    for (size_t t = 0; t < kTargets; ++t)
        if (Target(t) != Target::Cross && Target(t) != Target::Up) {
            EXPECT_EQ(b->targets[t], d.targets[t]) << t;
        }

    // A pad input taken by the file is dropped from the default that owns it,
    // even when that default's target comes first.
    const auto pads = Bindings::decode(file_of({{Target::Bandage, Binding{{}, {kLeftUp, {}}}}}));
    ASSERT_TRUE(pads.ok()) << pads.error();
    EXPECT_EQ((*pads)[Target::Up].controller, (std::array<std::optional<PadInput>, 2>{kDpadUp, std::nullopt}));
    // Bandage's default KeyB is still free here but is not added, because completion skips a
    // target that the file names, even if it names only a pad input.
    EXPECT_EQ((*pads)[Target::Bandage], (Binding{{}, {kLeftUp, {}}})) << "keys not restored either";

    // A present target with empty slots stays empty.
    const auto empty = Bindings::decode(file_of({{Target::Up, Binding{}}}));
    ASSERT_TRUE(empty.ok());
    EXPECT_EQ((*empty)[Target::Up], Binding{});
}

// A message names the input and not the target, so a key repeated within one target and a key
// shared by two read the same. Keys and pad inputs have separate wordings, and a pad input appears
// in its debug_text form.
TEST(Bindings, Refusals) {
    struct Case {
        const char* name;
        File file;
        const char* message;
    };
    const Case cases[] = {
        {"a key twice in one target", file_of({{Target::Up, {{Key::KeyW, Key::KeyW}, {}}}}),
         "Reserved or repeated keyboard binding: KeyW"},
        {"a key in two targets", file_of({{Target::Down, {{Key::KeyW, {}}, {}}}, {Target::Up, {{Key::KeyW, {}}, {}}}}),
         "Reserved or repeated keyboard binding: KeyW"},
        {"Escape", file_of({{Target::Walk, {{Key::Escape, {}}, {}}}}),
         "Reserved or repeated keyboard binding: Escape"},
        {"Enter", file_of({{Target::Walk, {{std::nullopt, Key::Enter}, {}}}}), "Reserved or repeated keyboard binding: Enter"},
        {"Backspace", file_of({{Target::Walk, {{Key::Backspace, {}}, {}}}}),
         "Reserved or repeated keyboard binding: Backspace"},
        {"F1", file_of({{Target::Walk, {{Key::F1, {}}, {}}}}), "Reserved or repeated keyboard binding: F1"},
        {"F12", file_of({{Target::Walk, {{Key::F12, {}}, {}}}}), "Reserved or repeated keyboard binding: F12"},
        {"an unknown button", file_of({{Target::Walk, {{}, {PadInput::button(Button::Unknown), {}}}}}),
         "Unknown or repeated controller binding: Button(Unknown)"},
        {"a button twice",
         file_of({{Target::Walk, {{}, {PadInput::button(Button::South), {}}}},
                  {Target::Cross, {{}, {std::nullopt, PadInput::button(Button::South)}}}}),
         "Unknown or repeated controller binding: Button(South)"},
        {"a stick direction on two targets",
         file_of({{Target::Up, {{}, {kLeftUp, {}}}}, {Target::Walk, {{}, {kLeftUp, {}}}}}),
         "Unknown or repeated controller binding: Stick { axis: LeftY, positive: true }"},
        // The check runs in target order after completion: the default
        // (up's W) is dropped, so the first failure is the later one.
        {"the first in target order", file_of({{Target::Start, {{Key::F5, {}}, {}}}, {Target::Cross, {{Key::F2, {}}, {}}}}),
         "Reserved or repeated keyboard binding: F2"},
    };
    for (const Case& c : cases) {
        // Decode gives back a single message, so a file with several faults reports just the first
        // one met.
        const auto b = Bindings::decode(c.file);
        ASSERT_FALSE(b.ok()) << c.name;
        EXPECT_EQ(b.error(), c.message) << c.name;
    }
}

// These inputs sit next to refused ones. F13 follows the reserved F12, NumpadEnter is a different
// key from Enter, and the two directions of LeftY count as two inputs. Up naming its own default
// stick direction is no repeat either.
TEST(Bindings, AcceptedNearTheRefusals) {
    const File file = file_of({
        {Target::Walk, {{Key::F13, Key::NumpadEnter}, {}}},
        {Target::Up, {{}, {kLeftUp, {}}}},
        {Target::Bandage, {{Key::F35, {}}, {PadInput::stick(StickAxis::LeftY, false), {}}}},
    });
    const auto b = Bindings::decode(file);
    ASSERT_TRUE(b.ok()) << b.error();
    EXPECT_EQ((*b)[Target::Walk].keys[1], Key::NumpadEnter);
    EXPECT_EQ((*b)[Target::Down].controller[1], std::nullopt) << "its default went to bandage";
}

// A lookup returns the bit of the target holding the key in either slot, and 0 for a key that no
// target holds. Zero can therefore not be told apart from a reserved key such as Escape, and
// callers do not need to.
TEST(Bindings, KeyLookup) {
    const Bindings d = Bindings::defaults();
    EXPECT_EQ(d.key(Key::KeyB), 0x10000u);
    EXPECT_EQ(d.key(Key::ArrowUp), 0x1000u) << "the alternate slot";
    EXPECT_EQ(d.key(Key::ShiftRight), 0x20u);
    EXPECT_EQ(d.key(Key::KeyX), 0u);
    EXPECT_EQ(d.key(Key::Escape), 0u);
}

// The dead zone is a percentage, limited at both ends, and what lies beyond it is stretched to the
// full range. At 20 percent a push of 0.3 gives (0.3 - 0.2) / 0.8 = 0.125. A setting of 60 is cut
// to 40, so 0.5 gives 0.1 / 0.6, and a setting of 2 is raised, so 0.04 gives nothing.
TEST(Bindings, MovementFromTheSticks) {
    const Bindings d = Bindings::defaults();
    struct Case {
        const char* name;
        Vec2 left;
        Vec2 right;
        uint16_t dead_zone;
        Vec2 want;
    };
    // About 0.7071, so that the pair (diagonal, diagonal) has length 1. The push (-1, -1) is about
    // 1.41 long and has to be cut back to this length, keeping its direction.
    const float diagonal = std::sqrt(0.5f);
    const Case cases[] = {
        {"inside the least dead zone", {0.04f, 0}, {}, 2, {0, 0}},
        {"past the greatest", {0, 0.5f}, {}, 60, {0, (0.5f - 0.4f) / 0.6f}},
        {"20 percent", {0.3f, 0}, {}, 20, {0.125f, 0}},
        {"left and down", {-1, -1}, {}, 5, {-diagonal, -diagonal}},
        {"full up-right", {diagonal, diagonal}, {}, 20, {diagonal, diagonal}},
        {"past full length is full", {2, 0}, {}, 20, {1, 0}},
        {"the right stick is unbound", {}, {1, 0}, 20, {0, 0}},
        {"not finite", {NAN, 0}, {}, 20, {0, 0}},
        {"infinite", {INFINITY, 0}, {}, 20, {0, 0}},
    };
    for (const Case& c : cases) {
        const Vec2 v = d.movement_stick({c.left, c.right}, c.dead_zone);
        // A NaN let through would fail here as well, since no comparison with NaN holds.
        EXPECT_NEAR(v[0], c.want[0], 1e-6) << c.name;
        EXPECT_NEAR(v[1], c.want[1], 1e-6) << c.name;
    }

    // Stick slots bound elsewhere: right reads the right stick, and a
    // button slot contributes nothing.
    Bindings b = d;
    // Right now reads the negative side of RightX, so pushing the right stick to -1 moves by +1.
    b[Target::Right].controller = {PadInput::button(Button::South), PadInput::stick(StickAxis::RightX, false)};
    // With left's slots empty, the left stick's own -1 below has nothing to act on and cannot
    // cancel the movement.
    b[Target::Left].controller = {};
    const Vec2 v = b.movement_stick({Vec2{-1, 0}, Vec2{-1, 0}}, 5);
    EXPECT_NEAR(v[0], 1, 1e-6);
    EXPECT_EQ(v[1], 0);
}

TEST(Bindings, PadInputLabels) {
    // Indexed by the Button value. A button added at the end without a label here leaves an empty
    // entry, and the comparison below fails.
    const std::array<std::string_view, kButtons> labels = {
        "Unknown", "South (A / Cross)", "East (B / Circle)", "C", "North (Y / Triangle)", "West (X / Square)", "Z",
        "LB / L1", "RB / R1", "LT / L2", "RT / R2", "Back / Select", "Menu / Start", "Mode", "LeftThumb",
        "RightThumb", "DPadUp", "DPadDown", "DPadLeft", "DPadRight"};
    for (size_t i = 0; i < kButtons; ++i) EXPECT_EQ(PadInput::button(Button(i)).label(), labels[i]) << i;
    // Positive means right on the X axes and up on the Y axes; the whole bindings code uses this
    // sense.
    const std::pair<PadInput, const char*> sticks[] = {
        {PadInput::stick(StickAxis::LeftX, true), "Left stick right"},
        {PadInput::stick(StickAxis::LeftX, false), "Left stick left"},
        {PadInput::stick(StickAxis::LeftY, true), "Left stick up"},
        {PadInput::stick(StickAxis::LeftY, false), "Left stick down"},
        {PadInput::stick(StickAxis::RightX, true), "Right stick right"},
        {PadInput::stick(StickAxis::RightX, false), "Right stick left"},
        {PadInput::stick(StickAxis::RightY, true), "Right stick up"},
        {PadInput::stick(StickAxis::RightY, false), "Right stick down"},
    };
    // One set takes the sticks and then the buttons, so an input equal to an earlier one is
    // refused by insert. Equal hashes alone would not fail it, only equality does.
    std::unordered_set<PadInput> seen;
    for (const auto& [input, label] : sticks) {
        EXPECT_EQ(input.label(), label);
        EXPECT_TRUE(seen.insert(input).second) << label;
    }
    for (size_t i = 0; i < kButtons; ++i) EXPECT_TRUE(seen.insert(PadInput::button(Button(i))).second) << i;
    // The same form appears in the refusal messages for pad inputs.
    EXPECT_EQ(PadInput::stick(StickAxis::RightX, false).debug_text(), "Stick { axis: RightX, positive: false }");
}

// Walks the whole Key enum rather than testing a few keys, so a key reserved by mistake shows up
// as an extra name. Names come out in enum order, which is why Backspace is first and F1 to F12
// are last.
TEST(Bindings, ReservedKeys) {
    std::vector<std::string_view> reserved_names;
    for (size_t k = 0; k < kKeys; ++k)
        if (reserved(Key(k))) reserved_names.push_back(name(Key(k)));
    EXPECT_EQ(reserved_names, (std::vector<std::string_view>{"Backspace", "Enter", "Escape", "F1", "F2", "F3", "F4",
                                                             "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"}));
    // Three fixed points, at the start, the end and in between, show whether the enum and its
    // names have shifted against each other.
    EXPECT_EQ(name(Key(0)), "Backquote");
    EXPECT_EQ(name(Key(193)), "F35");
    EXPECT_EQ(name(Key(19)), "KeyA");
}

// ---------------------------------------------------------------------------
// controls.json

TEST(ControlsFile, Reading) {
    // A target can be an object with keys and controller, or an array with the same two parts in
    // that order. A null is an empty slot, a missing part is two empty slots, and members with
    // unknown names are passed over whatever they contain.
    struct Case {
        const char* name;
        const char* text;
        Binding up;  // what up reads as
    };
    const Case cases[] = {
        {"object form", R"({"up": {"keys": ["KeyI", null], "controller": [{"Button": "North"}, null]}})",
         {{Key::KeyI, {}}, {PadInput::button(Button::North), {}}}},
        {"array form", R"({"up": [["KeyI", "F13"], [null, {"Stick": {"axis": "RightY", "positive": false}}]]})",
         {{Key::KeyI, Key::F13}, {std::nullopt, PadInput::stick(StickAxis::RightY, false)}}},
        {"unknown members skipped", R"({"up": {"note": [1, {"x": 2}], "keys": ["KeyI", null], "y": null}})",
         {{Key::KeyI, {}}, {}}},
        {"missing members are empty", R"({"up": {}})", {}},
        {"a short array likewise", R"({"up": [["KeyI", null]]})", {{Key::KeyI, {}}, {}}},
        {"a stick's members in any order", R"({"up": {"controller": [{"Stick": {"positive": true, "axis": "LeftX"}}, null]}})",
         {{}, {PadInput::stick(StickAxis::LeftX, true), {}}}},
        {"a target given twice keeps the later", R"({"up": {"keys": ["KeyI", null]}, "up": {"keys": ["KeyO", null]}})",
         {{Key::KeyO, {}}, {}}},
    };
    for (const Case& c : cases) {
        const auto b = Bindings::read(c.text);
        ASSERT_TRUE(b.ok()) << c.name << ": " << b.error();
        EXPECT_EQ((*b)[Target::Up], c.up) << c.name;
        // The texts name only up, so cross shows that reading also completes the rest from the
        // defaults.
        EXPECT_EQ((*b)[Target::Cross], Bindings::defaults()[Target::Cross]) << c.name;
    }
}

// Parsing errors end with the place where the reader stopped. In the first case column 32 is the
// first letter of the third element, and in the second column 24 is the closing bracket that came
// too early. An unknown name is reported at its closing quote, so upp gives column 6.
TEST(ControlsFile, ReadingErrorsKeepThePosition) {
    struct Case {
        const char* text;
        std::string message;
    };
    // Built from the enum, so the long lists in the expected messages follow when a key or button
    // is added.
    std::string keys;
    for (size_t k = 0; k < kKeys; ++k) keys += std::string(k ? ", `" : "`") + std::string(name(Key(k))) + "`";
    std::string buttons;
    for (size_t b = 0; b < kButtons; ++b)
        buttons += std::string(b ? ", `" : "`") + std::string(name(Button(b))) + "`";
    const Case cases[] = {
        {R"({"up": {"keys": ["KeyW", null, null]}})", "trailing characters at line 1 column 32"},
        {R"({"up": {"keys": ["KeyW"]}})", "invalid length 1, expected an array of length 2 at line 1 column 24"},
        {R"({"up": {"controller": [{"Stick": {"axis": "LeftY"}}, null]}})",
         "missing field `positive` at line 1 column 50"},
        {R"({"up": {"controller": [{"Stick": {"axis": "LeftY", "axis": "LeftX", "positive": true}}, null]}})",
         "duplicate field `axis` at line 1 column 57"},
        {R"({"up": {"keys": [null, null], "keys": [null, null]}})", "duplicate field `keys` at line 1 column 36"},
        {R"({"up": {"keys": ["KeyWW", null]}})", "unknown variant `KeyWW`, expected one of " + keys +
                                                     " at line 1 column 24"},
        {R"({"up": {"controller": [{"Button": "A"}, null]}})",
         "unknown variant `A`, expected one of " + buttons + " at line 1 column 37"},
        {R"({"up": {"controller": [{"Stick": {"axis": "LeftZ", "positive": true}}, null]}})",
         "unknown variant `LeftZ`, expected one of `LeftX`, `LeftY`, `RightX`, `RightY` at line 1 column 49"},
        {R"({"upp": {}})",
         "unknown variant `upp`, expected one of `up`, `down`, `left`, `right`, `cross`, `square`, `circle`, "
         "`triangle`, `l1`, `r1`, `l2`, `r2`, `select`, `start`, `walk`, `sheathe`, `bandage` at line 1 column 6"},
        {R"({"up": {"controller": [{"Trigger": "A"}, null]}})",
         "unknown variant `Trigger`, expected `Button` or `Stick` at line 1 column 33"},
        {"{\n  \"up\": {\"keys\": [\"Escape\", null]}\n}", "Reserved or repeated keyboard binding: Escape"},
        {R"({"up": [[null, null], [null, null], []]})", "trailing characters at line 1 column 37"},
    };
    for (const Case& c : cases) {
        const auto b = Bindings::read(c.text);
        ASSERT_FALSE(b.ok()) << c.text;
        // The Escape case parses well and fails only in the checks that follow, which is why its
        // message has no line or column.
        EXPECT_EQ(b.error(), c.message) << c.text;
    }
}

TEST(ControlsFile, DefaultTextAgreesWithPython) {
    const std::string text = Bindings::defaults().to_text();
    EXPECT_TRUE(text.starts_with("{\n  \"up\": {\n    \"keys\": [\n      \"KeyW\",\n      \"ArrowUp\"\n    ],\n"
                                 "    \"controller\": [\n      {\n        \"Button\": \"DPadUp\"\n      },\n"
                                 "      {\n        \"Stick\": {\n          \"axis\": \"LeftY\",\n"
                                 "          \"positive\": true\n        }\n      }\n    ]\n  },\n"))
        << text;
    // Python parses the text and writes it again with indentation, so equality covers spacing and
    // line breaks as well as the values.
    EXPECT_EQ(text, morvek_test::python_json_dump(text, true));
    const auto back = Bindings::read(text);
    ASSERT_TRUE(back.ok()) << back.error();
    EXPECT_EQ(*back, Bindings::defaults());
    // Members in target order.
    size_t at = 0;
    // Each search starts at the previous find, so a member written too early is not found again.
    // The line break and two spaces before the name match only the outermost members, since nested
    // ones are indented further.
    for (size_t t = 0; t < kTargets; ++t) {
        const size_t found = text.find("\n  \"" + std::string(name(Target(t))) + "\": {", at);
        ASSERT_NE(found, std::string::npos) << t;
        at = found;
    }
}

TEST(ControlsFile, EverySlotKindRoundTrips) {
    Bindings b;  // all empty
    // Takes the first and the last key of the enum. Bandage below has its first slots empty and
    // its second ones filled, so a writer that dropped nulls would move them.
    b[Target::Up] = {{Key::Backquote, Key::F35}, {PadInput::button(Button::Z), PadInput::stick(StickAxis::RightY, false)}};
    b[Target::Bandage] = {{std::nullopt, Key::NumpadStar}, {std::nullopt, PadInput::button(Button::DPadRight)}};
    const std::string text = b.to_text();
    EXPECT_EQ(text, morvek_test::python_json_dump(text, true));
    const auto back = Bindings::read(text);
    ASSERT_TRUE(back.ok()) << back.error();
    // The text has to name the empty targets too. If to_text left them out, read would fill them
    // with their defaults and the two maps would differ.
    EXPECT_EQ(*back, b) << "a file naming every target is taken as it is";
}

TEST(ControlsFile, EveryKeyNameReadsAndWrites) {
    for (size_t k = 0; k < kKeys; ++k) {
        const auto key = Key(k);
        // A slot holds an optional key, so this takes the same route as the keys inside a file.
        const std::string text = codec::to_json_text(std::optional<Key>(key));
        EXPECT_EQ(text, "\"" + std::string(name(key)) + "\"");
        EXPECT_EQ(codec::read_json<std::optional<Key>>(std::string_view(text)).value(), key) << text;
    }
}

// ---------------------------------------------------------------------------
// SDL codes

TEST(SdlCodes, ScancodesGiveDistinctNames) {
    // Two scancodes giving the same Key would make two physical keys share one binding and one
    // held state.
    std::set<Key> seen;
    for (int s = 0; s < SDL_NUM_SCANCODES; ++s)
        if (const auto key = controls::key_of_scancode(s)) {
            EXPECT_TRUE(seen.insert(*key).second) << name(*key);
        }
    const std::pair<int, std::string_view> samples[] = {
        {SDL_SCANCODE_GRAVE, "Backquote"}, {SDL_SCANCODE_NONUSBACKSLASH, "IntlBackslash"},
        {SDL_SCANCODE_INTERNATIONAL1, "IntlRo"}, {SDL_SCANCODE_INTERNATIONAL3, "IntlYen"},
        {SDL_SCANCODE_LGUI, "SuperLeft"}, {SDL_SCANCODE_KP_ENTER, "NumpadEnter"},
        {SDL_SCANCODE_AC_BACK, "BrowserBack"}, {SDL_SCANCODE_RETURN, "Enter"}, {SDL_SCANCODE_A, "KeyA"},
        {SDL_SCANCODE_0, "Digit0"}, {SDL_SCANCODE_APOSTROPHE, "Quote"}, {SDL_SCANCODE_RALT, "AltRight"},
        {SDL_SCANCODE_APPLICATION, "ContextMenu"}, {SDL_SCANCODE_F24, "F24"}, {SDL_SCANCODE_KP_PERIOD, "NumpadDecimal"},
    };
    for (const auto& [scancode, want] : samples) {
        const auto key = controls::key_of_scancode(scancode);
        ASSERT_TRUE(key) << want;
        EXPECT_EQ(name(*key), want);
    }
    // Values below, at and far beyond the limits of SDL's table, and its own unknown code, give no
    // key at all.
    for (const int none : {-1, int(SDL_SCANCODE_UNKNOWN), int(SDL_NUM_SCANCODES), 100000})
        EXPECT_EQ(controls::key_of_scancode(none), std::nullopt) << none;
    // Relies on the set filled by the first loop. These names are valid in a file although no
    // scancode gives them; SDL's function keys end at F24.
    EXPECT_FALSE(seen.count(Key::F25) || seen.count(Key::Fn) || seen.count(Key::Hyper));
}

// SDL names the face buttons by letter, here turned into positions: A is South and Y is North. The
// shoulder buttons become LeftTrigger and RightTrigger, while SDL reports the analogue triggers as
// axes, so they have no row here. Buttons without a counterpart, and values that are no button,
// become Unknown, which decode refuses as a binding.
TEST(SdlCodes, ControllerButtons) {
    const std::pair<int, Button> table[] = {
        {SDL_CONTROLLER_BUTTON_A, Button::South}, {SDL_CONTROLLER_BUTTON_B, Button::East},
        {SDL_CONTROLLER_BUTTON_X, Button::West}, {SDL_CONTROLLER_BUTTON_Y, Button::North},
        {SDL_CONTROLLER_BUTTON_BACK, Button::Select}, {SDL_CONTROLLER_BUTTON_GUIDE, Button::Mode},
        {SDL_CONTROLLER_BUTTON_START, Button::Start}, {SDL_CONTROLLER_BUTTON_LEFTSTICK, Button::LeftThumb},
        {SDL_CONTROLLER_BUTTON_RIGHTSTICK, Button::RightThumb},
        {SDL_CONTROLLER_BUTTON_LEFTSHOULDER, Button::LeftTrigger},
        {SDL_CONTROLLER_BUTTON_RIGHTSHOULDER, Button::RightTrigger},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Button::DPadUp}, {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Button::DPadDown},
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Button::DPadLeft}, {SDL_CONTROLLER_BUTTON_DPAD_RIGHT, Button::DPadRight},
        {SDL_CONTROLLER_BUTTON_MISC1, Button::Unknown}, {SDL_CONTROLLER_BUTTON_TOUCHPAD, Button::Unknown},
        {SDL_CONTROLLER_BUTTON_INVALID, Button::Unknown}, {SDL_CONTROLLER_BUTTON_MAX, Button::Unknown},
    };
    for (const auto& [sdl, want] : table) EXPECT_EQ(controls::button_of_sdl(sdl), want) << sdl;
}

}  // namespace
}  // namespace morvek_pc::controls::bindings
