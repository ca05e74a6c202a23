// The training stage's narration on the native side: the cue the world
// started, decoded from the disc when the campaign playback asks for it, and
// the decoded clip carried in save states and rewind frames.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "assets/audio/stream.h"
#include "assets/checkpoint.h"
#include "assets/disc.h"
#include "assets/fields.h"
#include "assets/result.h"
#include "core/morvek2/tutorial.h"

namespace morvek_pc::morvek2::native::tutorial {

using morvek_assets::Result;
using morvek_assets::Status;
using Clip = morvek_assets::audio::stream::Clip;

// The narration the host asked for: its cue and the world frame it started.
struct Request {
    uint16_t cue = 0;
    uint32_t start = 0;

    MORVEK_FIELDS(cue, start)
    bool operator==(const Request&) const = default;
};

struct Training {
    std::optional<Request> request{};
    bool pending = false;                           // the request's clip is still to be loaded
    std::optional<std::shared_ptr<const Clip>> clip{};  // the decoded narration, inline in the binary form

    MORVEK_FIELDS(request, pending, clip)
    // Equal clips, shared or not.
    bool operator==(const Training& other) const;

    // The clip to play now: none when nothing is pending; "Missing training
    // narration request", "Missing training narration" for a cue the course
    // data does not hold, or the decoder's message, each leaving the wrapper
    // unchanged.
    Result<std::optional<std::shared_ptr<const Clip>>> audio(const morvek_assets::disc::Disc& disc,
                                                             const morvek_core::morvek2::tutorial::Training& core);
    // The rewind form: request, pending, whether a clip is held, then the
    // clip shared by identity.
    Status capture(morvek_assets::checkpoint::Capture& capture) const;
    // Against the core state: "Invalid training narration playback", then
    // the core's own validation.
    Status validate(const morvek_core::morvek2::tutorial::Training& core) const;
};

}  // namespace morvek_pc::morvek2::native::tutorial
