// The appearance library: every character body a player can wear, borrow
// moves, a voice or a weapon from, gathered from the main disc and any
// connected second-game discs.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/executable_tables.h"
#include "assets/model/model.h"
#include "assets/morvek2/disc_input.h"
#include "assets/texture/vram.h"
#include "assets/result.h"

namespace morvek_assets::game {
class GameAssets;
}
namespace morvek_assets::audio::voice {
struct VoiceSet;
}
namespace morvek_assets::weapon {
struct Equipment;
}
namespace morvek_core::game {
struct Game;
}
namespace morvek_core::game::moveset {
struct Imported;
}
namespace morvek_pc::settings {
struct Settings;
}

namespace morvek_pc::visuals::appearance::library {

using Choices = std::vector<std::pair<std::string, std::string>>;  // (key, label)

// What a body of the second game's disc brings of its own.
struct Morvek2Data {
    std::vector<morvek_assets::model::Part> parts;
    std::shared_ptr<const morvek_assets::texture::Vram> image = std::make_shared<const morvek_assets::texture::Vram>();
    std::string model;  // its model file
    int16_t kind = 0;   // its native actor kind
};

// One selectable body. Not in this build: the fields the choice lists read;
// its parts, images and clips come with the library's loading.
struct Body {
    std::string key;  // "disc:", "resource:", "morvek2:" or "morvek2-jp:" and the body's name
    std::string label;
    std::string model_path;  // "HUMAN/….MAD", or "morvek2/actors/" and the name
    std::optional<morvek_assets::executable::Character> character;  // the row it takes its moves from
    std::shared_ptr<const morvek_core::game::moveset::Imported> imported;  // a second-game moveset
    std::shared_ptr<const morvek_assets::audio::voice::VoiceSet> voice;
    std::shared_ptr<const morvek_assets::weapon::Equipment> equipment;
    std::optional<Morvek2Data> morvek2;  // a body of the second game's disc

    // An imported moveset, or a character row on a model that is not a
    // second-game one.
    bool has_moveset() const;
    bool is_morvek2() const;
};

class Library {
public:
    std::vector<Body> bodies;
    std::map<std::string, size_t, std::less<>> index;  // keys and aliases → position in bodies

    // Not in this build: refused with its text.
    static morvek_assets::Result<Library> load(const morvek_assets::game::GameAssets& assets);
    // Adds the bodies of the second game's disc. Not built yet: adds none.
    morvek_assets::Status load_morvek2(const morvek_assets::morvek2::DiscInput& input);
    // The body a key or alias names; none when the index lacks it.
    const Body* get(std::string_view key) const;
    // The settings window's lists, each starting with (empty key, "Follow
    // moveset"), then the bodies with equipment or a voice in library order.
    Choices equipment_choices() const;
    Choices voice_choices() const;
    // Gives the player the moves, weapons and voice the settings choose;
    // whether the game changed. Not in this build: nothing changes.
    morvek_assets::Result<bool> apply_player(morvek_core::game::Game& game, const settings::Settings& settings) const;
};

}  // namespace morvek_pc::visuals::appearance::library
