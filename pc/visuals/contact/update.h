// One update of the contact layer against the stage, which it reaches only
// through two answers: the first surface a segment meets, and a stamp laid
// onto the surfaces. `Contact::advance` gives the stage-surface tree's.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

#include "pc/render_mesh/vertex.h"
#include "pc/visuals/contact/contact.h"
#include "pc/visuals/surfaces/stamp.h"
#include "pc/visuals/surfaces/surfaces.h"

namespace morvek_pc::visuals::contact::update {

// The first surface from `from` to `to`, those with any of the mask's
// flags skipped.
using Cast = std::function<std::optional<surfaces::Surfaces::Hit>(const Point& from, const Point& to, uint32_t mask)>;
// The decal triangles of a stamp.
using Project = std::function<std::vector<render_mesh::Vertex>(const surfaces::Stamp&)>;

// The wind of the layer in world units per update: the weather's while it
// rains or snows, else the breeze.
Point wind(const settings::Graphics& graphics);

void advance(Contact& contact, const Cast& cast, const Project& project, const settings::Graphics& graphics,
             const Point& eye);

// What one footfall kicks up, `graphics` giving the way rain and snow
// fall and `sample` the ground's snow and wetness.
void ground(Contact& contact, const steps::Contact& footfall, const surfaces::Surfaces& surfaces,
            const settings::Graphics& graphics, const weather::WeatherSample& sample);

// Snow puffs or droplets kicked up by a footfall: `count` particles (at
// most 120) of kind Snow or Droplet at `at`, thrown at up to `speed`.
void kicked(Contact& contact, ParticleKind kind, const Point& at, float speed, size_t count);

}  // namespace morvek_pc::visuals::contact::update
