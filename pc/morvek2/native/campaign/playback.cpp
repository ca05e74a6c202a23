#include "pc/morvek2/native/campaign/playback.h"

namespace morvek_pc::morvek2::native::campaign {

using morvek_assets::fail;

Result<Update> Playback::step(uint16_t pad) {
    previous_pad = pad;
    action.reset();
    return Update{};
}

}  // namespace morvek_pc::morvek2::native::campaign
