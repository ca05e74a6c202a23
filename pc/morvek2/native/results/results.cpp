#include "pc/morvek2/native/results/results.h"

namespace morvek_pc::morvek2::native::results {

morvek_assets::Result<Results> Results::load(const morvek_assets::morvek2::DiscInput&,
                                             const morvek_core::morvek2::progress::Results& results) {
    Results screen;
    screen.results = results;
    return screen;
}

}  // namespace morvek_pc::morvek2::native::results
