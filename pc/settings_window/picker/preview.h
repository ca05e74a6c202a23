// The small animated picture of one body on a card of the appearance
// picker: built once per card key with the game view's own body builder,
// posed on the body's idle clip and drawn each frame as lit triangles
// sorted back to front into the front end's 2-D canvas (no depth buffer,
// no render target of its own).
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/result.h"
#include "core/game/game.h"
#include "core/motion/motion.h"
#include "pc/frontend/draw.h"
#include "pc/visuals/appearance/appearance.h"
#include "pc/visuals/pixels.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}

namespace morvek_pc::visuals::appearance::library {
class Library;
}

namespace morvek_pc::visuals::appearance::picker {

// The canvas key of the texture that stands in for untextured faces.
inline constexpr std::string_view kWhiteTexture = "model-preview-white";

// The fixed view: 0.35 radian about the vertical axis after 0.1 about the
// horizontal one, by rows; and the light, a unit vector in model space.
inline constexpr std::array<std::array<float, 3>, 3> kView = {{
    {0.9393727f, 0.03423266f, 0.3411847f},
    {0.0f, 0.9950042f, -0.09983342f},
    {-0.3428978f, 0.09378079f, 0.9346798f},
}};
inline constexpr std::array<float, 3> kLight = {-0.3980149f, -0.5970223f, -0.696526f};

class Preview {
public:
    // The preview of card `key` ("" the Original card: `original` when
    // given, else the running player's own model). The library is asked
    // only for a card key or a given original key.
    static morvek_assets::Result<Preview> create(const std::string& key, const morvek_core::game::Game& game,
                                                 const pack::Pack& folder, const library::Library* library,
                                                 const std::optional<std::string>& original);

    // Adds the body's triangles to `canvas`, fitted into `rect` (x0, y0,
    // x1, y1 relative to the canvas origin), on the idle clip's frame of
    // `time` (GUI seconds, 30 frames a second, every card in step).
    void paint(const std::array<float, 4>& rect, frontend::draw::Frame& canvas, double time);

    const std::array<float, 3>& centre() const { return centre_; }
    float radius() const { return radius_; }
    bool animated() const { return !clips_.empty(); }

private:
    Preview(Appearance appearance, morvek_core::motion::Motion motion, const morvek_core::math::Math& math)
        : appearance_(std::move(appearance)), motion_(std::move(motion)), math_(&math) {}

    std::vector<morvek_core::math::Matrix> matrices() const;
    // Every posed triangle of the body, in mesh order.
    template <typename Visit>
    void triangles(std::span<const morvek_core::math::Matrix> matrices, Visit&& visit) const;

    Appearance appearance_;
    morvek_core::motion::Motion motion_;
    const morvek_core::math::Math* math_;
    std::vector<morvek_assets::motion::Clip> clips_;  // the idle clip, or none
    std::vector<std::pair<std::string, pixels::SharedImage>> textures_;  // per material
    std::array<float, 3> centre_{};
    float radius_ = 0.62f;
};

// The frame of the idle clip shown at GUI time `time`: the time at 30
// frames a second, saturated (NaN 0), modulo the clip's duration + 1; a
// clip of duration −1 or less has no frames to loop and shows frame 0.
int16_t preview_frame(double time, int16_t duration);

}  // namespace morvek_pc::visuals::appearance::picker
