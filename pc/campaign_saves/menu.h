// The campaign saves window: one game's campaign slots as cards with a
// short summary each, the name being typed, and the requests a frame of the
// window makes. The window never switches campaigns itself: its owner
// carries the switch out and then calls `activate`.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "assets/result.h"
#include "pc/campaign_saves/catalog.h"

struct ImGuiContext;

namespace morvek_pc::campaign_saves::menu {

inline constexpr std::string_view kNoCatalog = "Campaign catalog unavailable";
inline constexpr std::string_view kNoProgress = "New campaign \u00b7 no progress yet";

// Why a slot's summary could not be made: a card's content shown in place
// of its lines, not a command's refusal (those are `Status`).
struct Failure {
    std::string message;
    bool operator==(const Failure&) const = default;
};

struct Card {
    std::variant<std::vector<std::string>, Failure> summary;  // its lines, or why there are none
    std::string name;
    uint64_t id = 0;

    bool operator==(const Card&) const = default;
    bool loaded() const { return std::holds_alternative<std::vector<std::string>>(summary); }
};

// What the window's buttons do to the catalog.
enum class Action : uint8_t {
    Create,     // "New campaign"
    Duplicate,  // "Duplicate selected"
    Rename,     // "Rename selected"
};

// The user's requests of one frame of the window, for its owner to carry
// out in this order.
struct Requests {
    std::optional<uint64_t> select;  // a card's title clicked
    std::optional<Action> action;
    std::optional<uint64_t> activate;  // "Use selected campaign · return to title"

    bool operator==(const Requests&) const = default;
};

struct Manager {
    std::vector<Card> cards;  // one per slot, in the catalog's order
    std::string name;         // the "Name" field
    std::string message;      // the last failure; empty when none
    std::optional<Catalog> catalog;  // none when loading it failed
    uint64_t selected = 0;
    bool visible = false;  // the window is shown (its open flag)
    Game game = Game::Main;

    bool operator==(const Manager&) const = default;

    // Opens the window on a game's catalog, its active slot selected. A
    // catalog that cannot be loaded leaves the window open without one.
    morvek_assets::Status open(Game shown);
    // Rebuilds the cards from the catalog and the slots' progress files.
    morvek_assets::Status refresh();
    // The progress file of a slot of the loaded catalog.
    morvek_assets::Result<std::filesystem::path> path(uint64_t id) const;
    // The loaded catalog (the field, or kNoCatalog).
    morvek_assets::Result<Catalog*> current_catalog();
    // Makes the slot active in the catalog, then closes the window.
    morvek_assets::Status activate(uint64_t slot);

    // Draws the window while `visible`, with the owner's notice under its own
    // message; closed by "Done", Escape or a click outside it.
    Requests show(ImGuiContext& context, std::string_view notice);

    // A card chosen: its slot becomes the selection and its name the field's.
    void select(uint64_t id);
    // Carries out a button on the catalog; a failure goes into `message`.
    void perform(Action action);
    // A frame's selection and action carried out; the switch asked for, if
    // any, for the owner.
    std::optional<uint64_t> apply(const Requests& requests);
};

}  // namespace morvek_pc::campaign_saves::menu
