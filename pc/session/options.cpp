#include "pc/session/options.h"

#include "assets/parse.h"
#include "assets/utf8.h"

namespace morvek_pc::session {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

Result<uint64_t> number_in(std::string_view value, uint64_t low, uint64_t high) {
    const auto n = morvek_assets::parse_int<uint64_t>(value);
    if (!n.ok() || *n < low || *n > high) return fail("");
    return *n;
}

Status apply(Options& options, const std::string& name, const std::string& value) {
    using morvek_assets::script::Language;
    using morvek_core::ai::Difficulty;
    if (name == "--mission") {
        if (value == "training") {
            options.mission = 0;
            return {};
        }
        const auto n = number_in(value, 1, 10);
        if (!n.ok()) return fail("Mission must be 1–10 or training");
        options.mission = *n;
    } else if (name == "--layout") {
        if (value == "random") {
            options.layout = 0;
            return {};
        }
        const auto n = number_in(value, 1, 3);
        if (!n.ok()) return fail("Layout must be 1–3 or random");
        options.layout = *n;
    } else if (name == "--character") {
        if (value == "vendaryo")
            options.character = 0;
        else if (value == "quira")
            options.character = 1;
        else
            return fail("Character must be vendaryo or quira");
    } else if (name == "--difficulty") {
        if (value == "easy")
            options.difficulty = Difficulty::Easy;
        else if (value == "normal")
            options.difficulty = Difficulty::Normal;
        else if (value == "hard")
            options.difficulty = Difficulty::Hard;
        else
            return fail("Difficulty must be easy, normal or hard");
    } else if (name == "--language") {
        if (value == "english")
            options.language = Language::English;
        else if (value == "french")
            options.language = Language::French;
        else if (value == "italian")
            options.language = Language::Italian;
        else if (value == "japanese")
            options.language = Language::Japanese;
        else
            return fail("Language must be english, french, italian or japanese");
    } else {
        return fail("Unknown launch option " + morvek_assets::utf8::lossy(name));
    }
    return {};
}

}  // namespace

Result<Options> Options::parse(std::span<const std::string> arguments) {
    Options options;
    for (size_t i = 0; i < arguments.size(); i += 2) {
        if (i + 1 >= arguments.size()) return fail("Launch options require a value");
        const std::string& value = arguments[i + 1];
        if (!morvek_assets::utf8::valid(value)) return fail("Invalid launch option");
        MORVEK_TRY(apply(options, arguments[i], value));
    }
    return options;
}

}  // namespace morvek_pc::session
