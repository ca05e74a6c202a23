/*
 * Hands the arguments to cli::main and returns its result as exit code.
 */
#include "pc/cli.h"

int main(int argc, char** argv) { return morvek_pc::cli::main(argc, argv); }
