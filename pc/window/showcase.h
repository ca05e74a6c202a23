// The main game as the showcase controller's session; the staging of a
// clip's scene, and the small pieces of it that are checked on their own.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "assets/result.h"
#include "pc/demo/catalog.h"
#include "pc/showcase/mode.h"
#include "pc/window/mode_side.h"

namespace morvek_pc::window {
class Application;
}
namespace morvek_assets::audio::bank {
struct Bank;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::settings {
struct Settings;
}

namespace morvek_pc::window {

class ShowcaseSession final : public ModeSide<morvek_pc::showcase::Session> {
public:
    using ModeSide::ModeSide;

    void drop_history() override;
    morvek_assets::Status start_clip(demo::Player& player, const demo::catalog::Clip& clip) override;
    morvek_assets::Status start_studio_clip(demo::Player& player, const demo::catalog::Clip& clip) override;
    morvek_assets::Status leave_studio() override;
    bool clip_tick(demo::Player& player, const demo::catalog::Clip& clip, uint16_t n) override;
    bool studio_tick(demo::Player& player, const demo::catalog::Clip& clip, uint16_t n) override;
    void follow(demo::Player& player) override;
    bool held() const override;
    bool halted() const override;
    bool cinematic() const override;
    bool benchmarking() const override;
    bool menu_open() const override;
    void close_menu() override;
    void toggle_pause() override;
    void exit() override;
    void silence() override;
};

}  // namespace morvek_pc::window

namespace morvek_pc::window::showcase {

// A world coordinate for a teleport: rounded to the nearest integer, a value
// above the 32-bit range saturated and one that is not a number 0.
int32_t coordinate(float v);
// The unit (x, z) step from the light towards `from`; (0, 0) when the two
// stand on one vertical.
std::array<float, 2> direction(const std::array<float, 3>& from, const std::array<float, 3>& light);
// The body choices of a player of `model`: its own disc body left out, then
// the default body, the artwork pack's and the rest, each in its order.
void sort_bodies(std::vector<std::pair<std::string, std::string>>& models, int16_t model);
// The order a clip of `feature` tries its subjects in, each a (squared
// distance to the player, roster index) pair in roster order: farthest first
// for enemy-simulation, left in roster order for wound-spurts and
// weapon-finishes, nearest first otherwise; equal distances keep their order.
void order_subjects(std::vector<std::pair<float, size_t>>& candidates, demo::catalog::Feature::Name feature);

// The combat groups of the settings given to the game: bleeding (clamped),
// dismemberment, damage escalation, the attack rules and the behaviour
// profiles.
void combat_into_game(morvek_core::game::Game& game, const settings::Settings& settings);

// The sound id (program × 16 + tone) of the bank's first tone that plays a
// short audible effect: a sample other than 0 and within the bank, not
// looping, 2,205 to 44,100 values long, one of them beyond ±256.
std::optional<uint16_t> sound_effect(const morvek_assets::audio::bank::Bank& bank);

// Aims the clip's orbit at its shot's subject, places and poses the actors
// it needs and leaves the finished scene in the showcase player.
morvek_assets::Status stage(Application& app, const demo::catalog::Clip& clip);

}  // namespace morvek_pc::window::showcase
