/*
 * Advances a cutscene and keeps the data that drawing reads in step with it. `step` runs the
 * playback, records its contacts, copies changed face frames into the model images and last adds a
 * snapshot to the interpolation history, if `interpolate` has switched one on. `textures` and
 * `matrices` then hand out the resulting images and poses. Both work from `resources`, which
 * `step` changes in place.
 */
#include "pc/morvek2/native/story.h"

#include <algorithm>
#include <variant>

#include "pc/morvek2/native/interpolation.h"

namespace morvek_pc::morvek2::native::story {

namespace {

namespace texture = morvek_assets::texture;
namespace faces = morvek_core::morvek2::story::faces;
using morvek_assets::morvek2::story::faces::Patch;

constexpr const char* kInvalidAnimation = "Invalid Morvek 2 story texture animation";
constexpr const char* kMissingActor = "Missing Morvek 2 story actor";

// One texture event resolved against the scene: the frame to copy and the
// model image it goes to.
struct Copy {
    // The pointers lead into the story's own resources and are used only within one `step`, which
    // neither adds nor removes models or patches between collecting and copying.
    int16_t model = 0;
    const Patch* frame = nullptr;
    texture::Vram* image = nullptr;
};

// The event comes from disc data: a frame that does not fit its image is
// refused, never clipped.
bool fits(const Patch& frame, const texture::Vram& image) {
    // Only whole rows count. The sums are made as `size_t`, so a large position plus a size cannot
    // wrap round and seem to fit.
    const size_t rows = image.pixels.size() / texture::kVramWidth;
    return size_t(frame.x) + frame.width <= texture::kVramWidth && size_t(frame.y) + frame.height <= rows &&
           frame.pixels.size() >= size_t(frame.width) * frame.height;
}

}  // namespace

morvek_assets::Status Story::step(bool effects) {
    const auto changes = MORVEK_TRY(playback.step(resources, basis, math, rules, stage, effects));
    const uint64_t tick = playback.effects.tick;
    const auto& frame = playback.effects.frame;
    if (effects) {
        contacts.record(tick, frame);
    } else {
        // Just the quads are taken over, so the history still receives this tick but sees no other
        // effect of the frame.
        morvek_core::morvek2::effects::Frame surfaces;
        surfaces.quads = frame.quads;
        contacts.record(tick, surfaces);
    }

    // Every event is checked before the first copy, so a refused update
    // leaves every image as it was.
    std::vector<Copy> copies;
    for (const auto& change : changes) {
        const auto* event = std::get_if<faces::Patch>(&change);
        // Other kinds of change in the list need nothing here.
        if (!event) continue;
        const auto list = resources.faces.find(event->model);
        const auto model = resources.models.find(event->model);
        if (list == resources.faces.end() || event->patch >= list->second.size() || model == resources.models.end())
            return morvek_assets::fail(kInvalidAnimation);
        const Patch& patch = list->second[event->patch];
        if (!fits(patch, model->second.vram)) return morvek_assets::fail(kInvalidAnimation);
        copies.push_back({event->model, &patch, &model->second.vram});
    }
    // Copies run in event order, so where two frames for one model overlap, the later one stays.
    // Each copy counts by itself: two in one update raise both counters by 2.
    for (const Copy& copy : copies) {
        const Patch& f = *copy.frame;
        const std::span<uint16_t> words = copy.image->pixels.rows(f.y, f.height);
        for (size_t r = 0; r < f.height; ++r) {
            // The frame's rows are packed without gaps, so row `r` starts at `r * width`.
            const auto from = f.pixels.begin() + ptrdiff_t(r * f.width);
            std::copy(from, from + f.width, words.begin() + ptrdiff_t((f.y + r) * texture::kVramWidth + f.x));
        }
        ++copy.image->revision;
        ++revisions[copy.model];
    }

    // Taken after the playback has moved on, so the snapshot shows the new pose. If it fails the
    // history is dropped, and `interpolate` must be called again to start a fresh one.
    if (interpolation) {
        auto snapshot = native::interpolation::story(*this);
        if (!snapshot) {
            interpolation.reset();
            return morvek_assets::fail(snapshot.error());
        }
        interpolation->record(std::move(*snapshot));
    }
    return {};
}

morvek_assets::Status Story::interpolate(bool wanted) {
    if (!wanted) {
        interpolation.reset();
        return {};
    }
    // Asking again while it is on keeps the recorded history.
    if (interpolation) return {};
    // Made before the history exists, so a failure leaves interpolation off.
    auto snapshot = MORVEK_TRY(native::interpolation::story(*this));
    interpolation.emplace();
    interpolation->reset_to(std::move(snapshot));
    return {};
}

std::map<int16_t, const morvek_assets::texture::Vram*> Story::textures() const {
    std::map<int16_t, const morvek_assets::texture::Vram*> images;
    // The pointers refer to images inside `resources.models` and are valid only as long as those
    // entries are.
    for (const auto& [id, model] : resources.models) images.emplace(id, &model.vram);
    return images;
}

morvek_assets::Result<std::optional<std::vector<morvek_core::math::Matrix>>> Story::matrices(size_t actor) const {
    const auto& actors = resources.script.actors;
    if (actor >= actors.size() || actor >= playback.actors.size()) return morvek_assets::fail(kMissingActor);
    const auto model = resources.models.find(actors[actor].model);
    // An unloaded model is a success with an empty value, unlike a bad index, which is an error.
    if (model == resources.models.end()) return std::optional<std::vector<morvek_core::math::Matrix>>{};
    const auto pose = MORVEK_TRY(playback.actors[actor].pose(model->second.parts));
    return std::optional{pose.matrices(math, morvek_core::math::Matrix::identity())};
}

}  // namespace morvek_pc::morvek2::native::story
