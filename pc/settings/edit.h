// Small edits the settings window and the second game's settings menu share:
// stepping a value through its fixed list of choices, and a queued change of
// one preference applied to the document between frames.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

#include "assets/fields.h"
#include "assets/script/language.h"
#include "pc/touch/settings.h"

namespace morvek_pc::settings {
struct Settings;
}

namespace morvek_pc::settings::edit {

// The choice `step` places after the first choice equal to `value`, wrapping
// both ways; a value not in the list (an unvalidated document) steps from the
// first choice. An empty list has nowhere to step and gives `value` back.
template <class T>
T cycle(const T& value, std::span<const std::type_identity_t<T>> choices, int32_t step) {
    if (choices.empty()) return value;
    size_t at = 0;
    while (at < choices.size() && !(choices[at] == value)) ++at;
    if (at == choices.size()) at = 0;
    const auto length = static_cast<int64_t>(choices.size());
    const int64_t moved = (static_cast<int64_t>(at) + step) % length;
    return choices[static_cast<size_t>(moved < 0 ? moved + length : moved)];
}

// The lists the settings window cycles, in the order it offers them.
using morvek_assets::script::Language;
inline constexpr std::array<std::optional<Language>, 5> kSubtitleLanguages = {
    std::nullopt, Language::English, Language::French, Language::Italian, Language::Japanese};
inline constexpr std::array<uint16_t, 6> kCutsceneSpeeds = {1, 2, 4, 8, 16, 0};  // 0 unpaced, last
inline constexpr std::array<uint16_t, 3> kModelCharacters = {0, 1, 2};
inline constexpr std::array<uint16_t, 5> kModelFoliage = {0, 1, 2, 3, 4};
inline constexpr std::array<uint16_t, 3> kModelDetail = {0, 1, 2};
inline constexpr std::array<uint16_t, 3> kSurfaceDetail = {0, 1, 2};
inline constexpr std::array<uint16_t, 4> kMagnification = {0, 1, 2, 3};
inline constexpr std::array<uint16_t, 3> kUpscale = {1, 2, 4};
inline constexpr std::array<uint16_t, 3> kDirectionalColor = {0, 1, 2};
inline constexpr std::array<uint32_t, 4> kDirectionalResolution = {512, 1024, 2048, 4096};
inline constexpr std::array<uint32_t, 4> kLightingResolution = {256, 512, 1024, 2048};
inline constexpr std::array<uint16_t, 6> kLightCount = {0, 1, 2, 4, 8, 16};
inline constexpr std::array<uint16_t, 7> kShadowCount = {0, 1, 2, 3, 4, 6, 8};
inline constexpr std::array<uint16_t, 4> kFogTint = {0, 1, 2, 3};
inline constexpr std::array<uint16_t, 3> kWeatherQuality = {0, 1, 2};
inline constexpr std::array<uint16_t, 3> kWaterDetail = {0, 1, 2};
inline constexpr std::array<uint16_t, 7> kFiltering = {0, 1, 2, 3, 4, 5, 6};

// The kinds of a preference change. They sit outside `Preference` because
// a variant of classes nested in a class still being declared cannot be
// default-constructed; `Preference` names them as its own.
namespace preference {

struct CheckForUpdates {
    static constexpr std::string_view variant_name = "CheckForUpdates";
    bool on = true;
    MORVEK_FIELDS(on)
    bool operator==(const CheckForUpdates&) const = default;
};
struct Touch {
    static constexpr std::string_view variant_name = "Touch";
    touch::Settings controls;
    MORVEK_FIELDS(controls)
    bool operator==(const Touch&) const = default;
};
struct PlayerModel {
    static constexpr std::string_view variant_name = "PlayerModel";
    std::string name;
    MORVEK_FIELDS(name)
    bool operator==(const PlayerModel&) const = default;
};
// Also switches the moveset override on: choosing a source means using it.
struct MovesetModel {
    static constexpr std::string_view variant_name = "MovesetModel";
    std::string name;
    MORVEK_FIELDS(name)
    bool operator==(const MovesetModel&) const = default;
};
struct WeaponModel {
    static constexpr std::string_view variant_name = "WeaponModel";
    std::string name;
    MORVEK_FIELDS(name)
    bool operator==(const WeaponModel&) const = default;
};
struct VoiceModel {
    static constexpr std::string_view variant_name = "VoiceModel";
    std::string name;
    MORVEK_FIELDS(name)
    bool operator==(const VoiceModel&) const = default;
};

}  // namespace preference

// One queued change of one preference. Applying it replaces exactly its key
// and validates nothing: every value comes from the window's own controls.
struct Preference {
    using CheckForUpdates = preference::CheckForUpdates;
    using Touch = preference::Touch;
    using PlayerModel = preference::PlayerModel;
    using MovesetModel = preference::MovesetModel;
    using WeaponModel = preference::WeaponModel;
    using VoiceModel = preference::VoiceModel;

    std::variant<CheckForUpdates, Touch, PlayerModel, MovesetModel, WeaponModel, VoiceModel> change;
    MORVEK_FIELDS(change)
    bool operator==(const Preference&) const = default;

    void apply(Settings& document) &&;
};

}  // namespace morvek_pc::settings::edit
