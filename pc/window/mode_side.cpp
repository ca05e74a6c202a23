/*
 * Passes the steps that a mode asks of the main window on to the one Application behind all of its
 * sessions. Each method is a single forwarding call on the shared app_ reference, so the sessions
 * keep no window state that could drift apart. The template bodies are visible only here, which is
 * why the explicit instantiations at the end are needed: a session over another interface fails to
 * link until it has its own line there.
 */
#include "pc/window/mode_side.h"

#include "pc/host/benchmark/mode.h"
#include "pc/level_editor/mode.h"
#include "pc/morvek2/menu/mode.h"
#include "pc/randomizer_mode/mode.h"
#include "pc/rewind/mode.h"
#include "pc/showcase/mode.h"
#include "pc/trial/mode.h"
#include "pc/window/application.h"

namespace morvek_pc::window {

template <class Interface>
void ModeSide<Interface>::notice(std::string text) { app_.notice(std::move(text)); }
template <class Interface>
void ModeSide<Interface>::halt(std::string text) { app_.halt(std::move(text)); }
template <class Interface>
void ModeSide<Interface>::sync_pause() { app_.sync_pause(); }
template <class Interface>
void ModeSide<Interface>::update_view() { app_.update_view(); }
template <class Interface>
void ModeSide<Interface>::release_pointer() { app_.release_pointer(); }
template <class Interface>
void ModeSide<Interface>::reset_frame_clock() { app_.reset_frame_clock(); }
template <class Interface>
void ModeSide<Interface>::end_recording() { app_.end_recording(); }
template <class Interface>
host::mode::Kind ModeSide<Interface>::active() const { return app_.active(); }

// Hands out the play controller as its play::Access interface, so a mode sees no more of it than
// that.
template <class Interface>
play::Access& ModeSide<Interface>::main_game() const { return app_.play; }

template class ModeSide<morvek_pc::rewind::Session>;
template class ModeSide<morvek_pc::trial::Session>;
template class ModeSide<host::benchmark::Session>;
template class ModeSide<level_editor::mode::Session>;
template class ModeSide<morvek_pc::showcase::Session>;
template class ModeSide<morvek_pc::randomizer::mode::Session>;
template class ModeSide<morvek_pc::morvek2::menu::mode::Session>;

}  // namespace morvek_pc::window
