// A running level-studio playtest.
#pragma once

namespace morvek_pc::window::studio {

struct Session {};

}  // namespace morvek_pc::window::studio
