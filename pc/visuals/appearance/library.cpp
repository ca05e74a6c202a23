#include "pc/visuals/appearance/library.h"

#include <array>

#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/game/moveset.h"
#include "pc/settings/settings.h"

namespace morvek_pc::visuals::appearance::library {

const Body* Library::get(std::string_view key) const {
    const auto found = index.find(key);
    if (found == index.end() || found->second >= bodies.size()) return nullptr;
    return &bodies[found->second];
}

namespace {

constexpr std::string_view kMorvek2Path = "morvek2/";
constexpr const char* kFollowMoveset = "Follow moveset";
constexpr const char* kPlayerChoicesUnavailable =
    "The library's movesets, weapons and voices for the player are not available in this build";

// The voice a body offers: its imported moveset's, else its own.
bool voiced(const Body& body) {
    if (body.imported) return body.imported->voice.has_value() && *body.imported->voice != nullptr;
    return body.voice != nullptr;
}

// The weapon suffixes of four second-game models, matched exactly.
std::string equipment_label(const Body& body) {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kSuffixes{{
        {"morvek2/actors/bren2", " \u00b7 Vesmire sword"},
        {"morvek2/actors/bren2_m", " \u00b7 Vesmire sword"},
        {"morvek2/actors/nelisa", " \u00b7 Sword"},
        {"morvek2/actors/vorhal", " \u00b7 Dual katana"},
    }};
    for (const auto& [path, suffix] : kSuffixes)
        if (body.model_path == path) return body.label + std::string(suffix);
    return body.label;
}

}  // namespace

bool Body::is_morvek2() const { return model_path.starts_with(kMorvek2Path); }

bool Body::has_moveset() const { return imported != nullptr || (character.has_value() && !is_morvek2()); }

std::optional<morvek_assets::executable::Character> Body::moveset_character() const {
    if (imported) return imported->character;
    if (character && !is_morvek2()) return character;
    return std::nullopt;
}

std::shared_ptr<const morvek_assets::audio::voice::VoiceSet> Body::moveset_voice() const {
    if (imported) return imported->voice.value_or(nullptr);
    return voice;
}

morvek_assets::Status Body::apply_moveset(morvek_core::game::Game& game, bool player_movement,
                                          bool no_idle_taunts) const {
    if (imported) return game.set_imported_player_moveset(*imported, player_movement, no_idle_taunts);
    MORVEK_TRY(game.set_player_moveset(moveset_character(), *motions, player_movement, no_idle_taunts));
    const auto& active = game.moveset.moveset_character;
    if (!game.moveset.key || !active || *active >= game.assets.characters.size() || !voice) return {};
    auto sets = std::make_shared<morvek_assets::stage::VoiceSets>(*game.assets.voice_sets);
    (*sets)[game.assets.characters[*active].kind] = voice;
    game.assets.voice_sets = std::move(sets);
    return {};
}

morvek_assets::Result<const Body*> Library::moveset(const settings::Settings& settings) const {
    // 1.
    if (!settings.model_moveset) return nullptr;
    // 2.
    const std::string& key = settings.moveset_model.empty() ? settings.player_model : settings.moveset_model;
    // 3.
    if (const Body* body = get(key); body && body->has_moveset()) return body;
    // 4.
    if (settings.moveset_model.empty()) return nullptr;
    return morvek_assets::fail("Moveset unavailable: " + key);
}

Choices Library::equipment_choices() const {
    Choices choices{{"", kFollowMoveset}};
    for (const Body& body : bodies)
        if (body.equipment) choices.emplace_back(body.key, equipment_label(body));
    return choices;
}

morvek_assets::Result<bool> Library::apply_player(morvek_core::game::Game&, const settings::Settings& settings) const {
    // A body chosen for its looks alone is drawn; its moves, weapons and
    // voice are refused where the player chose them.
    if (!settings.weapon_model.empty() || !settings.voice_model.empty() ||
        (settings.model_moveset && !settings.moveset_model.empty()))
        return morvek_assets::fail(kPlayerChoicesUnavailable);
    return false;
}

Choices Library::voice_choices() const {
    static constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kLanguages{{
        {"en", "English"},
        {"fr", "French"},
        {"it", "Italian"},
        {"ja", "Japanese"},
    }};
    Choices choices{{"", kFollowMoveset}};
    for (const Body& body : bodies) {
        if (!voiced(body)) continue;
        if (body.is_morvek2()) {
            choices.emplace_back(body.key, body.label);
            continue;
        }
        choices.emplace_back(body.key, body.label + " \u00b7 Game language");
        for (const auto& [code, name] : kLanguages)
            choices.emplace_back("voice:" + std::string(code) + ":" + body.key,
                                 body.label + " \u00b7 " + std::string(name));
    }
    return choices;
}

}  // namespace morvek_pc::visuals::appearance::library
