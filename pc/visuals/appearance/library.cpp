#include "pc/visuals/appearance/library.h"

#include <array>

#include "core/game/moveset.h"
#include "pc/settings/settings.h"

namespace morvek_pc::visuals::appearance::library {

morvek_assets::Status Library::load_morvek2(const morvek_assets::morvek2::DiscInput&) { return {}; }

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
