// The player model override of a native session: which body, moveset,
// weapons and voice the player wears instead of its own, and what was
// applied to the World for it. The two voice sets voice the player when no
// voice set is registered for the player actor: the moveset's below voice 6,
// the source body's from voice 6 on.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "assets/audio/voice.h"
#include "assets/fields.h"
#include "assets/model/model.h"
#include "assets/morvek2/registry.h"
#include "assets/result.h"
#include "assets/texture/vram.h"
#include "assets/weapon/weapons.h"
#include "core/game/moveset.h"
#include "core/morvek2/rig.h"

namespace morvek_pc::visuals::pack {
struct Pack;
}
namespace morvek_pc::visuals::appearance::library {
class Library;
}
namespace morvek_pc::settings {
struct Settings;
}
namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_pc::morvek2::native {
struct Session;
}
namespace morvek_assets::checkpoint {
class Capture;
}
namespace morvek_assets::codec {
class Writer;
class Reader;
}
namespace morvek_pc::morvek2::native::story {
struct Story;
}
namespace morvek_core::morvek2::world {
struct World;
namespace assets {
struct Assets;
}
}  // namespace morvek_core::morvek2::world

namespace morvek_pc::morvek2::native::models {

using morvek_assets::audio::voice::VoiceSet;

// A `player_model` naming a custom body of the model folder: this, then the
// body's name.
inline constexpr std::string_view kPackPrefix = "pack:";

// What the applied override was built from.
struct Selection {
    std::string body;     // library key; empty for none or a custom body
    std::string moveset;  // empty while the moveset is the player's own
    std::string weapon;
    morvek_core::game::moveset::Options options;

    MORVEK_FIELDS(body, moveset, weapon, options)
    bool operator==(const Selection&) const = default;
};

// A custom body of the model folder.
struct Custom {
    std::string name;  // inside the pack, without its prefix
    std::shared_ptr<const visuals::pack::Pack> pack;

    MORVEK_FIELDS(name, pack)
    bool operator==(const Custom&) const = default;

    // The name, then the pack behind a presence byte: a pack its own writer
    // refuses is written absent, which a restore refuses
    // (`Override::validate_state`) rather than losing it silently.
    void codec_write(morvek_assets::codec::Writer& w) const;
    morvek_assets::Status codec_read(morvek_assets::codec::Reader& r);

    // The custom body `player_model` names ("pack:" and its name) in
    // `bodies`, checked; none for any other value.
    static morvek_assets::Result<std::optional<Custom>> selected(
        std::string_view player_model, const std::shared_ptr<const visuals::pack::Pack>& bodies);
    // Whether both are absent, or both name one body of equal packs: the
    // same pack object, else packs of equal stored forms.
    static morvek_assets::Result<bool> same_resources(const std::optional<Custom>& a, const std::optional<Custom>& b);
    // A restored custom body against its own pack: the body, its part
    // geometry and skins, the images and the model patches.
    morvek_assets::Status validate_state() const;
    // The rewind form: the name, then the pack shared by identity behind
    // its presence byte; a pack its writer refuses fails the capture.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;
};

// The player as it was before the first override of the session.
struct Original {
    morvek_assets::morvek2::registry::Actor actor;
    morvek_core::morvek2::rig::Rig rig;
    int16_t turn_rate = 0;
    bool drawn = false;

    MORVEK_FIELDS(actor, rig, turn_rate, drawn)
    bool operator==(const Original&) const = default;
};

struct Override {
    Selection selection;
    std::optional<Custom> custom;
    std::optional<std::shared_ptr<const VoiceSet>> source_voice;   // the player's voices 6 and above
    std::optional<std::shared_ptr<const VoiceSet>> moveset_voice;  // the player's voices below 6
    std::optional<Original> original;
    std::vector<std::vector<size_t>> attachments;  // per weapon part: its root, then one node per model part
    std::string voice;

    MORVEK_FIELDS(selection, custom, source_voice, moveset_voice, original, attachments, voice)
    bool operator==(const Override&) const = default;

    // Sets or clears the body override of the session's player as the
    // settings choose; `donor` supplies main-game moves when present. True
    // when the player was rebuilt or the custom body changed: the caller
    // then resets the session's interpolation.
    static morvek_assets::Result<bool> sync_optional(Session& session, morvek_core::game::Game* donor,
                                                     const visuals::appearance::library::Library& library,
                                                     const std::shared_ptr<const visuals::pack::Pack>& bodies,
                                                     const settings::Settings& settings);
    // The same; it forwards to sync_optional.
    static morvek_assets::Result<bool> sync(Session& session, morvek_core::game::Game* donor,
                                            const visuals::appearance::library::Library& library,
                                            const std::shared_ptr<const visuals::pack::Pack>& bodies,
                                            const settings::Settings& settings);

    // Whether the settings ask for exactly what is applied: the body,
    // moveset, weapon, options and voice they derive, and the custom body
    // they name ("pack:" and its name) or none. No lookups.
    bool current(const settings::Settings& settings) const;

    // The override as a diagnostic report lists it: the selection, the
    // custom body's name and the source voice's dialect.
    nlohmann::json diagnostic_snapshot() const;

    // The donor sets as the event sink borrows them.
    const VoiceSet* donor_high() const { return source_voice && *source_voice ? source_voice->get() : nullptr; }
    const VoiceSet* donor_low() const { return moveset_voice && *moveset_voice ? moveset_voice->get() : nullptr; }

    // The rewind form: the fields in order, the custom body's pack and the
    // voice sets shared by identity.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;
    // A restored override against the World and the assets it is applied
    // to: the saved rig and weapon nodes, then the custom body.
    morvek_assets::Status validate_state(const morvek_core::morvek2::world::World& world,
                                         const morvek_core::morvek2::world::assets::Assets& assets) const;
    // Whether `other` puts the same body on the player: the selection, then
    // the custom bodies' resources. Voices and what was applied are not
    // compared.
    morvek_assets::Result<bool> same_body(const Override& other) const;
};

// A main-game engine that lends its player's moves and equipment: the
// first mission at its defaults, run for one second.
morvek_assets::Result<std::shared_ptr<morvek_core::game::Game>> donor(const morvek_assets::game::GameAssets& assets);

}  // namespace morvek_pc::morvek2::native::models

// The player's body in a 3-D cutscene: which of the scene's models are drawn
// with the chosen body, the geometry that replaces them, and the weapon
// models hung on the scene's animated objects. Default: no override.
//
namespace morvek_pc::morvek2::native::models::story {

// The rig a library body must have to stand in for a story model.
inline constexpr size_t kSkinParts = 15;
// The story model part of each part of that rig.
inline constexpr std::array<size_t, kSkinParts> kRigPartMap = {0, 1, 2, 3, 4, 9, 10, 6, 7, 8, 12, 13, 14, 5, 11};

// The weapon source a cutscene takes its weapon models from: the weapon
// setting, else the chosen moveset, else the body.
std::string_view weapon_source(const settings::Settings& settings);

struct Skin {
    std::vector<morvek_assets::model::Part> parts;
    std::shared_ptr<const morvek_assets::texture::Vram> vram = std::make_shared<const morvek_assets::texture::Vram>();
    std::vector<std::string> identities;  // per part

    MORVEK_FIELDS(parts, vram, identities)
    bool operator==(const Skin& other) const;
};

struct Attachment {
    size_t part = 0;  // of the scene's model
    std::array<int16_t, 3> offset{};
    std::shared_ptr<const morvek_assets::weapon::ImportedModel> model =
        std::make_shared<const morvek_assets::weapon::ImportedModel>();

    MORVEK_FIELDS(part, offset, model)
    bool operator==(const Attachment& other) const;
};

struct Override {
    std::string body;  // the player_model setting it was built for
    size_t hero = 0;
    std::set<int16_t> models;  // story models drawn with the chosen body
    std::optional<Skin> skin;
    std::optional<Custom> custom;
    std::string weapon;  // the weapon source's name
    std::map<size_t, std::vector<Attachment>> attachments;  // by animation entry

    MORVEK_FIELDS(body, hero, models, skin, custom, weapon, attachments)
    bool operator==(const Override&) const = default;

    // The rewind form: the shared parts by content or identity.
    morvek_assets::Status capture(morvek_assets::checkpoint::Capture& capture) const;
    // A restored override against the loaded scene: "Invalid saved cutscene
    // player override".
    morvek_assets::Status validate_state(const ::morvek_pc::morvek2::native::story::Story& story) const;
    // Whether `other` describes the same body on the same models.
    morvek_assets::Result<bool> same_body(const Override& other) const;

    // Whether it was built for these settings and this hero; the custom
    // body is not compared.
    bool current(size_t hero, const settings::Settings& settings) const;

    // Rebuilds the cutscene's override when the settings, the hero or the
    // custom body differ from what it was built for; whether it did. An
    // error leaves it as it was.
    static morvek_assets::Result<bool> sync(::morvek_pc::morvek2::native::story::Story& story, size_t hero,
                                            const visuals::appearance::library::Library& library,
                                            const std::shared_ptr<const visuals::pack::Pack>& bodies,
                                            const settings::Settings& settings);
};

}  // namespace morvek_pc::morvek2::native::models::story
