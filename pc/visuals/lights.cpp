#include "pc/visuals/lights.h"

namespace morvek_pc::visuals::lights {

// Lamp detection is not in this build: a stage has no lamps.
Emitters Emitters::build(const morvek_core::game::Game&, const pack::Pack&, bool) { return {}; }

std::vector<lighting::Source> Emitters::sources(const morvek_core::game::Game&) const { return {}; }

}  // namespace morvek_pc::visuals::lights
