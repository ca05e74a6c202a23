/*
 * Answers what depends on the game a document is for: its format name, its items and its hero
 * keys. Each method branches on is_morvek2, so a value other than kMorvek2 acts as the main game.
 * Item numbers are positions in the two name tables, so reordering a table changes what existing
 * numbers mean.
 */
#include "pc/randomizer/source.h"

#include <array>

namespace morvek_pc::randomizer {

namespace {

constexpr uint64_t kGrapplingHook = 0;
constexpr uint64_t kUnused = 3;  // the second game's empty slot
constexpr uint64_t kArmour = 19;

constexpr std::array<std::string_view, 20> kMainItems = {
    "Grappling hook", "Shuriken",      "Caltrops",   "Healing potion", "Grenade",
    "Smoke bomb",     "Mine",          "Poisoned rice", "Colored rice", "Sleeping gas",
    "Resurrection",   "Disguise",      "Protection", "Speed scroll",   "Decoy",
    "Eight-way shuriken", "Ninja dog", "Fire-eater scroll", "Ninja flute", "Ninja armour",
};

constexpr std::array<std::string_view, 21> kMorvek2Items = {
    "Grappling hook", "Healing potion", "Antidote",      "Unused",        "Shuriken",      "Caltrops",
    "Grenade",        "Mine",           "Poison dart",   "Fire arrow",    "Smoke bomb",    "Poisoned rice",
    "Coloured rice",  "Invisibility",   "Confusion powder", "Rice ball",  "Teleport",      "Fire breath",
    "Sleeping bomb",  "Ninja armour",   "Resurrection leaf",
};

constexpr std::array<std::string_view, 3> kMorvek2Heroes = {"vendaryo", "quira", "brenomar"};

}  // namespace

std::string_view Source::format() const { return is_morvek2() ? "morvek2-jp-randomizer" : "morvek-randomizer"; }

// Must keep the same two strings as format(), or a name written by one is not found by the other.
std::optional<Source> Source::of_format(std::string_view format) {
    if (format == "morvek-randomizer") return main_game();
    if (format == "morvek2-jp-randomizer") return morvek2();
    return std::nullopt;
}

std::vector<std::pair<uint64_t, std::string_view>> Source::items() const {
    std::vector<std::pair<uint64_t, std::string_view>> out;
    if (is_morvek2()) {
        // Skipping the empty slot makes list position and item number part ways: position 3 holds
        // item 4.
        for (uint64_t i = 0; i < kMorvek2Items.size(); ++i)
            if (i != kUnused) out.emplace_back(i, kMorvek2Items[i]);
    } else {
        for (uint64_t i = 0; i < kMainItems.size(); ++i) out.emplace_back(i, kMainItems[i]);
    }
    return out;
}

// Item 20 exists only in the second game, while item 3 exists only in the main one.
bool Source::has_item(uint64_t item) const {
    return is_morvek2() ? item < kMorvek2Items.size() && item != kUnused : item < kMainItems.size();
}

// One pair of constants serves both games because both tables hold the hook at 0 and the armour at
// 19.
bool Source::consumable(uint64_t item) const { return has_item(item) && item != kGrapplingHook && item != kArmour; }

std::string Source::hero_model(uint16_t hero) const {
    if (!is_morvek2()) return "disc:" + std::to_string(hero);
    // Validation keeps the number below three.
    return "morvek2-jp:" + std::string(hero < kMorvek2Heroes.size() ? kMorvek2Heroes[hero] : "");
}

}  // namespace morvek_pc::randomizer
