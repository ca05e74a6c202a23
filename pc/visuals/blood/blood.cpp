#include "pc/visuals/blood/blood.h"

#include "assets/checkpoint.h"

namespace morvek_pc::visuals::blood {

morvek_assets::Status Blood::capture(morvek_assets::checkpoint::Capture& capture) const {
    // No stored mark yet to share between frames.
    return capture.value(*this);
}

}  // namespace morvek_pc::visuals::blood
