// Where the campaign's GUI panels stand and how its buttons name the pad's
// confirm and cancel buttons.
#pragma once

#include <string_view>

struct ImGuiContext;

namespace morvek_pc::morvek2::native::campaign::controls {

// Offsets in points from each area's anchor.
inline constexpr float kContentLift = 8.0f;  // the prologue's and the results' controls, bottom centre
inline constexpr float kDeathLift = 12.0f;   // the death hold's button, bottom centre
inline constexpr float kOverlayRight = 12.0f;  // the inspection status overlay, top right
inline constexpr float kOverlayDown = 36.0f;

inline constexpr const char* kMissionFailedTitle = "Mission failed";
inline constexpr const char* kCampaignCompleteTitle = "Campaign complete";

// The confirm button: Circle when it confirms, else Cross; the cancel
// button is the other.
constexpr std::string_view confirm_label(bool circle_confirm) { return circle_confirm ? "Circle" : "Cross"; }
constexpr std::string_view cancel_label(bool circle_confirm) { return circle_confirm ? "Cross" : "Circle"; }

// Makes `context` current for a scope and puts the caller's back.
class Current {
public:
    explicit Current(ImGuiContext& context);
    ~Current();
    Current(const Current&) = delete;
    Current& operator=(const Current&) = delete;

private:
    ImGuiContext* before_;
};

// Opens an undecorated area whose bottom centre stands `lift` points above
// the screen's bottom centre; true when its contents are drawn, and End
// must follow either way.
bool begin_bottom_area(const char* id, float lift);

}  // namespace morvek_pc::morvek2::native::campaign::controls
