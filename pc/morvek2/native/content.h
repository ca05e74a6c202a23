// Which screen the second game's campaign shows: the index of the
// playback's content variant, shared by the transport, the drawings, the
// save states and both windows. The questions the hosts ask of a screen are
// answered here and nowhere else.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <optional>

namespace morvek_pc::morvek2::native {

enum class Content : uint8_t {
    Title,
    TitleMovie,
    MissionSelection,
    Prologue,
    Equipment,
    Gameplay,
    Introduction,
    Movie,  // a 3-D film between areas
    Story,  // a 3-D cutscene
    Results,
    MissionFailed,
    CampaignComplete,
};
inline constexpr uint8_t kContentCount = 12;

namespace detail {
constexpr bool among(Content content, std::initializer_list<Content> set) {
    for (const Content c : set)
        if (c == content) return true;
    return false;
}
}  // namespace detail

// Movies, the prologue, the introduction and the 3-D films and cutscenes:
// paced by the cutscene multiplier, their music stopped with a pause, and
// Backspace fast-forwards them.
constexpr bool is_film(Content content) {
    return detail::among(content, {Content::TitleMovie, Content::Prologue, Content::Introduction, Content::Movie,
                                   Content::Story});
}

// The menu screens (title, selection, equipment, results, mission failed,
// campaign complete): they run at real time whatever the speed, and a press
// between two updates is latched for the next.
constexpr bool is_menu(Content content) {
    return detail::among(content, {Content::Title, Content::MissionSelection, Content::Equipment, Content::Results,
                                   Content::MissionFailed, Content::CampaignComplete});
}
constexpr bool is_latching(Content content) { return is_menu(content); }

// Gameplay and 3-D cutscenes: the screens rewind records, a drawing state
// saves and the report counts lights of.
constexpr bool is_recorded(Content content) { return content == Content::Gameplay || content == Content::Story; }

// What Enter asks of a screen outside a death hold: go on, try again, or
// nothing.
enum class EnterChoice : uint8_t { Continue, Retry };
constexpr std::optional<EnterChoice> enter_choice(Content content) {
    if (detail::among(content, {Content::Title, Content::MissionSelection, Content::Prologue, Content::Equipment,
                                Content::Results}))
        return EnterChoice::Continue;
    if (content == Content::MissionFailed || content == Content::CampaignComplete) return EnterChoice::Retry;
    return std::nullopt;
}

}  // namespace morvek_pc::morvek2::native
