// Blood of the enhanced combat effects: each blood effect as a cluster of
// soft, dark-red, motion-stretched drops, the mist of a blood burst, and the
// HD form of a retail blood sprite.
#pragma once

#include <cstdint>
#include <span>

#include "pc/render_effects/combat/painter.h"
#include "pc/render_mesh/vertex.h"


namespace morvek_pc::render_effects::combat::blood {

// Rewrites the first six vertices (or fewer) and returns the blend to draw
// them with: an untextured sprite becomes a soft translucent stain drawn
// with blend 5, a textured one keeps its blend.
uint8_t original_hd(std::span<render_mesh::Vertex> vertices, uint8_t blend);

struct Drop {
    Vec3 position{};  // at the drawn moment
    Vec3 velocity{};  // world units per update
    uint32_t count = 0;  // patches
    float size = 0.0f;   // base patch radius
    uint32_t seed = 0;   // start of the patch hashes

    // `count` lit patches stretched along the motion across the screen.
    void draw(const Rows& rows, Sink sink) const;
};

// The drops of the airborne blood sprays and blood-coloured sparks of the
// shown slots (the game's watched ones, then a replayed death's); with
// `gunfire` the blood that a gun effect of `effects` owns is left to the
// gunfire.
void drops(Painter& painter, const morvek_core::effects::Effects& effects,
           std::span<const morvek_core::effects::Effect* const> watched, bool gunfire, float fraction);
// Five faint patches around each blood-burst billboard shown.
void mist(Painter& painter, std::span<const morvek_core::effects::Billboard* const> shown);

}  // namespace morvek_pc::render_effects::combat::blood
