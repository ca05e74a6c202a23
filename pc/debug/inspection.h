// What a running simulation shows the inspection tool: a summary of each
// actor and of the camera, in floating point for display.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "pc/debug/camera.h"

namespace morvek_core::game {
struct Game;
}

namespace morvek_pc::debug::inspection {

// The game camera's vertical field of view in degrees (float bits 0x422E694A).
inline constexpr float kFieldOfView = camera::kGameFieldOfView;

struct Actor {
    size_t id = 0;
    uint64_t serial = 0;  // tells a reused slot apart
    size_t root_model = 0;
    std::array<float, 3> position{};
    float model_height = 0;  // of the actor's definition
    int16_t facing = 0;
    int16_t kind = 0;
    int16_t health = 0;
    bool dormant = false;

    friend bool operator==(const Actor&, const Actor&) = default;
};

struct Camera {
    std::array<float, 3> eye{};
    float yaw = 0;    // radians, atan2 of the view direction's x and z
    float pitch = 0;  // radians, positive looking up
    float field_of_view = kFieldOfView;
};

class Scene {
public:
    virtual ~Scene() = default;
    // None for an empty slot or an index past the actors.
    virtual std::optional<Actor> actor(size_t index) const = 0;
    // Every actor in the simulation's own order; tools find one by its id.
    virtual std::vector<Actor> actors() const = 0;
    virtual Camera camera() const = 0;
};

// A main-game mission seen through the interface; it borrows the game.
class GameScene final : public Scene {
public:
    explicit GameScene(const morvek_core::game::Game& game) : game_(game) {}

    std::optional<Actor> actor(size_t index) const override;
    std::vector<Actor> actors() const override;
    Camera camera() const override;

private:
    const morvek_core::game::Game& game_;
};

// A scene of copied summaries, built each frame by a host that has no
// `Game`: the actors in the host's own order, the player's index and the
// scene's camera, absent while no 3-D scene shows.
struct Snapshot {
    std::vector<Actor> actors;
    size_t player = 0;
    std::optional<camera::Camera> camera;

    // The first listed actor with that index.
    std::optional<Actor> actor(size_t index) const;
};

}  // namespace morvek_pc::debug::inspection
