#include "pc/lighting/dravel.h"

namespace morvek_pc::lighting::dravel {

// The collectors of fires, transients and flashes are not in this build: a
// frame has no dynamic lights of its own.
std::vector<Source> sources(const morvek_core::game::Game&, const settings::Lighting&, std::optional<Point>,
                            std::optional<Point>, std::vector<Source>) {
    return {};
}

std::vector<Source> lightning(const morvek_core::game::Game&) { return {}; }

}  // namespace morvek_pc::lighting::dravel
