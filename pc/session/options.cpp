/*
 * Turns name and value pairs into Options, and Options into a new game. Parsing starts from the
 * defaults and lets `apply` overwrite one field per pair. Loading finds the stage of the chosen
 * mission, loads its assets with the hero, layout, language and outfit, and creates the game from
 * them; difficulty and inventory are set on the finished game. Loading leaves the options
 * unchanged but writes to the caller's equipment.
 */
#include "pc/session/options.h"

#include <algorithm>
#include <utility>

#include "assets/executable.h"
#include "assets/game/game_assets.h"
#include "assets/parse.h"
#include "assets/stage/mission_assets.h"
#include "assets/utf8.h"
#include "core/game/game.h"

namespace morvek_pc::session {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

// Both bounds are inclusive. The error text is empty because the callers replace it with a message
// naming their own option.
Result<uint64_t> number_in(std::string_view value, uint64_t low, uint64_t high) {
    const auto n = morvek_assets::parse_int<uint64_t>(value);
    if (!n.ok() || *n < low || *n > high) return fail("");
    return *n;
}

Status apply(Options& options, const std::string& name, const std::string& value) {
    using morvek_assets::script::Language;
    using morvek_core::ai::Difficulty;
    if (name == "--mission") {
        // Training is stored as 0, but a typed "0" is refused, since numbers must be 1 to 10.
        if (value == "training") {
            options.mission = 0;
            return {};
        }
        const auto n = number_in(value, 1, 10);
        if (!n.ok()) return fail("Mission must be 1–10 or training");
        options.mission = *n;
    } else if (name == "--layout") {
        // The word is the one way to layout 0 here; a typed "0" falls outside 1 to 3.
        if (value == "random") {
            options.layout = 0;
            return {};
        }
        const auto n = number_in(value, 1, 3);
        if (!n.ok()) return fail("Layout must be 1–3 or random");
        options.layout = *n;
    } else if (name == "--character") {
        if (value == "vendaryo")
            options.character = 0;
        else if (value == "quira")
            options.character = 1;
        else
            return fail("Character must be vendaryo or quira");
    } else if (name == "--difficulty") {
        if (value == "easy")
            options.difficulty = Difficulty::Easy;
        else if (value == "normal")
            options.difficulty = Difficulty::Normal;
        else if (value == "hard")
            options.difficulty = Difficulty::Hard;
        else
            return fail("Difficulty must be easy, normal or hard");
    } else if (name == "--language") {
        if (value == "english")
            options.language = Language::English;
        else if (value == "french")
            options.language = Language::French;
        else if (value == "italian")
            options.language = Language::Italian;
        else if (value == "japanese")
            options.language = Language::Japanese;
        else
            return fail("Language must be english, french, italian or japanese");
    } else {
        // Only values are checked for UTF-8 before this call, so the name is converted before it
        // goes into the message.
        return fail("Unknown launch option " + morvek_assets::utf8::lossy(name));
    }
    return {};
}

}  // namespace

Result<Options> Options::parse(std::span<const std::string> arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); i += 2) {
        // Five arguments fail here at i = 4, after two pairs were applied. Those changes are lost
        // with the local `options`, so the caller gets no partial result.
        if (i + 1 >= arguments.size()) return fail("Launch options require a value");
        const std::string& value = arguments[i + 1];
        if (!morvek_assets::utf8::valid(value)) return fail("Invalid launch option");
        MORVEK_TRY(apply(options, arguments[i], value));
    }
    return options;
}

Result<morvek_core::game::Game> Options::load_equipped(const morvek_assets::game::GameAssets& assets, uint32_t seed,
                                                       Equipment& equipment) const {
    using morvek_assets::stage::MissionAssets;
    const auto stages = MORVEK_TRY(assets.stages());
    // The loader takes the stage's own index, which is looked up by mission number instead of
    // being assumed equal to it.
    const auto stage = std::find_if(stages.begin(), stages.end(),
                                    [&](const auto& s) { return uint32_t(s.mission) == uint32_t(mission); });
    if (stage == stages.end()) return fail("Unknown campaign mission");
    const auto executable = MORVEK_TRY(morvek_assets::executable::Executable::create(assets.main_executable()));
    // Read before the byte is cleared below. As a signed byte, 0xFF becomes -1.
    const auto outfit = static_cast<int8_t>(equipment[kOutfitByte]);
    // With no language chosen, the assets are loaded in English.
    auto mission_assets = MORVEK_TRY(MissionAssets::load_equipped(
        assets, executable, stage->index, uint16_t(character), uint32_t(layout),
        language.value_or(morvek_assets::script::Language::English), outfit));
    auto game =
        MORVEK_TRY(morvek_core::game::Game::create(std::move(mission_assets), executable, uint16_t(character), seed));
    game.intelligence.difficulty = difficulty;
    // The loader has dressed the hero already.
    equipment[kOutfitByte] = 0;
    // Copied after the outfit byte is cleared, so the hero's inventory starts with 0 at position
    // 19 whichever outfit was loaded.
    std::copy(equipment.begin(), equipment.end(), game.player_actor().inventory.begin());
    return game;
}

Result<morvek_core::game::Game> Options::load(const morvek_assets::game::GameAssets& assets) const {
    // A local copy, because load_equipped writes to the equipment it is given. The bytes that the
    // default does not list are zero, so the outfit is the normal one.
    Equipment equipment = kDefaultEquipment;
    return load_equipped(assets, kDefaultSeed, equipment);
}

}  // namespace morvek_pc::session
