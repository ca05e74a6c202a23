// Bodies as an indexed mesh stores them: each part's vertices of equal
// position (and tag) made one, shared by every face that reads it. The
// positions and faces stay, so every count they give stays too.
#pragma once

#include "assets/model/model.h"
#include "assets/stage/mission_assets.h"

namespace morvek_test {

morvek_assets::model::Geometry share_corners(const morvek_assets::model::Geometry& g);
morvek_assets::stage::CharacterModels share_corners(const morvek_assets::stage::CharacterModels& bodies);

}  // namespace morvek_test
