/*
 * Builds a fixed list of rectangles at compile time and emits each one as its own surface, scaled,
 * turned, moved and tinted. draw takes the place and size from the game state and leaves the
 * painting to draw_at. All surfaces share depth 0, so only their order, outline first, ranks them.
 */
#include "pc/render_effects/bandage.h"

#include "core/game/game.h"

namespace morvek_pc::render_effects::bandage {

namespace {

struct Rectangle {
    float x0, y0, x1, y1;
    Vec3 color;
};

constexpr Vec3 kOutline{0.25f, 0.2f, 0.14f}, kCloth{0.82f, 0.76f, 0.59f}, kPad{0.98f, 0.94f, 0.81f},
    kPadLine{0.73f, 0.67f, 0.53f}, kDots{0.47f, 0.4f, 0.28f};

// Outline, cloth and pad, then for each of three rows the pad line and its
// four perforation dots from left to right.
constexpr std::array<Rectangle, 18> pictogram() {
    std::array<Rectangle, 18> out{};
    out[0] = {-12, -6, 12, 6, kOutline};
    out[1] = {-11, -5, 11, 5, kCloth};
    out[2] = {-5, -4, 5, 4, kPad};
    // Three rows of one line and four dots fill entries 3 to 17, which is all the array has left.
    // A further row or dot needs a larger array.
    size_t i = 3;
    for (const float e : {-3.0f, 0.0f, 3.0f}) {
        out[i++] = {-4, e, 4, e + 0.4f, kPadLine};
        for (const float x : {-9.0f, -7.0f, 7.0f, 9.0f}) out[i++] = {x, e, x + 0.6f, e + 0.6f, kDots};
    }
    return out;
}

// The bandage slot of the item panel.
constexpr size_t kBandageSlot = 26;

}  // namespace

void draw_at(std::vector<Surface>& surfaces, std::array<float, 2> position, float scale, const Vec3& tint) {
    // Cosine and sine of -0.6 radians. At scale 1 the point (12, 0) lands at about (9.9, -6.8)
    // from the position.
    constexpr float kCos = 0.8253356f, kSin = -0.5646425f;
    static constexpr auto kRectangles = pictogram();
    const auto place = [&](float x, float y) -> Vec3 {
        return {scale * x * kCos - scale * y * kSin + position[0], scale * x * kSin + scale * y * kCos + position[1],
                0.0f};
    };
    for (const Rectangle& r : kRectangles) {
        const Vec3 c{r.color[0] * tint[0], r.color[1] * tint[1], r.color[2] * tint[2]};
        const auto vertices =
            quad({place(r.x0, r.y0), place(r.x1, r.y0), place(r.x0, r.y1), place(r.x1, r.y1)}, {c, c, c, c},
                 std::nullopt, 0);
        Surface s;
        s.vertices.assign(vertices.begin(), vertices.end());
        surfaces.push_back(std::move(s));
    }
}

void draw(std::vector<Surface>& surfaces, const morvek_core::game::Game& game) {
    // A restored state may name a player the roster lacks.
    const auto* player = game.roster.get(game.player);
    if (player == nullptr) return;
    const auto at = morvek_core::hud::Hud::bandage_position(*player);
    if (!at) return;
    // The outline is 24 units long before the turn at full size, and 16 at two thirds.
    const float scale = game.hud.cursor == kBandageSlot ? 1.0f : 0.6666667f;
    draw_at(surfaces, {float((*at)[0]), float((*at)[1])}, scale, {1.0f, 1.0f, 1.0f});
}

}  // namespace morvek_pc::render_effects::bandage
