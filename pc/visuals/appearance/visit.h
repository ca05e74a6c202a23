// The one road by which the consumers of the main game's character geometry
// see the drawn actors: every drawn part with its key, geometry and matrix,
// the matrix taken from the interpolation frame where it holds the key (the
// player's parts in its chosen body, a cast actor's in its cast body, each
// skinned mesh posed for its actor), then the attachments of the cast
// actors' equipment in ascending identity, then the player's imported
// equipment.
#pragma once

#include "assets/weapon/weapons.h"
#include "core/game/game.h"
#include "pc/visuals/interpolation/interpolation.h"
#include "pc/visuals/mesh/model_set.h"
#include "pc/visuals/mesh/visitors.h"

namespace morvek_pc::visuals::appearance {

// `models` and `frame` may be null.
using Filter = std::function<bool(const interpolation::Part& key)>;
void visit_parts_filtered(const morvek_core::game::Game& game, bool presented, const render_mesh::ModelSet* models,
                          const interpolation::Frame* frame, const Filter& filter,
                          const render_mesh::PartCallback& visitor);
// Every part: the filter that accepts all keys.
void visit_parts(const morvek_core::game::Game& game, bool presented, const render_mesh::ModelSet* models,
                 const interpolation::Frame* frame, const render_mesh::PartCallback& visitor);

// Whether an attachment of a visibility class (its weapon slot in the
// sheathed layout, 0 to 4) shows on an actor whose weapon is drawn or not,
// by the equipment's draw style: class 4 always, the sheathed pair 0 and 1
// unless drawing moves one of them into the hand slots 2 and 3.
bool attachment_visible(size_t visibility, bool weapon_drawn, morvek_assets::weapon::Draw draw);

}  // namespace morvek_pc::visuals::appearance
