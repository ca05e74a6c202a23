#include "pc/window/play_request.h"

namespace morvek_pc::window {

Result<PlayRequest> parse_play(const Args& args) {
    PlayRequest request;
    size_t i = 1;
    std::vector<std::string> launch;
    bool explicit_difficulty = false;
    while (i < args.size()) {
        const std::string& name = args[i];
        if (name == "--quick") {
            request.startup.quick = true;
            ++i;
            continue;
        }
        // The disc, before the options or among them (`play --quick DISC`);
        // a word led by a dash is an option, known or not (`-m 1` is refused
        // as an option, not taken for a second disc).
        if (name.size() < 2 || name[0] != '-') {
            if (request.disc) return fail("Play accepts one DISC");
            request.disc = std::filesystem::path(name);
            ++i;
            continue;
        }
        if (i + 1 >= args.size()) return fail("Launch options require a value");
        const std::string& value = args[i + 1];
        if (name == "--morvek2") {
            request.morvek2_discs.emplace_back(value);
        } else if (name == "--record") {
            if (request.record) return fail("Play accepts one --record DIRECTORY");
            request.record = std::filesystem::path(value);
        } else {
            if (name == "--difficulty") explicit_difficulty = true;
            launch.push_back(name);
            launch.push_back(value);
        }
        i += 2;
    }
    request.options = MORVEK_TRY(session::Options::parse(launch));
    request.startup.options_named = !launch.empty();
    if (explicit_difficulty) request.startup.difficulty = request.options.difficulty;
    return request;
}

}  // namespace morvek_pc::window
