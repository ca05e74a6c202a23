/*
 * Holds the benchmark's scene list as JSON text and parses such text into clips through the
 * codec's field reader, so the built-in list and a caller's own text take the same path and meet
 * the same checks.
 */
#include "pc/morvek2/native/demo.h"

#include "assets/json_read.h"

namespace morvek_pc::morvek2::native::demo {

const std::string_view kScenes = R"([
  {"id":"m2-vendaryo-close","title":"Vendaryo · close view","sequence":9,"distance":5000.0,"pitch":-0.25},
  {"id":"m2-vendaryo-wide","title":"Vendaryo · wide view","sequence":28,"distance":11000.0,"pitch":-0.45},
  {"id":"m2-quira-wide","title":"Quira · wide view","sequence":134,"distance":14000.0,"pitch":-0.5},
  {"id":"m2-brennomar-close","title":"Brennomar · close view","sequence":189,"distance":6500.0,"pitch":-0.3}
]
)";

morvek_assets::Result<std::vector<Clip>> clips(std::string_view text) {
    return morvek_assets::codec::read_json<std::vector<Clip>>(text);
}

}  // namespace morvek_pc::morvek2::native::demo
