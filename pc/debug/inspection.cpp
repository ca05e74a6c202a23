/*
 * Copies the game's actors into the plain records the inspection tools work with, which hold
 * values and no pointers into the roster. GameScene reads the game anew on each call, Snapshot
 * searches the list it holds, and dravel::actor does the conversion for both GameScene and the
 * overlay.
 */
#include "pc/debug/inspection.h"

#include "core/game/game.h"

namespace morvek_pc::debug::inspection {

std::optional<Actor> GameScene::actor(size_t index) const {
    const morvek_core::actor::Actor* a = game_.roster.get(index);
    if (a == nullptr) return std::nullopt;
    return dravel::actor(game_, *a);
}

std::vector<Actor> GameScene::actors() const {
    std::vector<Actor> out;
    out.reserve(game_.roster.live.size());
    // Slots that turn out empty are skipped, so the result may be shorter than the live list and a
    // place in it is not an actor's index.
    for (size_t slot : game_.roster.live)
        if (auto a = actor(slot)) out.push_back(*a);
    return out;
}

std::optional<camera::Camera> GameScene::camera() const { return camera::Camera::from_game(game_); }

size_t GameScene::player() const { return game_.player; }

// Compares the stored index for that reason.
std::optional<Actor> Snapshot::actor(size_t index) const {
    for (const Actor& a : actors_)
        if (a.index == index) return a;
    return std::nullopt;
}

}  // namespace morvek_pc::debug::inspection

namespace morvek_pc::debug::dravel {

inspection::Actor actor(const morvek_core::game::Game& game, const morvek_core::actor::Actor& a) {
    const auto& characters = game.assets.characters;
    inspection::Actor out;
    out.index = a.id;
    out.serial = uint64_t(a.id);
    out.position = {float(a.position.x), float(a.position.y), float(a.position.z)};
    // A restored state may name a definition the mission lacks.
    out.height = a.definition < characters.size() ? characters[a.definition].height() : 0;
    out.facing = a.rotation[1];
    out.kind = uint16_t(a.kind);
    out.health = a.health;
    out.suspended = (a.attribute & morvek_core::actor::kDormant) != 0;
    return out;
}

}  // namespace morvek_pc::debug::dravel
