/*
 * Looks up the moves, voice and weapon that the settings choose and puts them on the player.
 * Selections are keys found through get; moveset, weapon and voice_in turn them into bodies or
 * voice sets, and apply_player calls all three before it changes the game. It then sets the moves,
 * the moveset's voice, the equipment and the chosen voice in that order, since the moveset's voice
 * is stored under the key found in game.moveset once the moves are set. The choice lists build
 * their keys in the form these lookups read.
 */
#include "pc/visuals/appearance/library.h"

#include <array>

#include "assets/stage/mission_assets.h"
#include "core/game/game.h"
#include "core/game/moveset.h"
#include "assets/script/language.h"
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

// The language table: codes and names by the game's language number.
constexpr std::array<std::pair<std::string_view, std::string_view>, 4> kLanguageRows{{
    {"en", "English"},
    {"fr", "French"},
    {"it", "Italian"},
    {"ja", "Japanese"},
}};
// A position in kLanguageRows, so it has to follow any reordering of the rows.
constexpr size_t kJapanese = 3;
constexpr std::string_view kVoicePrefix = "voice:";
// The voice-set slot of the player's chosen voice.
constexpr int16_t kPlayerVoiceSlot = -2;

// Puts a voice set into a slot of the game's map, or removes the slot for
// none; the map is copied first, as rewind frames share it.
void set_voice_slot(morvek_core::game::Game& game, int16_t slot,
                    const std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>& voice) {
    // Holders of the old map keep it unchanged, and iterators into it do not refer to the new one.
    auto sets = std::make_shared<morvek_assets::stage::VoiceSets>(*game.assets.voice_sets);
    if (voice)
        (*sets)[slot] = voice;
    else
        sets->erase(slot);
    game.assets.voice_sets = std::move(sets);
}

// The voice a body offers: its imported moveset's, else its own.
bool voiced(const Body& body) {
    // An imported moveset without a voice makes the body unvoiced, even if the body has a voice of
    // its own.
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
    // Whole paths are compared, so "bren2_m" needs its own row beside "bren2".
    for (const auto& [path, suffix] : kSuffixes)
        if (body.model_path == path) return body.label + std::string(suffix);
    return body.label;
}

}  // namespace

bool Body::is_morvek2() const { return model_path.starts_with(kMorvek2Path); }

// A character row alone does not give a second-game body moves; it needs an imported moveset.
bool Body::has_moveset() const { return imported != nullptr || (character.has_value() && !is_morvek2()); }

std::optional<morvek_assets::executable::Character> Body::moveset_character() const {
    if (imported) return imported->character;
    if (character && !is_morvek2()) return character;
    return std::nullopt;
}

std::shared_ptr<const morvek_assets::audio::voice::VoiceSet> Body::moveset_voice() const {
    // No voice recorded and a recorded null both come out as null.
    if (imported) return imported->voice.value_or(nullptr);
    return voice;
}

morvek_assets::Status Body::apply_moveset(morvek_core::game::Game& game, bool player_movement,
                                          bool no_idle_taunts) const {
    // The imported moveset goes to the game whole, so the voice slot below is left alone for it.
    if (imported) return game.set_imported_player_moveset(*imported, player_movement, no_idle_taunts);
    MORVEK_TRY(game.set_player_moveset(moveset_character(), *motions, player_movement, no_idle_taunts));
    // The game looks the moveset's voice up under the source's number.
    if (game.moveset.key && voice) set_voice_slot(game, *game.moveset.key, voice);
    return {};
}

morvek_assets::Result<const Body*> Library::moveset(const settings::Settings& settings) const {
    if (!settings.model_moveset) return nullptr;
    // Without a moveset of its own the setting follows the worn body. If that body is unknown or
    // has no moves the result is null, while the same lack in a moveset chosen by name is an
    // error.
    const std::string& key = settings.moveset_model.empty() ? settings.player_model : settings.moveset_model;
    if (const Body* body = get(key); body && body->has_moveset()) return body;
    if (settings.moveset_model.empty()) return nullptr;
    return morvek_assets::fail("Moveset unavailable: " + key);
}

Choices Library::equipment_choices() const {
    Choices choices{{"", kFollowMoveset}};
    for (const Body& body : bodies)
        if (body.equipment) choices.emplace_back(body.key, equipment_label(body));
    return choices;
}

morvek_assets::Result<std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>> Library::voice_in(
    std::string_view selection, size_t language) const {
    using Voice = std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>;
    if (selection.empty()) return Voice{};
    // A language number past the table gives an empty code, which a prefixed selection still
    // replaces with its own.
    std::string_view code = language < kLanguageRows.size() ? kLanguageRows[language].first : std::string_view{};
    std::string_view key = selection;
    const bool prefixed = selection.starts_with(kVoicePrefix);
    if (prefixed) {
        const std::string_view rest = selection.substr(kVoicePrefix.size());
        // Body keys contain colons themselves, so the split is at the first one:
        // "voice:fr:disc:18" leaves "fr:disc:18", which gives the code "fr" and the key "disc:18".
        const size_t colon = rest.find(':');
        if (colon == std::string_view::npos) return morvek_assets::fail("Invalid voice selection");
        code = rest.substr(0, colon);
        key = rest.substr(colon + 1);
    }
    const auto unavailable = [selection] { return morvek_assets::fail("Voice unavailable: " + std::string(selection)); };
    const Body* body = get(key);
    if (!body) return unavailable();
    // A second-game body chosen by its plain key gives its one voice whatever the language. With a
    // language prefix it goes through the table like the others.
    if (body->is_morvek2() && !prefixed) {
        const Voice own = body->imported ? body->imported->voice.value_or(nullptr) : body->voice;
        if (!own) return unavailable();
        return own;
    }
    // Looked up by the body's own key, not the selection's, so that an alias finds the same
    // voices.
    const auto found = voices.find(std::pair{body->key, std::string(code)});
    if (found == voices.end() || !found->second) return unavailable();
    return found->second;
}

morvek_assets::Result<std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>> Library::voice(
    std::string_view selection) const {
    return voice_in(selection, kJapanese);
}

morvek_assets::Result<const Body*> Library::weapon(std::string_view selection) const {
    if (selection.empty()) return nullptr;
    const Body* body = get(selection);
    if (!body || !body->equipment)
        return morvek_assets::fail("Weapon equipment unavailable: " + std::string(selection));
    return body;
}

morvek_assets::Result<bool> Library::apply_player(morvek_core::game::Game& game, const settings::Settings& settings) const {
    using Voice = std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>;
    const bool player_movement = settings.model_moveset_options.player_movement;
    const bool no_idle_taunts = settings.model_moveset_options.no_idle_taunts;
    const size_t language = morvek_assets::script::language_index(game.assets.scripts->language);
    // All three selections are resolved before anything changes, so one that is unavailable leaves
    // the game as it was.
    const Body* moves = MORVEK_TRY(moveset(settings));
    const Body* weapons = MORVEK_TRY(weapon(settings.weapon_model));
    const Voice chosen = MORVEK_TRY(voice_in(settings.voice_model, language));
    bool changed = false;
    // A reference, so the checks below see the key as it stands after the moves are set.
    auto& state = game.moveset;
    if (!moves) {
        if (state.key) {
            MORVEK_TRY(game.set_player_moveset(std::nullopt, {}, player_movement, no_idle_taunts));
            changed = true;
        }
    } else {
        std::optional<int16_t> target;
        if (moves->imported)
            target = moves->imported->character.kind;
        else if (!moves->is_morvek2() && moves->character)
            target = moves->character->kind;
        // Setting the moves again is skipped when the source number and both options match: key 18
        // with target 18 is left alone, but switching player_movement applies it anew.
        const bool same = target ? state.key == target && state.player_movement == player_movement &&
                                       state.no_idle_taunts == no_idle_taunts
                                 : !state.key.has_value();
        if (!same) {
            MORVEK_TRY(moves->apply_moveset(game, player_movement, no_idle_taunts));
            changed = true;
        }
    }
    // The shared set compares by identity.
    if (moves && !moves->is_morvek2() && moves->voice && state.key) {
        const Voice own = MORVEK_TRY(voice_in(moves->key, language));
        const auto slot = game.assets.voice_sets->find(*state.key);
        if (own && (slot == game.assets.voice_sets->end() || slot->second != own)) {
            set_voice_slot(game, *state.key, own);
            changed = true;
        }
    }
    std::optional<morvek_assets::weapon::Equipment> equipment;
    Voice equipment_voice;
    // A chosen weapon goes before the weapons of an imported moveset and brings its body's voice
    // along. With neither, the equipment passed on is empty.
    if (weapons) {
        equipment = *weapons->equipment;
        equipment_voice = weapons->moveset_voice();
    } else if (moves && moves->imported) {
        equipment = moves->imported->weapons;
    }
    const morvek_assets::Bytes identity(settings.weapon_model.begin(), settings.weapon_model.end());
    if (MORVEK_TRY(game.set_player_equipment(identity, equipment, equipment_voice))) changed = true;
    // The stored voice selection is the moveset state's spare bytes.
    const morvek_assets::Bytes voice_text(settings.voice_model.begin(), settings.voice_model.end());
    const auto slot = game.assets.voice_sets->find(kPlayerVoiceSlot);
    // Held as a shared pointer of its own, so it does not depend on the map that set_voice_slot
    // replaces.
    const Voice held = slot == game.assets.voice_sets->end() ? nullptr : slot->second;
    // Both are compared because either can change alone: in a Japanese game "disc:18" and
    // "voice:ja:disc:18" name the same set, and after a language change "disc:18" names another.
    if (state.extra != voice_text || held != chosen) {
        state.extra = voice_text;
        // With no voice chosen this removes the slot.
        set_voice_slot(game, kPlayerVoiceSlot, chosen);
        changed = true;
    }
    return changed;
}

Choices Library::voice_choices() const {
    Choices choices{{"", kFollowMoveset}};
    for (const Body& body : bodies) {
        if (!voiced(body)) continue;
        if (body.is_morvek2()) {
            choices.emplace_back(body.key, body.label);
            continue;
        }
        // The plain key leaves the language to voice_in's argument, and the four prefixed keys fix
        // it, so a voiced main-game body adds five entries. They are listed without checking that
        // the body has a set in that language; voice_in reports a missing one.
        choices.emplace_back(body.key, body.label + " \u00b7 Game language");
        for (const auto& [code, name] : kLanguageRows)
            choices.emplace_back("voice:" + std::string(code) + ":" + body.key,
                                 body.label + " \u00b7 " + std::string(name));
    }
    return choices;
}

}  // namespace morvek_pc::visuals::appearance::library
