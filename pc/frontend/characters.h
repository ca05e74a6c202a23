// The two 3-D heroes of the character page: their models, textures,
// weapons and menu motions from the data volume, played one pass each and
// held, then projected, depth-sorted and drawn into the canvas.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "core/math/math.h"
#include "core/motion/motion.h"
#include "pc/frontend/raster.h"
#include "pc/visuals/pixels.h"

namespace morvek_assets {
class AssetReader;
}
namespace morvek_assets::frontend {
struct Tables;
}

namespace morvek_pc::frontend::characters {

using morvek_assets::Result;

// Menu motion actions.
inline constexpr int16_t kHighlighted = 0x0F04;
inline constexpr int16_t kStanding = 0x0501;
inline constexpr int16_t kChosen = 0x080E;
// The menu sound of the chosen hero drawing the weapon, at this frame.
inline constexpr uint16_t kDrawSound = 82;
inline constexpr int16_t kDrawFrame = 24;

// The unit of depth sorting.
struct ScreenTriangle {
    float depth = 0;
    std::array<raster::Vertex, 3> vertices{};
    std::optional<morvek_assets::model::Texture> texture;
    bool translucent = false;
};

struct Characters {
    std::array<morvek_core::motion::Motion, 2> motions;
    std::array<std::vector<morvek_assets::model::Part>, 2> models;
    std::array<std::vector<morvek_assets::model::Geometry>, 2> weapons;
    std::vector<morvek_assets::motion::Clip> clips;
    morvek_assets::texture::Vram vram;
    size_t selected = 0;  // 0 Vendaryo (left) or 1 Quira (right)
    bool confirmed = false;

    MORVEK_FIELDS(motions, models, weapons, clips, vram, selected, confirmed)

    // Everything read and assembled in order, the first failure returned;
    // then reset.
    static Result<Characters> load(const morvek_assets::AssetReader& assets,
                                   const morvek_assets::frontend::Tables& tables);

    // Idle motions, Vendaryo highlighted, not confirmed.
    void reset(const morvek_assets::frontend::Tables& tables);
    // Only 0 and 1 are stored; any other index highlights Quira.
    void select(size_t hero, const morvek_assets::frontend::Tables& tables);
    void confirm(const morvek_assets::frontend::Tables& tables);
    // One step of both motions; sound kDrawSound on the confirmation's
    // frame kDrawFrame.
    Result<std::optional<uint16_t>> tick(const morvek_core::math::Math& math);
    void draw(raster::Canvas& canvas, const morvek_core::math::Math& math) const;
    // Every textured face's region as authored, by texture identity.
    std::map<std::string, visuals::pixels::Image> texture_images() const;

    // Projects one geometry by one part matrix and appends its triangles.
    // A face with a corner at or behind the projection plane, with fewer
    // than three corners or naming a vertex or normal outside the geometry
    // is skipped whole.
    static void collect(const morvek_assets::model::Geometry& geometry, const morvek_core::math::Matrix& matrix,
                        std::vector<ScreenTriangle>& triangles);
    // All triangles of both heroes and their weapons, sorted far to near.
    std::vector<ScreenTriangle> triangles(const morvek_core::math::Math& math) const;

private:
    void change(size_t hero, int16_t action, const morvek_assets::frontend::Tables& tables);
};

// The blend of a face: 0 opaque; translucent 1, or 1 + the page's
// semi-transparency bits for a textured face.
raster::Blend triangle_blend(const ScreenTriangle& triangle);

}  // namespace morvek_pc::frontend::characters
