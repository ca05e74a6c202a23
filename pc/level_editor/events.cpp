/*
 * Runs a playtest's events. Each step tests the triggers against the situation, queues the cues of
 * events whose condition has just become true, and returns the actions now due. Runtime carries
 * the queue, the flags and the previous conditions between steps, so one Runtime serves one run
 * and its ticks must rise. Small helpers build a default event, check flag names and write
 * single-value variants as JSON.
 */
#include "pc/level_editor/events.h"

#include <algorithm>
#include <limits>

#include "assets/codec_json.h"

namespace morvek_pc::level_editor::project {

Event Event::defaults() {
    Event event;
    event.name = "New event";
    // The trigger is left default-constructed, which makes it Start, the variant's first
    // alternative. 120 ticks show the text for 4 seconds.
    event.cues.push_back(Cue{0, actions::Message{"Your mission starts here.", 120}});
    return event;
}

// A newtype variant is written as its one value under the variant's name.
nlohmann::ordered_json triggers::AfterTicks::json_write() const { return morvek_assets::codec::to_json(ticks); }
nlohmann::ordered_json triggers::Defeated::json_write() const { return morvek_assets::codec::to_json(character); }
nlohmann::ordered_json actions::Weather::json_write() const { return morvek_assets::codec::to_json(mode); }
nlohmann::ordered_json actions::TimeOfDay::json_write() const { return morvek_assets::codec::to_json(minute); }

morvek_assets::Status flag_name(std::string_view name) {
    if (name.empty() || name.size() > kMaxFlagName) return morvek_assets::fail("Flags need a name of 1–128 bytes");
    return {};
}

}  // namespace morvek_pc::level_editor::project

namespace morvek_pc::level_editor::events {

namespace {

using namespace project;

bool holds(const Trigger& trigger, const Situation& s, const std::map<std::string, bool>& flags) {
    if (std::holds_alternative<triggers::Start>(trigger)) return true;
    if (const auto* after = std::get_if<triggers::AfterTicks>(&trigger)) return s.tick >= after->ticks;
    if (const auto* enter = std::get_if<triggers::Enter>(&trigger)) {
        for (size_t axis = 0; axis < 3; ++axis)
            if (s.player[axis] < enter->min[axis] || s.player[axis] > enter->max[axis]) return false;
        return true;
    }
    // An index past the end of the list counts as not defeated.
    if (const auto* defeated = std::get_if<triggers::Defeated>(&trigger))
        return defeated->character < s.defeated.size() && s.defeated[size_t(defeated->character)];
    const auto& flag = std::get<triggers::Flag>(trigger);
    const auto set = flags.find(flag.name);
    return (set != flags.end() && set->second) == flag.value;
}

uint64_t saturating_add(uint64_t a, uint64_t b) {
    // Subtracting from the maximum cannot wrap, whereas a + b could.
    return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

}  // namespace

std::vector<Action> Runtime::step(const std::vector<Event>& events, const Situation& situation) {
    if (last_tick && situation.tick <= *last_tick) return {};
    last_tick = situation.tick;
    fired.resize(events.size(), false);
    active.resize(events.size(), false);
    // The queue is kept sorted between steps; what fires now is appended.
    const size_t sorted = queue.size();
    for (size_t i = 0; i < events.size(); ++i) {
        const Event& e = events[i];
        const bool now = e.enabled && holds(e.trigger, situation, flags);
        // Only a rising edge fires, and not while cues of the same event still wait. Such an edge
        // is not saved up: active is updated below either way, so the condition must fall and rise
        // again.
        if (now && !active[i] && !(e.once && fired[i]) &&
            std::none_of(queue.begin(), queue.end(), [&](const Queued& q) { return q.event == i; })) {
            fired[i] = true;
            // Delays add up: firing at tick 100 with delays 0, 90 and 0 gives 100, 190 and 190,
            // and the cue index keeps the last two in order.
            uint64_t due = situation.tick;
            for (size_t k = 0; k < e.cues.size(); ++k) {
                due = saturating_add(due, e.cues[k].delay);
                queue.push_back(Queued{due, i, k});
            }
        }
        active[i] = now;
    }
    if (queue.size() != sorted) {
        std::sort(queue.begin() + ptrdiff_t(sorted), queue.end());
        std::inplace_merge(queue.begin(), queue.begin() + ptrdiff_t(sorted), queue.end());
    }
    const auto first_later = std::find_if(queue.begin(), queue.end(),
                                          [&](const Queued& q) { return q.due > situation.tick; });
    std::vector<Action> result;
    for (auto q = queue.begin(); q != first_later; ++q) {
        // The event list can differ from the one queued against, so positions are checked again;
        // cues of an event now disabled are dropped.
        if (q->event >= events.size()) continue;
        const Event& e = events[size_t(q->event)];
        if (e.enabled && q->cue < e.cues.size()) result.push_back(e.cues[size_t(q->cue)].action);
    }
    queue.erase(queue.begin(), first_later);
    // Flags change after the triggers were tested, so triggers see the new values from the next
    // step on.
    for (const Action& a : result)
        if (const auto* flag = std::get_if<actions::Flag>(&a)) flags[flag->name] = flag->value;
    return result;
}

}  // namespace morvek_pc::level_editor::events
