#include "core/morvek2/world/dravel.h"

#include "assets/checkpoint.h"
#include "core/morvek2/world/world.h"

namespace morvek_core::morvek2::world::dravel {

MORVEK_VALUE_DEFINE(Director)

bool Director::operator==(const Director&) const = default;

morvek_assets::Result<Director> Director::create(game::Game game, World&, const assets::Assets&) {
    Director director;
    director.game = std::move(game);
    return director;
}

morvek_assets::Result<bool> Director::update(World&, const assets::Assets&, uint16_t) { return cinematic; }

morvek_assets::Status Director::advance_ambient(World&) { return {}; }

morvek_assets::Status Director::editable_actor(size_t) const { return {}; }

void Director::refresh_actor_health(size_t, int16_t) {}

morvek_assets::Status Director::validate(const World&) const { return {}; }

morvek_assets::Status Director::capture(morvek_assets::checkpoint::Capture& c) const {
    MORVEK_TRY(game.capture(c));
    MORVEK_TRY(c.value(cinematic));
    MORVEK_TRY(c.value(bindings));
    return c.value(cast);
}

}  // namespace morvek_core::morvek2::world::dravel
