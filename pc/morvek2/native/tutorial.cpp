/*
 * Carries a training narration cue from request to decoded clip, and compares, captures and checks
 * the state held along the way. The pending flag drives it: audio() does nothing until the flag is
 * set, and clears it only once a clip is stored, so a failed load can be tried again.
 */
#include "pc/morvek2/native/tutorial.h"

#include <utility>

namespace morvek_pc::morvek2::native::tutorial {

using morvek_assets::fail;

bool Training::operator==(const Training& other) const {
    // Two null pointers match through a == b; a null never matches a clip.
    const auto same_clip = [](const std::shared_ptr<const Clip>& a, const std::shared_ptr<const Clip>& b) {
        return a == b || (a && b && *a == *b);
    };
    // The has_value() comparison comes first, so other.clip is dereferenced only when both sides
    // hold a value.
    const bool clips = clip.has_value() == other.clip.has_value() && (!clip || same_clip(*clip, *other.clip));
    return request == other.request && pending == other.pending && clips;
}

Result<std::optional<std::shared_ptr<const Clip>>> Training::audio(
    const morvek_assets::disc::Disc& disc, const morvek_core::morvek2::tutorial::Training& core) {
    using Played = std::optional<std::shared_ptr<const Clip>>;
    if (!pending) return Played{};
    if (!request) return fail("Missing training narration request");
    // A cue outside the course data is a broken invariant, reported as
    // the world reports it.
    if (!core.tutorial) return fail("Missing training narration");
    const auto& narration = core.tutorial->narration;
    const auto track = narration.find(request->cue);
    if (track == narration.end()) return fail("Missing training narration");
    Clip loaded = MORVEK_TRY(Clip::load(disc, track->second));
    clip = std::make_shared<const Clip>(std::move(loaded));
    pending = false;
    return Played{*clip};
}

Status Training::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(request));
    MORVEK_TRY(capture.value(pending));
    // A set optional holding a null pointer is captured as not held, the same as an empty one.
    const bool held = clip && *clip;
    MORVEK_TRY(capture.value(held));
    if (held) MORVEK_TRY(capture.shared_arc(*clip));
    return {};
}

Status Training::validate(const morvek_core::morvek2::tutorial::Training& core) const {
    const auto playable = [](const std::shared_ptr<const Clip>& c) { return c && !c->frames.empty() && c->rate != 0; };
    bool agrees = false;
    if (request) {
        const bool same = core.playing && core.playing->cue == request->cue && core.playing->start == request->start;
        // A request without a clip passes, since loading may not have happened yet; a held clip
        // needs frames and a nonzero rate.
        agrees = same && (!clip || playable(*clip));
    } else {
        agrees = !core.playing && !pending && !clip;
    }
    if (!agrees) return fail("Invalid training narration playback");
    return core.validate();
}

}  // namespace morvek_pc::morvek2::native::tutorial
