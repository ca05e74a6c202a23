// The graphics settings a built model set depends on: a set is rebuilt
// exactly when these differ, and no other graphics setting rebuilds it.
#pragma once

#include <cstdint>

#include "assets/fields.h"

namespace morvek_pc::settings {
struct Graphics;
}

namespace morvek_pc::visuals::models::options {

struct Options {
    uint16_t model_detail = 0;
    uint16_t water_detail = 0;
    uint16_t characters = 0;
    uint16_t foliage = 0;
    bool asset_pack = false;
    bool smooth_models = false;
    bool water = false;
    bool heroes = false;
    bool variation = false;
    bool grapple = false;
    bool leaves = false;            // leaves or scatter
    bool secondary_motion = false;  // a strength and at least one kind
    bool wind = false;
    bool baked_snow = false;

    MORVEK_FIELDS(model_detail, water_detail, characters, foliage, asset_pack, smooth_models, water, heroes, variation,
                  grapple, leaves, secondary_motion, wind, baked_snow)
    bool operator==(const Options&) const = default;

    // Weapon reflections and blood on weapons are left out: they only
    // choose which meshes a built set answers with.
    static Options from(const settings::Graphics& graphics);
};

}  // namespace morvek_pc::visuals::models::options
