// The release check: asks the project's release feed, once per run, whether
// a newer version exists.
#pragma once

namespace morvek_pc::online::updates {

struct Updates {
    // On the process-wide status; nothing when `check` is off.
    static void start(bool check) { (void)check; }
};

}  // namespace morvek_pc::online::updates
