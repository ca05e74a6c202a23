#include "core/game/events.h"

#include "core/game/game.h"
#include "core/roster/roster.h"

namespace morvek_core::game::events {

namespace {

bool gone(const actor::Actor& actor) {
    return actor.status == actor::state::State::Dead && actor.motion.loops == -1;
}

}  // namespace

std::optional<Slot> arm(uint8_t kind, const std::vector<morvek_assets::script::Event>& events,
                        const roster::Roster& roster, size_t player) {
    for (size_t i = 0; i < events.size(); ++i) {
        const morvek_assets::script::Event& event = events[i];
        if (event.id != kind) continue;
        std::optional<size_t> target;
        if (event.actor == kPlayerTarget) {
            target = player;
        } else {
            target = roster.find(int16_t(event.actor));
        }
        if (!target) return std::nullopt;
        const actor::Actor* actor = roster.get(*target);
        if (actor == nullptr || gone(*actor)) return std::nullopt;
        return Slot{i, *target};
    }
    return std::nullopt;
}

Events Events::make(const std::vector<morvek_assets::script::Event>& events, const roster::Roster& roster,
                    size_t player) {
    Events made;
    made.slots[0] = arm(kStartKind, events, roster, player);
    made.enabled = !events.empty();
    return made;
}

}  // namespace morvek_core::game::events

namespace morvek_core::game {

// The events are armed but never handed off yet: the mission runs on.
Status Game::stage_events() { return {}; }

}  // namespace morvek_core::game
