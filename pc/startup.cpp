/*
 * Sends start-up error text to the shared dialogs object as an error box, and answers each
 * sub-command with a not-available status.
 */
#include "pc/startup.h"

#include "pc/startup/dialogs.h"

namespace morvek_pc::startup {

void show_error(const std::string& message) { dialogs().message_box(kErrorTitle, message, BoxLevel::Error); }

Status play(const Args&) { return not_available("play"); }
Status verify(const Args&) { return not_available("verify"); }
Status inspect(const Args&) { return not_available("inspect"); }

}  // namespace morvek_pc::startup
