#include "pc/morvek2/native/models.h"

#include "assets/checkpoint.h"
#include "assets/codec.h"
#include "core/morvek2/world/assets.h"
#include "core/morvek2/world/world.h"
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
