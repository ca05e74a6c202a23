/*
 * Compares whole argument names with the header's constants, so "--stage=3" does not count as
 * "--stage", and leaves the caller's arguments unchanged.
 */
#include "pc/morvek2/native/arguments.h"

#include <algorithm>

namespace morvek_pc::morvek2::native::arguments {

bool has_sequence(std::span<const Option> options) {
    return std::any_of(options.begin(), options.end(), [](const Option& o) { return o.first == kSequence; });
}

// An empty list gives false, as in `has_sequence`: any_of finds nothing in it.
bool has_stage_option(std::span<const Option> options) {
    return std::any_of(options.begin(), options.end(), [](const Option& o) {
        return std::find(kStageOptions.begin(), kStageOptions.end(), o.first) != kStageOptions.end();
    });
}

bool not_menu(std::string_view argument) { return argument != kMenu; }

Args without_menu(const Args& args) {
    Args kept;
    kept.reserve(args.size());
    std::copy_if(args.begin(), args.end(), std::back_inserter(kept), [](const std::string& a) { return not_menu(a); });
    return kept;
}

}  // namespace morvek_pc::morvek2::native::arguments
