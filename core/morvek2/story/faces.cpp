/*
 * Turns a story script's facial events and a shared random generator into texture patches and
 * ignitions. create picks the faces once; update then runs per frame, taking the due events first
 * and, when animating, stepping a small blink state and talk state for each face. Both states sit
 * beside the last explicit eyes and mouth, which the automatic patches leave untouched so that
 * each cycle can return to them. The order of the random draws decides later results, so adding or
 * moving one changes the playback that follows.
 */
#include "core/morvek2/story/faces.h"

#include <algorithm>

namespace morvek_core::morvek2::story::faces {

namespace {

constexpr uint8_t kIgnite = 12;
constexpr uint8_t kStart = 13;
constexpr uint8_t kStop = 14;
constexpr uint8_t kNothing = 255;
constexpr uint8_t kClosing = 7;
constexpr uint8_t kClosed = 8;
constexpr uint8_t kTalkOpen = 23;
constexpr uint8_t kTalkWide = 24;

// The blink window: a face may start a blink in the 8 frames out of 128
// whose number / 8 is its actor modulo 16.
bool blink_window(size_t actor, int16_t frame) { return actor == size_t((uint16_t(frame) / 8) % 16); }

// Reads the seed without advancing it, so a fresh bit needs random.next() first.
bool bit16(const random::Random& random) { return (random.seed >> 16) & 1u; }

}  // namespace

Faces Faces::create(const morvek_assets::morvek2::story::resources::Resources& resources) {
    Faces out;
    const auto& actors = resources.script.actors;
    if (actors.empty() || resources.faces.empty()) return out;
    for (size_t i = 0; i < actors.size(); ++i) {
        const int16_t model = actors[i].model;
        if (!resources.faces.contains(model)) continue;
        const bool known = std::any_of(out.faces.begin(), out.faces.end(), [&](const Face& f) { return f.model == model; });
        if (!known) out.faces.push_back(Face{model, i, 0, 0, uint8_t(0), std::nullopt});
    }
    return out;
}

std::vector<TextureChange> Faces::update(std::span<const morvek_assets::morvek2::story::Expression> events,
                                         int16_t frame, bool animate, random::Random& random) {
    std::vector<TextureChange> changes;
    size_t patched = 0;
    const auto patch = [&](uint8_t p, int16_t model) {
        changes.push_back(Patch{p, model});
        ++patched;
    };
    // Events, one frame early.
    while (cursor < events.size() && int32_t(events[cursor].time) <= int32_t(frame) + 1) {
        // The cursor moves on before the model is looked up, so an event without a face is used up
        // instead of blocking those behind it.
        const auto& event = events[cursor++];
        const auto face = std::find_if(faces.begin(), faces.end(), [&](const Face& f) { return f.model == event.model; });
        if (face == faces.end()) continue;
        // The eyes' group, then the mouth's; codes giving a patch of 32 or
        // more are not script data and change nothing.
        for (const bool mouth : {false, true}) {
            const uint8_t code = mouth ? event.mouth : event.eyes;
            std::optional<uint8_t>& automatic = mouth ? face->talk : face->blink;
            if (code == kIgnite) {
                changes.push_back(Ignite{face->actor});
            } else if (code == kStart) {
                // A start while the cycle already runs keeps its state, so a half-done blink or
                // mouth movement is not restarted.
                if (!automatic) automatic = uint8_t(0);
            } else if (code == kStop) {
                automatic.reset();
                patch(mouth ? uint8_t(face->mouth + kMouthPatches) : face->eyes, face->model);
            } else if (code != kNothing) {
                const uint8_t p = mouth ? uint8_t(code + kMouthPatches) : code;
                if (p >= kPatches) continue;
                patch(p, face->model);
                (mouth ? face->mouth : face->eyes) = code;
            }
        }
    }
    // Events are taken even on a frame that is not animated; the blink and talk states then wait
    // unchanged.
    if (!animate) return changes;
    // Blinking and talking.
    for (Face& face : faces) {
        // Explicitly closed eyes hold the blink state where it is. Otherwise a blink shows 7, 8, 7
        // and then the explicit patch over four animated updates.
        if (face.blink && (face.eyes & 0x0F) != kClosed) {
            const uint8_t s = *face.blink;
            if (s == 0) {
                if (blink_window(face.actor, frame)) {
                    random.next();
                    if (((random.seed >> 16) & 7u) == 0) {
                        // Past eight changes the first patch of a blink is dropped.
                        if (patched < 8) patch(kClosing, face.model);
                        // The state advances even when the patch was dropped, so the closed patch
                        // still follows on the next animated update.
                        face.blink = uint8_t(1);
                    }
                }
            } else if (s == 1) {
                patch(kClosed, face.model);
                face.blink = uint8_t(2);
            } else if (s == 2) {
                patch(kClosing, face.model);
                face.blink = uint8_t(3);
            } else {
                patch(uint8_t(face.eyes & 0x0F), face.model);
                face.blink = uint8_t(0);
            }
        }
        if (face.talk) {
            const uint8_t s = *face.talk;
            // State 0 draws until the bit is 0, then opens the mouth and goes to 1 or 7. From 1 it
            // counts to 3 (wide), then 6 (open), then 8, where a draw either repeats from 3 or
            // goes to 9, which restores the explicit mouth. Entering at 7 reaches that draw
            // without a wide patch first.
            if (s == 0) {
                random.next();
                if (!bit16(random)) {
                    patch(kTalkOpen, face.model);
                    random.next();
                    face.talk = uint8_t(bit16(random) ? 7 : 1);
                }
            } else if (s == 3) {
                patch(kTalkWide, face.model);
                face.talk = uint8_t(4);
            } else if (s == 6) {
                patch(kTalkOpen, face.model);
                face.talk = uint8_t(7);
            } else if (s == 8) {
                random.next();
                face.talk = uint8_t(bit16(random) ? 3 : 9);
            } else if (s == 9) {
                patch(uint8_t(face.mouth + kMouthPatches), face.model);
                face.talk = uint8_t(0);
            } else {
                face.talk = uint8_t(s + 1);
            }
        }
    }
    return changes;
}

}  // namespace morvek_core::morvek2::story::faces
