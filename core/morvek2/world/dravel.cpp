/*
 * Checks a director's bindings and cast against the World it drives, and writes its state into a
 * checkpoint. The update runs the same check first, so a bound agent index can be used there
 * without another range test.
 */
#include "core/morvek2/world/dravel.h"

#include <vector>

#include "assets/checkpoint.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::dravel {

MORVEK_VALUE_DEFINE(Director)

bool Director::operator==(const Director&) const = default;

morvek_assets::Status Director::validate(const World& world) const {
    constexpr const char* kInvalid = "Invalid or duplicate Dravel actor binding";
    if (bindings.size() > game.roster.slots.size()) return morvek_assets::fail(kInvalid);
    std::vector<bool> bound(world.agents.size());
    for (const std::optional<size_t>& agent : bindings) {
        if (!agent) continue;
        // With three agents, bindings of 0, none, 0 fail at the third entry.
        if (*agent >= bound.size() || bound[*agent]) return morvek_assets::fail(kInvalid);
        bound[*agent] = true;
    }
    // The cast holds main-game actor indices, not agent indices.
    for (size_t actor : cast)
        if (actor >= bindings.size() || !bindings[actor]) return morvek_assets::fail(kInvalid);
    return {};
}

morvek_assets::Status Director::capture(morvek_assets::checkpoint::Capture& c) const {
    MORVEK_TRY(game.capture(c));
    MORVEK_TRY(c.value(cinematic));
    MORVEK_TRY(c.value(bindings));
    return c.value(cast);
}

}  // namespace morvek_core::morvek2::world::dravel
