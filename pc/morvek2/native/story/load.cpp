/*
 * Builds a complete cutscene from the disc data, one loader after another, in an order set by what
 * each needs from the one before. The first loader that fails ends the work, and the partly filled
 * story is discarded.
 */
#include <memory>
#include <utility>

#include "assets/executable.h"
#include "assets/morvek2/math.h"
#include "assets/morvek2/motions.h"
#include "core/morvek2/world/spline_basis.h"
#include "pc/morvek2/native/story.h"

namespace morvek_pc::morvek2::native::story {

namespace m2 = morvek_assets::morvek2;

morvek_assets::Result<Story> Story::load(const m2::DiscInput& source, size_t sequence, uint16_t event,
                                         uint32_t seed) {
    Story story;
    story.sequence = sequence;
    story.event = event;
    story.resources = MORVEK_TRY(m2::story::resources::Resources::load(source, event));
    // Needs the resources already loaded, because they name the area whose stage is wanted.
    story.stage = MORVEK_TRY(m2::level::Level::japanese_scene(source, story.resources.area,
                                                              static_cast<uint32_t>(sequence), true));
    // Created from the loaded resources, so it too must come after them; the seed is used here
    // only.
    story.playback = morvek_core::morvek2::story::playback::Playback::create(story.resources, seed);
    // 4: empty contacts, the default override and no interpolation stand
    // as made. 5.
    story.sprites = MORVEK_TRY(m2::effects::Sprites::load(source));
    story.rules = MORVEK_TRY(m2::effects::Rules::load(source));
    // The tables are put under shared ownership, which is then handed to the math object.
    auto tables = std::make_shared<const morvek_assets::executable::MathTables>(MORVEK_TRY(m2::math::math_tables(source)));
    story.math = MORVEK_TRY(morvek_core::math::Math::create(std::move(tables)));
    story.basis = MORVEK_TRY(morvek_core::morvek2::world::assets::basis_rows(MORVEK_TRY(m2::motions::spline_basis(source))));
    return story;
}

}  // namespace morvek_pc::morvek2::native::story
