/*
 * Copies most settings straight through and folds the rest into booleans, so that a change with no
 * effect on the build compares equal.
 */
#include "pc/visuals/models/options.h"

#include "pc/settings/graphics.h"

namespace morvek_pc::visuals::models::options {

Options Options::from(const settings::Graphics& g) {
    const auto& motion = g.motion;
    // Strength and wind only count as zero or not: strength 40 to 60 compares equal, while 60 to 0
    // with hair on clears secondary_motion.
    return {.model_detail = g.model_detail,
            .water_detail = g.water.detail,
            .characters = g.models.characters,
            .foliage = g.models.foliage,
            .asset_pack = g.asset_pack,
            .smooth_models = g.smooth_models,
            .water = g.water.enabled,
            .heroes = g.models.heroes,
            .variation = g.models.variation,
            .grapple = g.models.grapple,
            .leaves = g.effects.leaves || g.effects.scatter,
            .secondary_motion = motion.strength != 0 && (motion.hair || motion.cloth || motion.equipment),
            .wind = motion.wind != 0,
            .baked_snow = g.weather.baked_snow};
}

}  // namespace morvek_pc::visuals::models::options
