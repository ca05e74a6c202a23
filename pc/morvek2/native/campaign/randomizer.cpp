#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign {

Status Playback::start_randomizer(const morvek_pc::randomizer::generate::Run&) {
    return morvek_assets::fail("Randomizer runs are not available in this build");
}

void Playback::end_randomizer() {}

}  // namespace morvek_pc::morvek2::native::campaign
