#include "pc/visuals/appearance/appearance.h"

#include "pc/visuals/appearance/fitting.h"

namespace morvek_pc::visuals::appearance {

namespace {

constexpr std::string_view kNoLibrary = "Character appearance library is not available";

}  // namespace

morvek_assets::Result<std::optional<Appearance>> Appearance::build(const morvek_core::game::Game&, const std::string&,
                                                                   const pack::Pack&, const pack::Pack&,
                                                                   const settings::Graphics&,
                                                                   const library::Library*) {
    return std::optional<Appearance>();
}

morvek_assets::Result<Appearance> Appearance::custom(std::string_view, const pack::Pack&,
                                                     std::span<const morvek_assets::model::Part>,
                                                     const settings::Graphics&) {
    return morvek_assets::fail(std::string(kNoLibrary));
}

morvek_assets::Result<Appearance> Appearance::from_parts(models::Meshes, std::vector<morvek_assets::model::Part>) {
    return morvek_assets::fail(std::string(kNoLibrary));
}

std::vector<std::optional<size_t>> parents(std::span<const morvek_assets::model::Part> parts) {
    std::vector<std::optional<size_t>> out;
    out.reserve(parts.size());
    for (const auto& part : parts) {
        std::optional<size_t> parent;
        if (part.parent >= 0)
            for (size_t j = 0; j < parts.size(); ++j)
                if (parts[j].number == part.parent) {
                    parent = j;
                    break;
                }
        out.push_back(parent);
    }
    return out;
}

morvek_core::math::Matrix relocate(const morvek_core::math::Matrix& matrix, const morvek_core::math::Matrix& source,
                                   const morvek_core::math::Matrix& target) {
    // The general inverse: 4.12 rotations are not exactly orthonormal, and
    // a scaled anchor pair must still carry a hand onto its hand.
    namespace fit = fitting;
    const fit::Float9 turn = fit::multiply(fit::rotation_of(target), fit::inverse(fit::rotation_of(source)));
    const fit::Float3 local = fit::minus(fit::translation_of(matrix), fit::translation_of(source));
    return fit::to_matrix({fit::multiply(turn, fit::rotation_of(matrix)),
                           fit::plus(fit::times(turn, local), fit::translation_of(target))});
}

std::map<std::string, Body> exported(const morvek_core::game::Game&) { return {}; }

}  // namespace morvek_pc::visuals::appearance
