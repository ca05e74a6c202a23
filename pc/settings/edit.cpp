/*
 * Applies one queued preference change to the settings document by visiting its variant.
 */
#include "pc/settings/edit.h"

#include <utility>

#include "pc/settings/settings.h"

namespace morvek_pc::settings::edit {

namespace {

// Merges the lambdas into one overload set without a catch-all, so a new kind of change fails to
// compile until it has a handler.
template <class... Visitors>
struct Overloaded : Visitors... {
    using Visitors::operator()...;
};
template <class... Visitors>
Overloaded(Visitors...) -> Overloaded<Visitors...>;

}  // namespace

// Callable on an rvalue only, because the names are moved out and the change is spent afterwards.
void Preference::apply(Settings& document) && {
    std::visit(Overloaded{
                   [&](CheckForUpdates& c) { document.check_for_updates = c.on; },
                   [&](Touch& c) { document.touch = c.controls; },
                   [&](PlayerModel& c) { document.player_model = std::move(c.name); },
                   [&](MovesetModel& c) {
                       document.moveset_model = std::move(c.name);
                       document.model_moveset = true;
                   },
                   [&](WeaponModel& c) { document.weapon_model = std::move(c.name); },
                   [&](VoiceModel& c) { document.voice_model = std::move(c.name); },
               },
               change);
}

}  // namespace morvek_pc::settings::edit
