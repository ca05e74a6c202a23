// What the inspection tools see of a running scene: a summary of each
// actor, the player's index and the scene's own camera. The main game's
// mission and the second game's copied snapshot both offer it, so every
// tools-window row acts the same in both games.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "pc/debug/camera.h"

namespace morvek_core::game {
struct Game;
}
namespace morvek_core::actor {
struct Actor;
}

namespace morvek_pc::debug::inspection {

// The game camera's vertical field of view in degrees (float bits 0x422E694A).
inline constexpr float kFieldOfView = camera::kGameFieldOfView;

struct Actor {
    size_t index = 0;     // roster index
    uint64_t serial = 0;  // tells a reused slot apart
    camera::Point position{};
    int16_t height = 0;  // of the body record; labels sit above it
    int16_t facing = 0;  // yaw, 4096 a turn
    uint16_t kind = 0;
    int16_t health = 0;
    bool suspended = false;

    friend bool operator==(const Actor&, const Actor&) = default;
};

class Scene {
public:
    virtual ~Scene() = default;
    // None for an empty slot or an index past the actors.
    virtual std::optional<Actor> actor(size_t index) const = 0;
    // The scene's actors in its own order.
    virtual std::vector<Actor> actors() const = 0;
    // None while the scene shows nothing in 3-D.
    virtual std::optional<camera::Camera> camera() const = 0;
    virtual size_t player() const = 0;
};

// A main-game mission; it borrows the game. Its camera is always there.
class GameScene final : public Scene {
public:
    explicit GameScene(const morvek_core::game::Game& game) : game_(game) {}

    std::optional<Actor> actor(size_t index) const override;
    // The gameplay actors in the game's order; a listed slot that is
    // empty (a restored state can name one) is left out.
    std::vector<Actor> actors() const override;
    std::optional<camera::Camera> camera() const override;
    size_t player() const override;

private:
    const morvek_core::game::Game& game_;
};

// Copied summaries, built each frame by a host that has no `Game`: the
// actors in the host's own order, the player's index and the scene's
// camera, absent while no 3-D scene shows.
class Snapshot final : public Scene {
public:
    Snapshot(std::vector<Actor> actors, size_t player, std::optional<camera::Camera> camera)
        : actors_(std::move(actors)), player_(player), camera_(camera) {}

    // The first listed actor with that index.
    std::optional<Actor> actor(size_t index) const override;
    std::vector<Actor> actors() const override { return actors_; }
    std::optional<camera::Camera> camera() const override { return camera_; }
    size_t player() const override { return player_; }
    const std::vector<Actor>& listed() const { return actors_; }

private:
    std::vector<Actor> actors_;
    size_t player_ = 0;
    std::optional<camera::Camera> camera_;
};

}  // namespace morvek_pc::debug::inspection

namespace morvek_pc::debug::dravel {

// The summary of one of the game's actors.
inspection::Actor actor(const morvek_core::game::Game& game, const morvek_core::actor::Actor& actor);

}  // namespace morvek_pc::debug::dravel
