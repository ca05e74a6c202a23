// What a campaign snapshot needs beyond the playback: the reload of a
// streamed clip, which a restored cutscene and a loaded one share.
#pragma once

#include <memory>

#include "assets/audio/stream.h"
#include "assets/morvek2/disc_input.h"
#include "assets/result.h"

namespace morvek_pc::morvek2::native::campaign {

// The streamed clip `track` read from the disc again, shared; the reader's
// message unchanged.
morvek_assets::Result<std::shared_ptr<const morvek_assets::audio::stream::Clip>> reload_clip(
    const morvek_assets::morvek2::DiscInput& disc, const morvek_assets::audio::stream::Track& track);

}  // namespace morvek_pc::morvek2::native::campaign
