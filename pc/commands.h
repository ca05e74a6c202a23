// The play, tool, capture, replay and retail sub-commands.
#pragma once

#include "pc/program/args.h"

namespace morvek_pc {
namespace startup {
class Dialogs;
}  // namespace startup
}  // namespace morvek_pc

namespace morvek_pc::commands {

// Also a bare disc argument, or no argument at all.
Status play(const Args& args, startup::Dialogs& dialogs);
Status demo(const Args& args);
Status benchmark(const Args& args);
Status replay(const Args& args);
Status audit(const Args& args);
Status inspect_report(const Args& args);
Status import_m2_moves(const Args& args);
Status render(const Args& args);
Status export_assets(const Args& args);
Status export_interface(const Args& args);
Status preview_materials(const Args& args);
Status preview_models(const Args& args);
Status preview_sprites(const Args& args);
Status prepare_web(const Args& args);
Status check_retail(const Args& args);
Status prepare_retail(const Args& args);
Status record_retail(const Args& args);

}  // namespace morvek_pc::commands
