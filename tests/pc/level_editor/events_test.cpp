// Studio events through the one JSON reader and the ordered writer: the
// default event's exact text, the externally tagged forms of triggers and
// actions, the reader's messages with the records' own names, flag names
// and field-by-field equality.
#include "pc/level_editor/events.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/codec_json.h"
#include "assets/json_read.h"
#include "tests/support/json_checks.h"
#include "tests/support/json_round_trip.h"
#include "tests/support/python_json.h"
#include "tests/support/test_paths.h"

namespace morvek_pc::level_editor::project {
namespace {

namespace codec = morvek_assets::codec;
using settings::weather::WeatherMode;

// The raw string opens on the brace and closes right after the last one, so the text has no
// leading or trailing newline. The writer test compares it byte for byte: key order, two-space
// indent and the space after each colon all count, and a change to the default event must be made
// here too.
constexpr const char* kDefaultEventText = R"({
  "name": "New event",
  "enabled": true,
  "once": true,
  "trigger": "Start",
  "cues": [
    {
      "delay": 0,
      "action": {
        "Message": {
          "text": "Your mission starts here.",
          "ticks": 120
        }
      }
    }
  ]
})";

// T cannot be deduced from the text, so callers name the record they want read. A text that parses
// gives "accepted", which lets a wrongly accepted case fail as a plain string mismatch instead of
// asking a good result for its error.
template <class T>
std::string refusal(std::string_view text) {
    const auto read = codec::read_json<T>(text);
    return read.ok() ? "accepted" : read.error();
}

// One event of every trigger and one cue of every action.
std::vector<Event> every_variant() {
    // Negative coordinates and 300000 in the Enter box would not survive an unsigned or 16-bit
    // field.
    const std::vector<Trigger> triggers = {triggers::Start{}, triggers::AfterTicks{900},
                                           triggers::Enter{{-5, 0, 7}, {100, -2, 300000}},
                                           triggers::Defeated{3}, triggers::Flag{"door", true}};
    // The message text carries quotes, which need escaping in JSON, and characters beyond ASCII,
    // which must come back unchanged. Sound id 513 does not fit in one byte, so a narrowed field
    // would show up as a different value.
    const std::vector<Action> actions = {
        actions::Message{"Hi \"you\" — 見", 60},
        actions::Sound{Game::Morvek2, 7, 513, 127, 64},
        actions::Music{Game::Morvek, 18},
        actions::StopMusic{},
        actions::CustomSound{std::string(64, 'a'), 90, 0},
        actions::CustomMusic{std::string(64, 'b')},
        actions::Weather{WeatherMode::Blizzard},
        actions::TimeOfDay{1439},
        actions::Flag{"door", false},
        actions::Complete{},
        actions::Fail{},
    };
    std::vector<Event> events;
    for (size_t i = 0; i < triggers.size(); ++i) {
        Event e = Event::defaults();
        e.name = "event " + std::to_string(i);
        // Taking enabled from i % 2 and once from i % 3 gives all four pairs over five events:
        // event 0 has both set, event 1 neither, event 2 only enabled, event 3 only once. Swapping
        // the two flags in the reader or writer therefore breaks equality.
        e.enabled = i % 2 == 0;
        e.once = i % 3 == 0;
        e.trigger = triggers[i];
        // The default event already holds a Message cue, which would otherwise stay in front of
        // the list built here.
        e.cues.clear();
        // Delays step by 30 per action and are shifted by the event number, so no two cues in the
        // whole set share one: event 2 gives its fourth cue, StopMusic, 3 * 30 + 2 = 92.
        for (size_t k = 0; k < actions.size(); ++k) e.cues.push_back(Cue{uint32_t(k * 30 + i), actions[k]});
        events.push_back(e);
    }
    return events;
}

TEST(StudioEvents, DefaultEventWritesItsTextAndReadsBackEqual) {
    const Event standard = Event::defaults();
    EXPECT_EQ(codec::to_json_text(standard), kDefaultEventText);
    // Reading the fixed text, not the writer's own output, keeps a mistake shared by reader and
    // writer from cancelling out.
    EXPECT_EQ(codec::read_json<Event>(std::string_view(kDefaultEventText)).value(), standard);
}

TEST(StudioEvents, EveryTriggerAndActionRoundTripsInItsTaggedForm) {
    const std::vector<Event> events = every_variant();
    EXPECT_EQ(morvek_test::json_round_trip(events).value(), events);
    // The pieces below are searched as plain substrings, so they rely on this form having no
    // spaces. Those that include the "trigger" or "action" key also prove that the variant sits
    // directly under it.
    const std::string compact = codec::compact(codec::to_json(events));
    // Unit variants are bare names, newtypes carry their value alone,
    // struct variants an object of their fields in order.
    for (const char* piece : {R"("trigger":"Start")", R"("trigger":{"AfterTicks":900})",
                              R"("trigger":{"Enter":{"min":[-5,0,7],"max":[100,-2,300000]}})",
                              R"("trigger":{"Defeated":3})", R"("trigger":{"Flag":{"name":"door","value":true}})",
                              R"({"Sound":{"game":"Morvek2","bank":7,"id":513,"volume":127,"pan":64}})",
                              R"("action":"StopMusic")", R"({"Weather":"Blizzard"})", R"({"TimeOfDay":1439})",
                              R"("action":"Complete")", R"("action":"Fail")"})
        EXPECT_NE(compact.find(piece), std::string::npos) << piece;
    // GTEST_SKIP returns from the test at once, so the checks that do without python3 have to stay
    // above it.
    if (!morvek_test::have_tool("python3")) GTEST_SKIP() << "python3 is not installed";
    // python3 reads the text with the same keys in the same order.
    EXPECT_EQ(morvek_test::python_json_dump(compact, false), compact);
    // The flag follows the layout being compared: false for the compact text, true for the
    // indented one.
    EXPECT_EQ(morvek_test::python_json_dump(codec::to_json_text(events), true), codec::to_json_text(events));
}

TEST(StudioEvents, ReaderFormsAndMessages) {
    const Trigger start = triggers::Start{};
    EXPECT_EQ(codec::read_json<Trigger>(R"("Start")").value(), start);
    // A unit variant may also be written as an object whose value is null.
    EXPECT_EQ(codec::read_json<Trigger>(R"({"Start": null})").value(), start);
    // The array form of a struct variant equals its object form.
    EXPECT_EQ(codec::read_json<Trigger>(R"({"Enter": [[1, 2, 3], [4, 5, 6]]})").value(),
              codec::read_json<Trigger>(R"({"Enter": {"max": [4, 5, 6], "min": [1, 2, 3]}})").value());
    // The comparison above shows only that both forms agree, and would pass if both were wrong in
    // the same way. This one fixes the values: the first array element is min, the second max.
    EXPECT_EQ(codec::read_json<Trigger>(R"({"Enter": [[1, 2, 3], [4, 5, 6]]})").value(),
              Trigger(triggers::Enter{{1, 2, 3}, {4, 5, 6}}));
    // An unknown key is skipped with its value.
    EXPECT_EQ(codec::read_json<Event>(
                  R"({"name": "New event", "colour": {"r": [1]}, "enabled": true, "once": true, "trigger": "Start",)"
                  R"( "cues": [{"delay": 0, "action": {"Message": ["Your mission starts here.", 120]}}]})")
                  .value(),
              Event::defaults());

    struct Case {
        std::string got;
        const char* want;
    };
    // Messages are matched whole, position included. The column is that of the last character of
    // the token at fault: in {"AfterTicks": -1} the number takes columns 16 and 17, so 17 is
    // reported. A duplicate field is reported at the end of its second key, before the value is
    // read, and a missing field or short array at the closing bracket.
    const Case cases[] = {
        {refusal<Trigger>(R"("AfterTicks")"), "invalid type: unit variant, expected newtype variant at line 1 column 12"},
        {refusal<Trigger>(R"("Enter")"), "invalid type: unit variant, expected struct variant at line 1 column 7"},
        {refusal<Trigger>(R"("Jump")"),
         "unknown variant `Jump`, expected one of `Start`, `AfterTicks`, `Enter`, `Defeated`, `Flag` at line 1 column 6"},
        {refusal<Trigger>(R"({"AfterTicks": -1})"), "invalid value: integer `-1`, expected u32 at line 1 column 17"},
        {refusal<Event>(R"({"name": "a", "enabled": true, "trigger": "Start", "cues": []})"),
         "missing field `once` at line 1 column 62"},
        {refusal<Event>(R"({"name": "a", "name": "b"})"), "duplicate field `name` at line 1 column 20"},
        {refusal<Event>("3"), "invalid type: integer `3`, expected struct Event at line 1 column 1"},
        {refusal<Event>(R"(["a", true])"), "invalid length 2, expected struct Event with 5 elements at line 1 column 11"},
        {refusal<Cue>("[]"), "invalid length 0, expected struct Cue with 2 elements at line 1 column 2"},
        {refusal<Cue>(R"({"delay": 1, "action": {"Message": 5}})"),
         "invalid type: integer `5`, expected struct variant Action::Message at line 1 column 36"},
        {refusal<Trigger>(R"({"Enter": "x"})"),
         "invalid type: string \"x\", expected struct variant Trigger::Enter at line 1 column 13"},
        {refusal<Trigger>(R"({"Flag": ["f"]})"),
         "invalid length 1, expected struct variant Trigger::Flag with 2 elements at line 1 column 14"},
        {refusal<Action>(R"({"Sound": []})"),
         "invalid length 0, expected struct variant Action::Sound with 5 elements at line 1 column 12"},
        {refusal<Action>(R"({"Music": true})"),
         "invalid type: boolean `true`, expected struct variant Action::Music at line 1 column 14"},
        {refusal<Action>(R"({"CustomSound": 0})"),
         "invalid type: integer `0`, expected struct variant Action::CustomSound at line 1 column 17"},
        {refusal<Action>(R"({"CustomMusic": []})"),
         "invalid length 0, expected struct variant Action::CustomMusic with 1 element at line 1 column 18"},
        {refusal<Action>(R"({"Flag": null})"),
         "invalid type: null, expected struct variant Action::Flag at line 1 column 13"},
        {refusal<Action>(R"({"Weather": "Fog"})"),
         "unknown variant `Fog`, expected one of `Original`, `Clear`, `Rain`, `Snow`, `Rainstorm`, `Snowstorm`, "
         "`Blizzard` at line 1 column 17"},
        {refusal<Action>(R"({"Music": {"game": "Morvek3", "track": 1}})"),
         "unknown variant `Morvek3`, expected `Morvek` or `Morvek2` at line 1 column 28"},
        {refusal<Action>(R"({"TimeOfDay": 65536})"), "invalid value: integer `65536`, expected u16 at line 1 column 19"},
    };
    // Comparing a std::string with a const char* compares contents, and EXPECT_EQ lets the
    // remaining cases run after a mismatch.
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(StudioEvents, FlagNamesCountBytes) {
    const std::string three_bytes = "見";
    std::string forty_three;
    for (int i = 0; i < 43; ++i) forty_three += three_bytes;
    // The limit is tested with 43 characters that take 3 bytes each, 129 in all. This stops the
    // test if the literal was compiled in an encoding where that sum does not hold.
    ASSERT_EQ(forty_three.size(), 129u);
    EXPECT_TRUE(flag_name("a").ok());
    // The upper bound is inclusive, and since byte 0xFF never occurs in valid UTF-8, this also
    // shows that the name's encoding is not checked.
    EXPECT_TRUE(flag_name(std::string(128, '\xff')).ok());
    for (const std::string& name : {std::string(), std::string(129, 'f'), forty_three})
        EXPECT_EQ(flag_name(name).error(), "Flags need a name of 1–128 bytes");
}

TEST(StudioEvents, EqualityComparesEveryField) {
    const Action a = actions::Sound{Game::Morvek, 1, 2, 100, 64};
    Action b = a;
    EXPECT_EQ(a, b);
    // std::get throws if b holds another alternative, so the type named here must match the action
    // built above.
    std::get<actions::Sound>(b).pan = 65;
    EXPECT_NE(a, b);
    Event e = Event::defaults(), f = Event::defaults();
    f.enabled = false;
    EXPECT_NE(e, f);
    // Copying e back undoes the enabled change, leaving the extra cue as the sole difference in
    // the next comparison.
    f = e;
    f.cues.push_back(f.cues[0]);
    EXPECT_NE(e, f);
    // Both hold the number 1, so only the kind of trigger can tell them apart.
    EXPECT_NE(Trigger(triggers::AfterTicks{1}), Trigger(triggers::Defeated{1}));
}

}  // namespace
}  // namespace morvek_pc::level_editor::project
