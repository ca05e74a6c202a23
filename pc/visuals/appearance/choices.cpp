/*
 * Builds the list of bodies to choose from as key and label pairs, in the order they are to
 * appear. The first entry has the empty key; the rest come from the library, or from the mission's
 * own models when there is none, and then from the model folder.
 */
#include "pc/visuals/appearance/choices.h"

#include <algorithm>

#include "assets/format.h"
#include "core/game/game.h"
#include "pc/visuals/appearance/library.h"
#include "pc/visuals/pack/pack.h"

namespace morvek_pc::visuals::appearance {

std::vector<std::pair<std::string, std::string>> choices(const morvek_core::game::Game& game,
                                                         const pack::Pack& model_folder,
                                                         const library::Library* library) {
    std::vector<std::pair<std::string, std::string>> out;
    out.emplace_back(std::string(), "Original (follow equipment/disguise)");
    if (library) {
        for (const auto& body : library->bodies) out.emplace_back(body.key, body.label);
    } else {
        const auto& rows = game.assets.characters;
        for (const auto& [number, parts] : game.assets.character_models()) {
            const auto row = std::ranges::find(rows, number, &morvek_assets::executable::Character::kind);
            if (row == rows.end()) continue;
            // The key has the number in decimal and the label has it as four hex digits: 18 gives
            // "disc:18" and "(0012)". The cast to 16 bits makes -1 read ffff.
            out.emplace_back(morvek_assets::format("disc:{}", number),
                             morvek_assets::format("{} ({:04x})", row->name, uint16_t(number)));
        }
    }
    for (const auto& [identity, body] : model_folder.player_models)
        out.emplace_back("pack:" + identity, body.name + " \u2014 folder");
    return out;
}

}  // namespace morvek_pc::visuals::appearance
