#include "pc/debug/inspection.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include <glm/geometric.hpp>
#include <glm/matrix.hpp>

#include "core/game/game.h"
#include "pc/renderer/camera.h"

namespace morvek_pc::debug::inspection {

std::optional<Actor> GameScene::actor(size_t index) const {
    const morvek_core::actor::Actor* a = game_.roster.get(index);
    if (a == nullptr) return std::nullopt;
    const auto& characters = game_.assets.characters;
    if (a->definition >= characters.size()) {
        std::fprintf(stderr, "morvek: actor %zu has no definition\n", index);
        std::abort();
    }
    Actor out;
    out.id = a->id;
    out.root_model = a->root_model;
    out.position = {float(a->position.x), float(a->position.y), float(a->position.z)};
    out.model_height = float(characters[a->definition].height());
    out.facing = a->rotation[1];
    out.kind = a->kind;
    out.health = a->health;
    out.dormant = (a->attribute & morvek_core::actor::kDormant) != 0;
    return out;
}

std::vector<Actor> GameScene::actors() const {
    std::vector<Actor> out;
    out.reserve(game_.roster.live.size());
    for (size_t slot : game_.roster.live) {
        auto a = actor(slot);
        if (!a) {
            std::fprintf(stderr, "morvek: roster lists empty slot %zu\n", slot);
            std::abort();
        }
        out.push_back(*a);
    }
    return out;
}

Camera GameScene::camera() const {
    const glm::mat4 world = glm::inverse(renderer::view_matrix(game_.view));
    const glm::vec3 f = -glm::normalize(glm::vec3(world[2]));
    Camera out;
    out.eye = {world[3].x, world[3].y, world[3].z};
    out.yaw = std::atan2(f.x, f.z);
    out.pitch = std::asin(-f.y);
    return out;
}

std::optional<Actor> Snapshot::actor(size_t index) const {
    for (const Actor& a : actors)
        if (a.id == index) return a;
    return std::nullopt;
}

}  // namespace morvek_pc::debug::inspection
