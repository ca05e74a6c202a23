// The studio event runtime stepped tick by tick with scripted situations:
// rising edges, the once rule, queued cues blocking a new firing, delivery
// order, flags seen from the next step, dropped entries and saturation.
#include "pc/level_editor/events.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace morvek_pc::level_editor::events {
namespace {

using namespace project;

// A cue whose message names it.
Cue said(std::string text, uint32_t delay = 0) { return Cue{delay, actions::Message{std::move(text), 30}}; }

// The two flags are enabled and once, in that order. Events fire a single time unless a test
// passes false.
Event event(Trigger trigger, std::vector<Cue> cues, bool once = true) {
    return Event{"event", true, once, std::move(trigger), std::move(cues)};
}

// The names of the message actions, and "flag name=value" for flags.
std::vector<std::string> names(const std::vector<Action>& actions) {
    // Keeps the order of delivery. Actions of other kinds, such as Complete, leave no entry, so a
    // test can't see them through this list.
    std::vector<std::string> out;
    for (const Action& a : actions) {
        if (const auto* m = std::get_if<actions::Message>(&a)) out.push_back(m->text);
        if (const auto* f = std::get_if<actions::Flag>(&a)) out.push_back("flag " + f->name + "=" + (f->value ? "1" : "0"));
    }
    return out;
}

// Steps ticks first..last with the situation the script gives for each;
// "tick: name" for every action delivered.
std::vector<std::string> run(Runtime& rt, const std::vector<Event>& events, uint64_t first, uint64_t last,
                             const std::function<void(Situation&)>& script = {}) {
    std::vector<std::string> out;
    // Both ends are included, so last must stay below the greatest 64-bit value or the loop would
    // never end.
    for (uint64_t t = first; t <= last; ++t) {
        // Each tick starts from a new situation with three undefeated characters and the player at
        // the origin. A script therefore has to set its values on every tick for which they should
        // hold.
        Situation s{{false, false, false}, t, {0, 0, 0}};
        if (script) script(s);
        for (const std::string& n : names(rt.step(events, s))) out.push_back(std::to_string(t) + ": " + n);
    }
    return out;
}

using Lines = std::vector<std::string>;

TEST(StudioRuntime, ATickNotAboveTheLastChangesNothing) {
    Runtime rt;
    const std::vector<Event> events = {event(triggers::Start{}, {said("a"), said("b", 5)})};
    const Situation at3{{}, 3, {}};
    // The event fires at tick 3 and delivers a at once. The second cue is due at 3 + 5 = 8.
    EXPECT_EQ(names(rt.step(events, at3)), Lines{"a"});
    // A copy of the whole state, to show that a repeated tick and an earlier one leave all of it
    // untouched.
    const Runtime after = rt;
    EXPECT_TRUE(rt.step(events, at3).empty());
    EXPECT_TRUE(rt.step(events, Situation{{}, 1, {}}).empty());
    EXPECT_EQ(rt, after);
    // The game's counter going back: nothing until it passes tick 3 again.
    EXPECT_EQ(run(rt, events, 0, 8), (Lines{"8: b"}));
}

TEST(StudioRuntime, CuesFallDueTheirDelaysAfterTheFiringInTheStepOfThatTick) {
    Runtime rt;
    const std::vector<Event> events = {event(triggers::Start{}, {said("first"), said("second", 30)})};
    EXPECT_EQ(run(rt, events, 0, 30), (Lines{"0: first", "30: second"}));
    // There is one entry for each event in the list, and it stays set after the last cue has gone
    // out.
    EXPECT_EQ(rt.fired, std::vector<bool>{true});
    EXPECT_TRUE(rt.queue.empty());
    // Start keeps holding: it never fires again.
    EXPECT_TRUE(run(rt, events, 31, 100).empty());
}

TEST(StudioRuntime, CuesDueAtOneTickComeInListOrderWhateverTheFiringOrder) {
    Runtime rt;
    // Event 1 fires first (tick 0), event 0 later (tick 5); both due at 5.
    const std::vector<Event> events = {
        event(triggers::AfterTicks{5}, {said("zero.a"), said("zero.b")}),
        event(triggers::Start{}, {said("one.a", 5), said("one.b")}),
    };
    // Delays add up along an event's cues, so one.b with a delay of 0 is due together with one.a
    // at 0 + 5. Among cues due at the same tick the event's place in the list decides, then the
    // cue's place in the event.
    EXPECT_EQ(run(rt, events, 0, 6), (Lines{"5: zero.a", "5: zero.b", "5: one.a", "5: one.b"}));
}

TEST(StudioRuntime, FlagsAreSeenFromTheNextStep) {
    Runtime rt;
    const std::vector<Event> events = {
        event(triggers::AfterTicks{10}, {Cue{0, actions::Flag{"door", true}}}),
        event(triggers::Flag{"door", true}, {said("opened")}),
        event(triggers::Flag{"door", false}, {said("closed")}),
        // A later flag action of one step overrides an earlier one.
        event(triggers::AfterTicks{20}, {Cue{0, actions::Flag{"gate", true}}, Cue{0, actions::Flag{"gate", false}}}),
    };
    // A flag nobody has set reads as false, so "closed" fires at tick 0. Triggers are checked
    // before the step's own actions change the flags, which is why "opened" comes at 11 and not at
    // 10. Both gate actions are delivered, and the later one decides the stored value.
    EXPECT_EQ(run(rt, events, 0, 20),
              (Lines{"0: closed", "10: flag door=1", "11: opened", "20: flag gate=1", "20: flag gate=0"}));
    EXPECT_EQ(rt.flags, (std::map<std::string, bool>{{"door", true}, {"gate", false}}));
}

TEST(StudioRuntime, TriggerConditions) {
    struct Case {
        const char* name;
        Trigger trigger;
        uint64_t first;  // stepped from this tick on
        std::function<void(Situation&)> script;
        Lines expected;  // over ticks first .. first + 10
    };
    // AfterTicks holds from its tick on, so a runtime that starts later fires in its first step.
    // An index equal to the list's length is out of range. The index 2^32 + 1 would turn into 1 if
    // it were cut to 32 bits, and character 1 is defeated there, so a wrong conversion would show.
    const std::vector<Case> cases = {
        {"AfterTicks below the first tick", triggers::AfterTicks{3}, 7, {}, {"7: go"}},
        {"AfterTicks equal to the first tick", triggers::AfterTicks{7}, 7, {}, {"7: go"}},
        {"AfterTicks later", triggers::AfterTicks{9}, 7, {}, {"9: go"}},
        {"Defeated when it becomes true", triggers::Defeated{2}, 0,
         [](Situation& s) { s.defeated[2] = s.tick >= 4; }, {"4: go"}},
        {"Defeated at the list's length never holds", triggers::Defeated{3}, 0,
         [](Situation& s) { s.defeated.assign(3, true); }, {}},
        {"Defeated past 32 bits", triggers::Defeated{(uint64_t{1} << 32) + 1}, 0,
         [](Situation& s) { s.defeated.assign(3, true); }, {}},
        {"Enter with bounds included", triggers::Enter{{-5, -5, -5}, {5, 5, 5}}, 0,
         [](Situation& s) { s.player = {5, -5, s.tick >= 3 ? 5 : 6}; }, {"3: go"}},
        {"Enter compares signed", triggers::Enter{{-10, -10, -10}, {-1, -1, -1}}, 0,
         [](Situation& s) { s.player = s.tick >= 2 ? std::array<int32_t, 3>{-1, -10, -5} : std::array<int32_t, 3>{0, 0, 0}; },
         {"2: go"}},
    };
    for (const Case& c : cases) {
        Runtime rt;
        // The default once rule applies, so a condition that goes on holding gives a single line
        // within the eleven ticks.
        EXPECT_EQ(run(rt, {event(c.trigger, {said("go")})}, c.first, c.first + 10, c.script), c.expected) << c.name;
    }
}

TEST(StudioRuntime, AnEnterEventWaitsForItsCuesAndThenForAnotherEntry) {
    // In at 100, out at 150, in from 200 to 450, out to 460, in from 461.
    auto script = [](Situation& s) {
        const uint64_t t = s.tick;
        const bool inside = (t >= 100 && t < 150) || (t >= 200 && t < 450) || t >= 461;
        s.player = inside ? std::array<int32_t, 3>{0, 0, 0} : std::array<int32_t, 3>{1000, 0, 0};
    };
    Runtime again;
    const std::vector<Event> repeating = {event(triggers::Enter{{-10, -10, -10}, {10, 10, 10}}, {said("in", 300)}, false)};
    // The entry at 100 queues the cue for 400. The one at 200 finds that cue still waiting and
    // starts nothing, and after 400 the player is still inside, so there is no new rising edge
    // until 461. That one is due at 461 + 300 = 761.
    EXPECT_EQ(run(again, repeating, 0, 900, script), (Lines{"400: in", "761: in"}));
    EXPECT_EQ(again.fired, std::vector<bool>{true});

    Runtime once;
    const std::vector<Event> single = {event(triggers::Enter{{-10, -10, -10}, {10, 10, 10}}, {said("in", 300)})};
    // The entry at 461 finds the event already fired, so the once rule stops it even though the
    // queue is empty by then.
    EXPECT_EQ(run(once, single, 0, 900, script), (Lines{"400: in"}));
}

TEST(StudioRuntime, QueuedCuesOfADisabledOrMissingEventAreDropped) {
    Runtime rt;
    // The first event may repeat and has a due at 5 and b at 5 + 5 = 10. The second has c due at
    // 20.
    std::vector<Event> events = {event(triggers::Start{}, {said("a", 5), said("b", 5)}, false),
                                 event(triggers::Start{}, {said("c", 20)})};
    EXPECT_EQ(run(rt, events, 0, 5), (Lines{"5: a"}));
    events[0].enabled = false;
    // The b due at 10 falls in this stretch and is dropped, not held back until the event is
    // enabled again.
    EXPECT_TRUE(run(rt, events, 6, 15).empty());
    // Enabled again while Start holds: a rising edge, so it fires anew.
    events[0].enabled = true;
    // The first event fires anew at 16, so its cues come at 21 and 26. The c queued at tick 0 was
    // not touched by the other event being disabled.
    EXPECT_EQ(run(rt, events, 16, 26), (Lines{"20: c", "21: a", "26: b"}));

    // A shorter list, then none at all: entries of the missing events and
    // cues fall due and vanish.
    Runtime cut;
    std::vector<Event> two = {event(triggers::Start{}, {said("x", 5), said("y", 5)}),
                              event(triggers::Start{}, {said("z", 5)})};
    // A single step, just enough to fire both events and queue x and z for 5 and y for 10.
    EXPECT_TRUE(run(cut, two, 0, 0).empty());
    two.pop_back();
    two[0].cues.pop_back();
    // At tick 5 the event of z no longer exists, and at tick 10 the first event no longer has a
    // second cue. Only x still has an action to deliver.
    EXPECT_EQ(run(cut, two, 1, 10), (Lines{"5: x"}));
    EXPECT_EQ(cut.fired.size(), 1u);
    Runtime empty;
    run(empty, {event(triggers::Start{}, {said("late", 3)})}, 0, 0);
    ASSERT_EQ(empty.queue.size(), 1u);
    EXPECT_TRUE(run(empty, {}, 1, 5).empty());
    EXPECT_TRUE(empty.queue.empty());
    // The state kept for each event follows the length of the list, so it is empty again here.
    EXPECT_TRUE(empty.fired.empty() && empty.active.empty());
}

TEST(StudioRuntime, AnEventWithoutCuesFiresAndQueuesNothing) {
    Runtime rt;
    EXPECT_TRUE(run(rt, {event(triggers::Start{}, {})}, 0, 3).empty());
    EXPECT_EQ(rt.fired, std::vector<bool>{true});
    EXPECT_TRUE(rt.queue.empty());
}

TEST(StudioRuntime, DueTicksSaturate) {
    constexpr uint64_t kLast = std::numeric_limits<uint64_t>::max();
    constexpr uint32_t kBig = std::numeric_limits<uint32_t>::max();
    Runtime rt;
    const std::vector<Event> events = {event(triggers::AfterTicks{0}, {said("a", kBig), said("b", kBig), said("c", 1)})};
    // Stepped directly, since run would not end at the last tick. The event fires at kLast - kBig
    // - 10, so a is due at kLast - 10. Adding the next delay would pass the end of 64 bits, so b
    // stops at kLast, and so does c after it.
    EXPECT_TRUE(rt.step(events, Situation{{}, kLast - kBig - 10, {}}).empty());
    ASSERT_EQ(rt.queue.size(), 3u);
    EXPECT_EQ(rt.queue[0].due, kLast - 10);
    EXPECT_EQ(rt.queue[1].due, kLast);
    EXPECT_EQ(rt.queue[2].due, kLast);
    // All three are due by now. Those that stopped at the same last tick still come in the order
    // of the list.
    EXPECT_EQ(names(rt.step(events, Situation{{}, kLast, {}})), (Lines{"a", "b", "c"}));
}

TEST(StudioRuntime, SteppingTwiceGivesTheSameActionsAndState) {
    const std::vector<Event> events = {
        event(triggers::Enter{{0, 0, 0}, {50, 50, 50}}, {said("enter"), Cue{7, actions::Flag{"seen", true}}}, false),
        event(triggers::Flag{"seen", true}, {said("flag", 3), said("again", 2)}),
        event(triggers::Defeated{1}, {Cue{0, actions::Complete{}}}),
        event(triggers::AfterTicks{40}, {said("late", 11)}, false),
    };
    auto script = [](Situation& s) {
        // The position runs from 0 to 69 and starts over, and the box reaches to 50. The player
        // therefore enters at ticks 0, 70 and 140.
        s.player = {int32_t(s.tick % 70), 10, 10};
        s.defeated[1] = s.tick >= 150;
    };
    Runtime a, b;
    const Lines first = run(a, events, 0, 200, script);
    EXPECT_EQ(first, run(b, events, 0, 200, script));
    EXPECT_EQ(a.last_tick, b.last_tick);
    EXPECT_EQ(a.fired, b.fired);
    EXPECT_EQ(a.active, b.active);
    EXPECT_EQ(a.queue, b.queue);
    EXPECT_EQ(a.flags, b.flags);
    // The flag set at 7 is seen at 8, which gives 8 + 3 = 11 and 11 + 2 = 13, only once. The last
    // event may repeat, but its condition never stops holding, so it has no second rising edge.
    // The Complete action at 150 leaves no line because names passes over it.
    EXPECT_EQ(first, (Lines{"0: enter", "7: flag seen=1", "11: flag", "13: again", "51: late", "70: enter",
                            "77: flag seen=1", "140: enter", "147: flag seen=1"}));
}

}  // namespace
}  // namespace morvek_pc::level_editor::events
