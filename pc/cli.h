// The command line: which sub-command runs, graphical versus terminal runs,
// help and version texts.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "pc/program/args.h"
#include "pc/program/version.h"

namespace morvek_pc {

namespace startup {
class Dialogs;
}  // namespace startup

namespace cli {


using Handler = Status (*)(const Args&);
using PlayHandler = Status (*)(const Args&, startup::Dialogs&);

struct Command {
    std::string_view name;
    Handler run;
    size_t min_args;  // counting the sub-command's own name
    size_t max_args;
};

// The sub-commands and their handlers, in help order, play aside.
std::span<const Command> commands();

struct Handlers {
    std::span<const Command> table;
    PlayHandler play;  // also a bare disc argument, or no argument at all
    Handler native;    // play-m2-jp, render-m2-jp
    Handler morvek2;   // play-m2, render-m2, inspect-m2
    // The disc picker of play and the error box of graphical runs.
    startup::Dialogs* dialogs;
};
// With the native dialogs.
Handlers default_handlers();

// True when the argument names an existing folder, or its last component has
// a disc or archive extension (whether or not the file exists); never a
// sub-command's own word.
bool disc_argument(const std::string& argument);

// No arguments, a disc path first, or `play` alone.
bool graphical(const Args& args);

// The dispatcher: runs the sub-command the arguments name.
Status run(const Args& args);
Status run_with(const Args& args, const Handlers& handlers);

// "Usage: " and the sub-command's usage lines: what a call of it with the
// wrong arguments answers.
std::string usage(std::string_view name);
// "Unknown command 'X'" and the usage lines of every sub-command.
std::string unknown_command(std::string_view name);

std::string version_line();
std::string help_text();
std::string play_help();
std::string demo_help();
std::string benchmark_help();
std::string native_help();

// Process entry: dispatches, prints a failure to standard error (and shows it
// in the error box for graphical runs); returns the exit status.
int main(int argc, char** argv);
int main_with(const Args& args, const Handlers& handlers);

}  // namespace cli
}  // namespace morvek_pc
