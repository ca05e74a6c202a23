// What a cosmetic system was asked to do, one line per call ("name arg arg
// ..."), so that a test can check its callers' order, ticks and arguments
// apart from what the system makes of them. Off until a caller switches it
// on, so a running game keeps nothing; it is not state: never saved, never
// compared.
#pragma once

#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace morvek_pc::visuals {

struct CallLog {
    bool enabled = false;
    std::vector<std::string> calls;

    template <class... Args>
    void add(std::string_view name, const Args&... args) {
        if (!enabled) return;
        std::ostringstream line;
        line << name;
        ((line << ' ' << args), ...);
        calls.push_back(line.str());
    }
    bool operator==(const CallLog&) const { return true; }
};

}  // namespace morvek_pc::visuals
