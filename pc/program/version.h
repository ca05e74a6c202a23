// The program's identity, fixed at build time.
#pragma once

namespace morvek_pc {

// The build identifier: 40 lower-case hexadecimal digits.
const char* build_identifier();
// The program version, "major.minor.patch".
const char* program_version();

}  // namespace morvek_pc
