/*
 * Formats a body part key or a three-float vector as a short string for logging, with floats going
 * through one shared helper.
 */
#include "pc/visuals/blood/describe.h"

#include <charconv>
#include <variant>

namespace morvek_pc::visuals::blood::describe {

namespace {

std::string number(float x) {
    char text[32];
    // The shortest text that reads back as the same float fits well within 32 characters, so the
    // error code isn't checked.
    const auto end = std::to_chars(text, text + sizeof text, x).ptr;
    return std::string(text, end);
}

}  // namespace

std::string part(const interpolation::Part& key) {
    if (const auto* actor = std::get_if<interpolation::part::Actor>(&key))
        return "actor " + std::to_string(actor->owner) + "/" + std::to_string(actor->node) + "/" +
               std::to_string(actor->model);
    return "part";
}

std::string vec(const std::array<float, 3>& v) {
    return "(" + number(v[0]) + "," + number(v[1]) + "," + number(v[2]) + ")";
}

}  // namespace morvek_pc::visuals::blood::describe
