#include "pc/morvek2/command.h"

namespace morvek_pc::morvek2 {

Status command(const Args& args) { return not_available(args.empty() ? "command" : args[0]); }
Status native_command(const Args& args) { return not_available(args.empty() ? "command" : args[0]); }

}  // namespace morvek_pc::morvek2
