// The appearance library: every character body a player can wear, borrow
// moves, a voice or a weapon from, gathered from the main disc and any
// connected second-game discs.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "assets/executable_tables.h"
#include "assets/model/model.h"
#include "assets/morvek2/disc_input.h"
#include "assets/motion/clip.h"
#include "assets/result.h"
#include "assets/stage/imports.h"
#include "assets/texture/vram.h"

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
namespace morvek_pc::visuals::catalog {
struct ModelSource;
}

namespace morvek_pc::visuals::appearance::library {

using Choices = std::vector<std::pair<std::string, std::string>>;  // (key, label)

using Clips = std::vector<morvek_assets::motion::Clip>;

// What a body of the second game's disc brings of its own: its rigged model
// and the actor it plays.
struct Native {
    std::vector<morvek_assets::model::Part> parts;
    std::shared_ptr<const morvek_assets::texture::Vram> vram = std::make_shared<const morvek_assets::texture::Vram>();
    int16_t actor = 0;
};

// One selectable body. Images, clips, voices and equipment are shared with
// the other bodies that use them.
struct Body {
    std::string key;  // "disc:", "resource:", "morvek2:" or "morvek2-jp:" and the body's name
    std::string label;
    std::string model_path;  // "HUMAN/….MAD", or "morvek2/actors/" and the name
    std::vector<morvek_assets::model::Part> parts;
    std::shared_ptr<const morvek_assets::texture::Vram> vram = std::make_shared<const morvek_assets::texture::Vram>();
    std::optional<morvek_assets::executable::Character> character;  // the row it takes its moves from
    std::shared_ptr<const morvek_core::game::moveset::Imported> imported;  // a second-game moveset
    std::shared_ptr<const Clips> motions = std::make_shared<const Clips>();  // ascending clip number
    std::shared_ptr<const morvek_assets::audio::voice::VoiceSet> voice;     // the Japanese one
    std::shared_ptr<const morvek_assets::weapon::Equipment> equipment;
    std::optional<Native> native;  // a body of the second game's disc
    int16_t think = 0;             // carried into the actors imported from it
    std::optional<size_t> idle;    // position in motions
    std::optional<morvek_assets::stage::imports::Voice> voice_source;

    // An imported moveset, or a character row on a model that is not a
    // second-game one.
    bool has_moveset() const;
    bool is_morvek2() const;
    // The row the moves come from: the imported moveset's, else the body's
    // own under the rule of has_moveset.
    std::optional<morvek_assets::executable::Character> moveset_character() const;
    // The imported moveset's voice (possibly none), else the body's own.
    std::shared_ptr<const morvek_assets::audio::voice::VoiceSet> moveset_voice() const;
    // Puts the body's moves on the player; the game's messages unchanged.
    morvek_assets::Status apply_moveset(morvek_core::game::Game& game, bool player_movement,
                                        bool no_idle_taunts) const;
    // The parts as texture-catalog sources under their model identities,
    // borrowing the parts' geometry.
    std::vector<catalog::ModelSource> sources() const;
};

// A main-game model stem's display label.
std::string label(std::string_view stem);
// The visible texels of the distinct texture regions the parts' faces use.
uint64_t coverage(std::span<const morvek_assets::model::Part> parts, const morvek_assets::texture::Vram& vram);
// The position of the first clip an idle (action 0) registration names, the
// lists read in order.
std::optional<size_t> idle(std::span<const morvek_assets::executable::MotionRegistration> own,
                           std::span<const morvek_assets::executable::MotionRegistration> more,
                           std::span<const morvek_assets::motion::Clip> clips);

class Library {
public:
    std::vector<Body> bodies;
    std::map<std::string, size_t, std::less<>> index;  // keys and aliases → position in bodies
    // Main-game voice sets by (body key, language code).
    std::map<std::pair<std::string, std::string>, std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>> voices;

    // Every body of the main disc, then those of each connected second-game
    // disc; a second-game disc's failure is only printed.
    static morvek_assets::Result<Library> load(const morvek_assets::game::GameAssets& assets);
    // Records the weapon equipment of the humanoid bodies (a row and fifteen
    // parts) as a briefly run mission sets it up for their moves; bodies
    // whose rows share the weapon values share one equipment.
    static morvek_assets::Status load_equipment(std::vector<Body>& bodies,
                                                const morvek_assets::game::GameAssets& assets);
    // Adds the bodies of the second game's disc not yet held; the bodies
    // added before a failure stay.
    morvek_assets::Status load_morvek2(const morvek_assets::morvek2::DiscInput& input);
    // The body a key or alias names; none when the index lacks it.
    const Body* get(std::string_view key) const;
    // The body whose moves the settings choose, none when they choose none;
    // a message only for a moveset chosen by name that no body brings.
    morvek_assets::Result<const Body*> moveset(const settings::Settings& settings) const;
    // The voice a selection names (a body key, or "voice:" + language code
    // + ":" + key) in the language numbered 0 to 3; none for the empty one.
    morvek_assets::Result<std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>> voice_in(
        std::string_view selection, size_t language) const;
    // voice_in in Japanese, the second game's own language.
    morvek_assets::Result<std::shared_ptr<const morvek_assets::audio::voice::VoiceSet>> voice(
        std::string_view selection) const;
    // The body with equipment a selection names; none for the empty one.
    morvek_assets::Result<const Body*> weapon(std::string_view selection) const;
    // The settings window's lists, each starting with (empty key, "Follow
    // moveset"), then the bodies with equipment or a voice in library order.
    Choices equipment_choices() const;
    Choices voice_choices() const;
    // Gives the player the moves, weapons and voice the settings choose;
    // whether the game changed. A failure keeps what the steps before it
    // changed.
    morvek_assets::Result<bool> apply_player(morvek_core::game::Game& game, const settings::Settings& settings) const;
};

}  // namespace morvek_pc::visuals::appearance::library
