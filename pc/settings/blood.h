// The cosmetic blood group of the settings (key "blood" of the graphics
// group): a look for each kind of blood, and the amounts, durations and
// limits of the blood layer. Nothing here touches the game's rules.
//
// `Blood` is the form in memory and the only one written. It is read
// through `SavedBlood`, which also accepts the two switches of the older
// layout, `enabled` and `spray`, and leaves out whatever the document did
// not give: a missing key takes a default, several of which follow the two
// switches, so an old file keeps its looks and a written file reads back
// unchanged.
#pragma once

#include <cstdint>
#include <optional>

#include "assets/fields.h"

namespace morvek_pc::settings::blood {

enum class Style : uint8_t { Off, Original, OriginalHd, Modern };
MORVEK_ENUM_NAMES(Style, "off", "original", "original_hd", "modern")

// The style `step` places after `style`, wrapping both ways through off,
// original, original_hd, modern.
Style cycle(Style style, int step);

// The read form: every key of Blood optional (null counts as missing), plus
// the older layout's switches.
struct SavedBlood {
    bool enabled = false;
    bool spray = false;
    std::optional<Style> hit;
    std::optional<Style> drips;
    std::optional<Style> death;
    std::optional<Style> ground;
    std::optional<Style> gush_style;
    std::optional<Style> severed_style;
    std::optional<bool> player_death;
    std::optional<bool> retain_original;
    std::optional<bool> conform_retained;
    std::optional<bool> model_stains;
    bool weapons = false;
    bool weapon_metal_only = false;
    std::optional<uint16_t> weapon_coverage;
    std::optional<uint16_t> weapon_flow;
    bool runoff = false;
    std::optional<uint16_t> amount;
    std::optional<uint16_t> death_size;
    std::optional<uint16_t> seconds;
    std::optional<uint16_t> spurts;
    std::optional<uint16_t> death_gush;
    std::optional<uint16_t> gush_seconds;
    std::optional<uint16_t> severed;
    std::optional<uint16_t> severed_seconds;
    std::optional<uint16_t> marks;

    MORVEK_FIELDS(enabled, spray, hit, drips, death, ground, gush_style, severed_style, player_death,
                  retain_original, conform_retained, model_stains, weapons, weapon_metal_only, weapon_coverage,
                  weapon_flow, runoff, amount, death_size, seconds, spurts, death_gush, gush_seconds, severed,
                  severed_seconds, marks)
    static constexpr bool json_defaults = true;
};

struct Blood {
    Style hit = Style::Original;
    Style drips = Style::Off;
    Style death = Style::Original;
    Style ground = Style::Original;
    Style gush_style = Style::Modern;
    Style severed_style = Style::Modern;
    bool player_death = false;
    bool retain_original = false;
    bool conform_retained = true;
    bool model_stains = false;
    bool weapons = false;
    bool weapon_metal_only = false;
    uint16_t weapon_coverage = 100;  // percent
    uint16_t weapon_flow = 0;        // percent
    bool runoff = false;
    uint16_t amount = 100;      // percent
    uint16_t death_size = 100;  // percent
    uint16_t seconds = 3;
    uint16_t spurts = 0;      // percent
    uint16_t death_gush = 0;  // percent
    uint16_t gush_seconds = 6;
    uint16_t severed = 0;  // percent
    uint16_t severed_seconds = 3;
    uint16_t marks = 8192;  // stains retained

    MORVEK_FIELDS(hit, drips, death, ground, gush_style, severed_style, player_death, retain_original,
                  conform_retained, model_stains, weapons, weapon_metal_only, weapon_coverage, weapon_flow, runoff,
                  amount, death_size, seconds, spurts, death_gush, gush_seconds, severed, severed_seconds, marks)
    bool operator==(const Blood&) const = default;

    // Read as SavedBlood, then converted: what was given is kept, what was
    // not takes its default.
    using json_stored = SavedBlood;
    static Blood from_stored(const SavedBlood& saved);

    // Brings the numbers into their ranges; styles and flags stay.
    void validate();
};

}  // namespace morvek_pc::settings::blood
