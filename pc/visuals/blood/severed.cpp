#include "pc/visuals/blood/severed.h"

namespace morvek_pc::visuals::blood::severed {

std::vector<interpolation::Part> Source::parts() const {
    std::vector<interpolation::Part> out{part};
    if (stump) out.push_back(*stump);
    return out;
}

}  // namespace morvek_pc::visuals::blood::severed
