/*
 * Builds agents and the system, compares agents, and finds any agent except the deciding one by
 * its world index.
 */
#include "core/morvek2/ai/runtime.h"

#include <utility>

namespace morvek_core::morvek2::ai::runtime {

MORVEK_VALUE_DEFINE(Agent)

bool Agent::operator==(const Agent& other) const {
    return actor == other.actor && behavior == other.behavior && sight == other.sight &&
           surroundings == other.surroundings && slot == other.slot && sight_range == other.sight_range;
}

Agent Agent::create(actor::Actor actor, int16_t slot, int16_t sight_range,
                    std::span<const morvek_assets::morvek2::layout::Waypoint> waypoints) {
    Agent agent;
    // The position is read here and for the sight before `actor` is moved from.
    agent.behavior = behavior::Behavior::create(actor.position, waypoints);
    agent.sight.destination = actor.position;
    agent.actor = std::move(actor);
    agent.slot = slot;
    agent.sight_range = sight_range;
    return agent;
}

System System::create(const sight::Ranges& ranges) {
    System system;
    system.ranges = ranges;
    return system;
}

Result<Agent*> Others::get_mut(size_t index) {
    if (index < before_.size()) return &before_[index];
    // The deciding agent sits between the spans: with three before and two after, index 3 fails, 4
    // and 5 reach `after_[0]` and `after_[1]`, and 6 fails. Testing equality first keeps the
    // subtraction from wrapping.
    if (index == before_.size() || index - before_.size() - 1 >= after_.size())
        return morvek_assets::fail("Missing other Morvek 2 actor");
    return &after_[index - before_.size() - 1];
}

}  // namespace morvek_core::morvek2::ai::runtime
