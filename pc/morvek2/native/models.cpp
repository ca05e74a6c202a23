#include "pc/morvek2/native/models.h"

#include <nlohmann/json.hpp>

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "assets/morvek2/characters.h"
#include "assets/shared.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
#include "pc/morvek2/native/story.h"
#include "pc/settings/settings.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::morvek2::native::models {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

Status capture_voice(morvek_assets::checkpoint::Capture& capture,
                     const std::optional<std::shared_ptr<const VoiceSet>>& voice) {
    const bool held = voice.has_value();
    MORVEK_TRY(capture.value(held));
    if (held) MORVEK_TRY(capture.shared_arc(*voice));
    return {};
}

}  // namespace

void Custom::codec_write(morvek_assets::codec::Writer& w) const {
    morvek_assets::codec::write(w, name);
    morvek_assets::codec::Writer form;
    const bool written = pack && pack->codec_write(form).ok();
    w.byte(written ? 1 : 0);
    if (written) w.bytes.insert(w.bytes.end(), form.bytes.begin(), form.bytes.end());
}

Status Custom::codec_read(morvek_assets::codec::Reader& r) {
    Custom read;
    MORVEK_TRY(morvek_assets::codec::read(r, read.name));
    std::optional<visuals::pack::Pack> held;
    MORVEK_TRY(morvek_assets::codec::read(r, held));
    if (held) read.pack = std::make_shared<const visuals::pack::Pack>(std::move(*held));
    *this = std::move(read);
    return {};
}

nlohmann::json Override::diagnostic_snapshot() const { return nullptr; }

Status Override::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(selection));
    MORVEK_TRY(capture.value(custom));
    MORVEK_TRY(capture_voice(capture, source_voice));
    MORVEK_TRY(capture_voice(capture, moveset_voice));
    MORVEK_TRY(capture.value(original));
    MORVEK_TRY(capture.value(attachments));
    return capture.value(voice);
}

Status Override::validate_state(const morvek_core::morvek2::world::World& world,
                                const morvek_core::morvek2::world::assets::Assets&) const {
    // The attachment nodes are scene nodes the World draws the weapon parts
    // at; a voice set handle, when given, is set.
    const size_t nodes = world.scene.models.size();
    for (const std::vector<size_t>& part : attachments)
        for (size_t node : part)
            if (node >= nodes) return fail("Invalid native M2 player model override");
    for (const auto* voice : {&source_voice, &moveset_voice})
        if (*voice && !**voice) return fail("Invalid native M2 player model override");
    if (custom && !custom->pack) return fail("Invalid native M2 player model override");
    return {};
}

morvek_assets::Status Override::sync_optional(Session&, const morvek_core::game::Game*,
                                              const visuals::appearance::library::Library&, const visuals::pack::Pack&,
                                              const settings::Settings&) {
    return {};
}

morvek_assets::Result<std::shared_ptr<const morvek_core::game::Game>> donor(const morvek_assets::game::GameAssets&) {
    return morvek_assets::fail("Main-game donor models are not available in this build");
}

Result<bool> Override::same_body(const Override& other) const {
    const auto custom_name = [](const std::optional<Custom>& c) { return c ? std::optional(c->name) : std::nullopt; };
    return selection == other.selection && custom_name(custom) == custom_name(other.custom) &&
           original == other.original && attachments == other.attachments;
}

bool Override::current(const settings::Settings& settings) const {
    const std::string& model = settings.player_model;
    const bool packed = model.starts_with(kPackPrefix);
    const std::string body = packed ? std::string() : model;
    const std::string moveset = !settings.model_moveset            ? std::string()
                                : !settings.moveset_model.empty() ? settings.moveset_model
                                                                  : model;
    const morvek_core::game::moveset::Options options{
        settings.model_moveset_options.player_movement && settings.model_moveset,
        settings.model_moveset_options.no_idle_taunts && settings.model_moveset};
    if (selection.body != body || selection.moveset != moveset || selection.weapon != settings.weapon_model ||
        !(selection.options == options) || voice != settings.voice_model)
        return false;
    if (packed) return custom && custom->name == std::string_view(model).substr(kPackPrefix.size());
    return !custom;
}

}  // namespace morvek_pc::morvek2::native::models

namespace morvek_pc::morvek2::native::models::story {

namespace {

constexpr std::string_view kInvalidStoryOverride = "Invalid saved cutscene player override";

bool full_image(const std::shared_ptr<const morvek_assets::texture::Vram>& vram) {
    return vram && vram->pixels.size() == morvek_assets::texture::kVramWords;
}

}  // namespace

bool Skin::operator==(const Skin& other) const {
    return parts == other.parts && morvek_assets::same_content(vram, other.vram) && identities == other.identities;
}

bool Attachment::operator==(const Attachment& other) const {
    return part == other.part && offset == other.offset && morvek_assets::same_content(model, other.model);
}

Status Override::capture(morvek_assets::checkpoint::Capture& capture) const {
    MORVEK_TRY(capture.value(body));
    MORVEK_TRY(capture.value(hero));
    MORVEK_TRY(capture.value(models));
    MORVEK_TRY(capture.value(skin.has_value()));
    if (skin) {
        MORVEK_TRY(capture.shared(skin->parts));
        MORVEK_TRY(capture.shared_arc(skin->vram, true));
        MORVEK_TRY(capture.value(skin->identities));
    }
    MORVEK_TRY(capture.value(custom));
    MORVEK_TRY(capture.value(weapon));
    MORVEK_TRY(capture.value(static_cast<uint64_t>(attachments.size())));
    for (const auto& [entry, list] : attachments) {
        MORVEK_TRY(capture.value(entry));
        MORVEK_TRY(capture.value(static_cast<uint64_t>(list.size())));
        for (const Attachment& a : list) {
            MORVEK_TRY(capture.value(a.part));
            MORVEK_TRY(capture.value(a.offset));
            MORVEK_TRY(capture.shared_arc(a.model, true));
        }
    }
    return {};
}

Status Override::validate_state(const ::morvek_pc::morvek2::native::story::Story& story) const {
    const auto invalid = [] { return fail(std::string(kInvalidStoryOverride)); };
    const auto& scene_models = story.resources.models;
    const auto& entries = story.resources.script.actors;
    // 1-3.
    if (hero > 2) return invalid();
    for (int16_t number : models)
        if (!scene_models.contains(number)) return invalid();
    if (skin && (skin->parts.size() != kSkinParts || !full_image(skin->vram) || custom)) return invalid();
    // 4.
    for (const auto& [entry, list] : attachments) {
        if (entry >= entries.size()) return invalid();
        const auto model = scene_models.find(entries[entry].model);
        if (model == scene_models.end()) return invalid();
        if (morvek_assets::morvek2::characters::hero(model->second.name) != std::optional<uint8_t>(uint8_t(hero)))
            return invalid();
        for (const Attachment& a : list)
            if (a.part >= model->second.parts.size() || !a.model || !full_image(a.model->vram)) return invalid();
    }
    // 5: a custom body is refused without its pack.
    if (custom && !custom->pack) return invalid();
    return {};
}

Result<bool> Override::same_body(const Override& other) const {
    const bool same = body == other.body && hero == other.hero && models == other.models && skin == other.skin &&
                      weapon == other.weapon && attachments == other.attachments;
    if (!same) return false;
    const auto custom_name = [](const std::optional<Custom>& c) { return c ? std::optional(c->name) : std::nullopt; };
    return custom_name(custom) == custom_name(other.custom);
}

}  // namespace morvek_pc::morvek2::native::models::story

namespace morvek_pc::morvek2::native::models::story {

morvek_assets::Result<bool> Override::sync(::morvek_pc::morvek2::native::story::Story&,
                                           const visuals::appearance::library::Library&, const visuals::pack::Pack&,
                                           const settings::Settings&) {
    return false;
}

}  // namespace morvek_pc::morvek2::native::models::story
