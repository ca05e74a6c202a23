/*
 * Turns a running cutscene into bytes and puts saved bytes back into one. Saving goes through
 * snapshot, which points at the live story, and then serialise. A decoded State is tested by
 * validate against a loaded scene before its contents move. Where reusable answers true, swap
 * exchanges the contents with the live story; otherwise restore loads the scene again and moves
 * them in. Textures are matched to the scene's models by number throughout.
 */
#include "pc/morvek2/native/story/state.h"

#include <utility>
#include <variant>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "core/morvek2/story/faces.h"
#include "pc/morvek2/native/story.h"
#include "pc/visuals/death/blood.h"

namespace morvek_pc::morvek2::native::story::state {

using morvek_assets::fail;

namespace codec = morvek_assets::codec;
namespace checkpoint = morvek_assets::checkpoint;
namespace faces = morvek_core::morvek2::story::faces;

namespace {

constexpr std::string_view kNotCutscene = "Not a native M2 cutscene state";
constexpr std::string_view kPlaybackOrTextures = "Invalid native M2 cutscene playback or textures";
constexpr std::string_view kFaces = "Invalid native M2 facial texture state";

// This pair lets capture_state treat both map value types alike: an owned memory is returned as it
// is, a Texture through its pointer, which must be set.
const Vram& image(const Vram& vram) { return vram; }
const Vram& image(const Texture& texture) { return *texture.vram; }

// One template serves both forms, so their captures cannot drift apart. The order of the steps has
// to follow MORVEK_FIELDS in Basic; moving one changes the captured bytes.
template <class S>
Status capture_state(const S& s, checkpoint::Capture& capture) {
    MORVEK_TRY(capture.value(s.identity));
    MORVEK_TRY(capture.value(s.sequence));
    MORVEK_TRY(capture.value(s.event));
    MORVEK_TRY(capture.value(s.playback));
    // The count goes ahead of the pairs, and the map then yields them in ascending model number.
    MORVEK_TRY(capture.value(static_cast<uint64_t>(s.textures.size())));
    for (const auto& [model, texture] : s.textures) {
        MORVEK_TRY(capture.value(model));
        MORVEK_TRY(capture.shared(image(texture)));
    }
    MORVEK_TRY(capture.value(s.interpolation));
    MORVEK_TRY(s.player_model.capture(capture));
    MORVEK_TRY(capture.value(s.contacts));
    return {};
}

// Rule 1, its six checks in order.
bool playback_and_textures(const State& s, const morvek_assets::morvek2::story::resources::Resources& resources) {
    const auto& script = resources.script;
    const Playback& p = s.playback;
    const size_t commands = script.commands.size();
    // 1.1: the 16-bit comparison the step makes.
    if (p.frame < -1 || p.frame > static_cast<int16_t>(script.duration)) return false;
    // State::validate later indexes script.actors by position in playback.actors, so the two sizes
    // must agree before it gets there.
    if (p.actors.size() != script.actors.size()) return false;
    // Equal counts keep the iterator below from running past the last model while the loop
    // advances both sides together.
    if (s.textures.size() != resources.models.size()) return false;
    auto model = resources.models.begin();
    for (const auto& [number, vram] : s.textures) {
        if (number != model->first) return false;
        if (vram.pixels.size() != morvek_assets::texture::kVramWords) return false;
        ++model;
    }
    // 1.5: a fade divides by its length.
    const auto& presentation = p.presentation;
    if (presentation.fade && presentation.fade->length < 1) return false;
    // Commands are named by index: with 12 commands, 0 to 11 pass and 12 is refused. The frame's
    // caption and effects follow the same bound.
    if (presentation.caption && presentation.caption->command >= commands) return false;
    const auto& frame = p.presentation_frame;
    if (frame.caption && *frame.caption >= commands) return false;
    for (size_t effect : frame.effects)
        if (effect >= commands) return false;
    return true;
}

// Rule 4, its three checks in order.
bool face_state(const State& s, const morvek_assets::morvek2::story::resources::Resources& resources) {
    // A set of faces built from the resources gives the expected model and actor for each
    // position; the saved faces must match it in number and order.
    const faces::Faces fresh = faces::Faces::create(resources);
    const auto& saved = s.playback.faces.faces;
    if (saved.size() != fresh.faces.size()) return false;
    // An absent model gives nullopt rather than 0. The face loop treats both as no patches, which
    // refuses any face; the patch loop refuses an absent model even if it shows nothing.
    const auto patch_count = [&](int16_t model) -> std::optional<size_t> {
        const auto found = resources.faces.find(model);
        if (found == resources.faces.end()) return std::nullopt;
        return found->second.size();
    };
    for (size_t i = 0; i < saved.size(); ++i) {
        const faces::Face& face = saved[i];
        if (face.model != fresh.faces[i].model || face.actor != fresh.faces[i].actor) return false;
        const size_t patches = patch_count(face.model).value_or(0);
        // The largest mouth accepted is patches - kMouthPatches - 1. The cast widens the mouth
        // before the addition.
        if (face.eyes >= patches || size_t(face.mouth) + faces::kMouthPatches >= patches) return false;
    }
    for (const auto& [model, shown] : s.playback.patches) {
        const auto patches = patch_count(model);
        if (!patches) return false;
        // An empty slot is valid; only a patch that is set has to lie below the model's count.
        for (const auto& patch : shown)
            if (patch && *patch >= *patches) return false;
    }
    return true;
}

}  // namespace

void Texture::codec_write(codec::Writer& w) const { codec::write(w, *vram); }

Status Texture::codec_read(codec::Reader&) {
    // The borrowed form is only written; the owned form reads its own copy.
    return fail("A live story texture cannot be read");
}

template <>
Status Borrowed::capture(checkpoint::Capture& capture) const {
    return capture_state(*this, capture);
}
template <>
Status Owned::capture(checkpoint::Capture& capture) const {
    return capture_state(*this, capture);
}

Status State::validate(const Story& story) const {
    const auto& resources = story.resources;
    const auto& script = resources.script;
    // This has to come first: it proves that the actor counts agree, which the indexing of
    // script.actors below relies on.
    if (!playback_and_textures(*this, resources)) return fail(std::string(kPlaybackOrTextures));
    MORVEK_TRY(playback.camera_motion.validate(script.camera));
    for (size_t i = 0; i < playback.actors.size(); ++i) MORVEK_TRY(playback.actors[i].validate(script.actors[i]));
    if (!face_state(*this, resources)) return fail(std::string(kFaces));
    return player_model.validate_state(story);
}

Result<bool> State::reusable(const Story& live) const {
    // A foreign identity is an error, while another sequence or event is a plain false. A state
    // that fails validate is an error again, not a false.
    if (identity != kIdentity) return fail(std::string(kNotCutscene));
    if (sequence != live.sequence || event != live.event) return false;
    MORVEK_TRY(validate(live));
    return player_model.same_body(live.player_model);
}

void State::swap(Story& live) {
    // After reusable the numbers on both sides are the same, so no texture is skipped. The
    // revision count rises on each swap, also on the one that gives the contents back.
    for (auto& [number, vram] : textures) {
        const auto model = live.resources.models.find(number);
        if (model == live.resources.models.end()) continue;
        std::swap(vram, model->second.vram);
        // The drawing uploads a model's image again when its count moves.
        ++live.revisions[number];
    }
    // Identity, sequence and event stay where they are, because reusable has already found them
    // equal.
    std::swap(playback, live.playback);
    std::swap(interpolation, live.interpolation);
    std::swap(player_model, live.player_model);
    std::swap(contacts, live.contacts);
}

// Callable only on an rvalue, since the state's contents are moved into the result and it should
// not be used afterwards.
Result<Story> State::restore(const morvek_assets::morvek2::DiscInput& source,
                             const morvek_assets::morvek2::campaign::Campaign& campaign) && {
    if (identity != kIdentity) return fail(std::string(kNotCutscene));
    // The bounds test stands first so that the two lookups after it never index past the
    // campaign's table.
    const bool story_sequence =
        sequence < campaign.sequences.size() &&
        std::holds_alternative<morvek_assets::morvek2::campaign::kind::Story>(campaign.sequences[sequence].kind) &&
        campaign.sequences[sequence].value == event;
    if (!story_sequence) return fail("Invalid native M2 cutscene identity");
    Story story = MORVEK_TRY(Story::load(source, sequence, event, 1));
    // Nothing has been moved yet, so a failure here leaves this state whole and drops the new
    // story.
    MORVEK_TRY(validate(story));
    story.playback = std::move(playback);
    // The lookup by at cannot miss, because validate has just matched every texture number with a
    // model.
    for (auto& [number, vram] : textures) story.resources.models.at(number).vram = std::move(vram);
    story.interpolation = std::move(interpolation);
    story.player_model = std::move(player_model);
    story.contacts = std::move(contacts);
    return story;
}

// Playback is held by reference and each texture by pointer, while the interpolation, player
// override and contacts are copied.
Borrowed snapshot(const Story& story) {
    std::map<int16_t, Texture> textures;
    for (const auto& [number, model] : story.resources.models) textures.emplace(number, Texture{&model.vram});
    // The initialiser is positional and must keep the order in which Basic declares its members.
    return Borrowed{std::string(kIdentity), story.sequence,      story.event,        story.playback,
                    std::move(textures),    story.interpolation, story.player_model, story.contacts};
}

morvek_assets::Bytes serialise(const Borrowed& state) { return codec::encode(state); }
morvek_assets::Bytes serialise(const State& state) { return codec::encode(state); }

}  // namespace morvek_pc::morvek2::native::story::state
