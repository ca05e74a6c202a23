// presets.json documents with any number of user presets, for the library's
// tests and benchmarks:
//
//     const Library library = morvek_test::preset_library(128);
//     write_text(path, morvek_test::presets_json(3));
#pragma once

#include <cstddef>
#include <string>

#include "pc/settings/library.h"

namespace morvek_test {

// The look of user preset i: valid, different for every i and equal to no
// built-in preset.
morvek_pc::settings::library::Visual preset_look(size_t i);

// `count` user presets "Preset 1", "Preset 2", ... with preset_look(0),
// preset_look(1), ...; no automatic preset.
morvek_pc::settings::library::Library preset_library(size_t count);

// That library as the file's text.
std::string presets_json(size_t count);

}  // namespace morvek_test
