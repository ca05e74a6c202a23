// Process arguments after the program name, as the operating system gave them
// (bytes; not necessarily valid UTF-8).
#pragma once

#include <string>
#include <vector>

#include "assets/result.h"

namespace morvek_pc {

using morvek_assets::Error;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

using Args = std::vector<std::string>;

}  // namespace morvek_pc
