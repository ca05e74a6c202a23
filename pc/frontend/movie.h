// A movie of the disc playing on the front end's movie page.
#pragma once

namespace morvek_pc::frontend::movie {

// Playback is not in this build: no player is ever made.
class Player {};

}  // namespace morvek_pc::frontend::movie
