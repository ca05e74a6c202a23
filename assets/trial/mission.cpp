#include "assets/trial/mission.h"

namespace morvek_assets::trial::mission {

// Every mission is accepted until the tile-mission rules are built.
Status Mission::validate() const { return {}; }

}  // namespace morvek_assets::trial::mission
