/*
 * Builds the lists a randomizer run chooses from. Catalog::create turns each library body into an
 * entry open to both roles, grouped through group_of_kind, and orders entries by key and stages by
 * mission. Catalog::name then looks up labels in the result.
 */
#include "pc/randomizer/catalog.h"

#include <algorithm>

#include "assets/game/stage.h"
#include "pc/visuals/appearance/library.h"

namespace morvek_pc::randomizer {

Group group_of_kind(int16_t kind) {
    if (kind == 0 || kind == 1) return Group::Players;
    // Bits 4 to 7 decide: 0x85 gives 8, a boss, and 0x25 gives 2, a guard. Kinds 0 and 1 would
    // give 0, civilians, so they are tested first.
    switch ((uint16_t(kind) & 0xF0) >> 4) {
        case 0: return Group::Civilians;
        case 8: return Group::Bosses;
        case 9: return Group::Civilians;
        case 10: return Group::Animals;
        default: return Group::Guards;
    }
}

Catalog Catalog::create(const visuals::appearance::library::Library& library,
                        const std::vector<morvek_assets::game::Stage>& stages) {
    Catalog out;
    for (const visuals::appearance::library::Body& body : library.bodies)
        out.entries.push_back({.key = body.key,
                               .name = body.label,
                               .player = true,
                               .enemy = true,
                               .group = body.character ? group_of_kind(body.character->kind) : Group::Animals});
    // The sort is stable, so entries sharing a key keep library order and name returns the first
    // of them.
    std::stable_sort(out.entries.begin(), out.entries.end(),
                     [](const Entry& a, const Entry& b) { return a.key < b.key; });
    for (const morvek_assets::game::Stage& stage : stages)
        out.stages.emplace_back(uint64_t(int64_t(stage.mission)), stage.title);
    std::stable_sort(out.stages.begin(), out.stages.end(),
                     [](const Stage& a, const Stage& b) { return a.first < b.first; });
    out.source = Source::main_game();
    return out;
}

std::string_view Catalog::name(std::string_view key) const {
    for (const Entry& e : entries)
        if (e.key == key) return e.name;
    return "Unknown model";
}

}  // namespace morvek_pc::randomizer
