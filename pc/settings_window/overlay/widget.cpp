/*
 * Turns one settings row into a control and the user's action on it into edits. control() picks
 * the control from the row's kind, its value text and the multisample counts, and widget() draws
 * it. Values arrive as text, so sliders and coordinates parse row.value anew whenever they are
 * drawn. What has to outlast a frame is kept in the Menu (search texts, the coordinate being
 * typed, a notice) or in ImGui's storage (typing into a slider). control() and choices() must
 * agree on which rows have a list.
 */
#include "pc/settings_window/overlay/widget.h"

#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

#include "assets/ascii.h"
#include "assets/format.h"
#include "assets/parse.h"
#include "pc/settings_rows/gameplay.h"
#include "pc/settings/presets.h"

namespace morvek_pc::settings::overlay {

namespace {

using Kind = menu::Item::Kind;
using Names = std::span<const std::string_view>;

// Bounds typed and dragged coordinates in both directions, and a typed value may equal the limit.
// The message below spells the number out, so the two change together.
constexpr int32_t kCoordinateLimit = 320000;
constexpr std::string_view kCoordinateMessage = "Enter a coordinate within +/-320000";
constexpr float kModelWidth = 240;
constexpr float kModelHeight = 25;
constexpr float kSearchWidth = 220;
constexpr float kCoordinateWidth = 145;
constexpr const char* kMinus = "\u2212";

// The order of these lists matters: choice_box() turns the distance between two entries into a
// step count, so an entry moved or inserted here shifts what a pick selects.
constexpr std::array<std::string_view, 5> kHeadRests = {"Tumbled pose", "Face up", "Left side", "Right side",
                                                        "Varied natural poses"};
constexpr std::array<std::string_view, 4> kBloodStyles = {"Off", "Original", "Original HD", "Modern"};
constexpr std::array<std::string_view, 2> kUnarmedStyles = {"Murreth (Dravel)", "Brennomar (Morvek 2)"};
constexpr std::array<std::string_view, 3> kCharacterSurfaces = {"Original", "Refined", "Fine"};
constexpr std::array<std::string_view, 5> kVegetation = {"Original", "Fuller", "Dense", "Botanical",
                                                         "Botanical dense"};
constexpr std::array<std::string_view, 3> kWaterfalls = {"Original", "Curved", "Fine curves"};
constexpr std::array<std::string_view, 7> kWeatherModes = {"Original",  "Clear",     "Rain",    "Snow",
                                                           "Rainstorm", "Snowstorm", "Blizzard"};
constexpr std::array<std::string_view, 3> kWeatherDetail = {"Low", "Medium", "High"};
constexpr std::array<std::string_view, 7> kFiltering = {"Nearest",  "Bilinear", "Trilinear", "2x aniso",
                                                        "4x aniso", "8x aniso", "16x aniso"};
constexpr std::array<std::string_view, 4> kCloseUp = {"Smooth", "Crisp", "Cubic", "Pixel"};
constexpr std::array<std::string_view, 3> kSurfaceDepth = {"Off", "Bump", "Parallax"};
constexpr std::array<std::string_view, 3> kStances = {"Player", "Stand", "Sneak"};
constexpr std::array<std::string_view, 6> kSimulationSpeeds = {"25%", "50%", "100%", "200%", "400%", "Unlimited"};
constexpr std::array<std::string_view, 6> kCutsceneSpeeds = {"1x", "2x", "4x", "8x", "16x", "Max"};
// "Follow global" has to stay first here and in kIdleOverrides: fixed_choices() drops entry 0 to
// get the list of the global setting.
constexpr std::array<std::string_view, 8> kCombatOverrides = {"Follow global", "Original", "Coward",
                                                              "Reckless",      "Cautious", "Flanker",
                                                              "Watchman",      "Seeded mix"};
constexpr std::array<std::string_view, 5> kIdleOverrides = {"Follow global", "Original", "Follow patrol",
                                                            "Stationary lookout", "Player-direction trace"};
constexpr std::array<std::string_view, 4> kShadowResolutions = {"256", "512", "1024", "2048"};
constexpr std::array<std::string_view, 6> kLightCounts = {"0", "1", "2", "4", "8", "16"};
constexpr std::array<std::string_view, 7> kShadowCounts = {"0", "1", "2", "3", "4", "6", "8"};
constexpr std::array<std::string_view, 3> kReconstruction = {"Original", "Scale2x", "Scale4x"};
constexpr std::array<std::string_view, 3> kContours = {"Original", "Subtle", "Rounded"};
constexpr std::array<std::string_view, 3> kSunColors = {"Neutral", "Cool moon", "Warm sun"};
constexpr std::array<std::string_view, 4> kSkyResolutions = {"512", "1024", "2048", "4096"};
constexpr std::array<std::string_view, 4> kFogColors = {"Original black", "Night blue", "Warm dusk", "Gray mist"};

// The fixed option list of a choice row; none for the rows whose options
// come from elsewhere (presets, multisample counts) and rows without one.
std::optional<Names> fixed_choices(Kind kind) {
    // The returned spans point into the constexpr arrays above, which live as long as the program,
    // so a caller may keep them.
    switch (kind) {
        case Kind::SeveredHeadRestingPose: return kHeadRests;
        case Kind::SeveredBloodStyle:
        case Kind::BloodSpurts:
        case Kind::WoundDrips:
        case Kind::DeathPool:
        case Kind::GroundBloodSpots:
        case Kind::DeathGushStyle: return kBloodStyles;
        case Kind::UnarmedStyle: return kUnarmedStyles;
        case Kind::CharacterSurfaces: return kCharacterSurfaces;
        case Kind::VegetationVolume: return kVegetation;
        case Kind::WaterfallCurves: return kWaterfalls;
        case Kind::Weather: return kWeatherModes;
        case Kind::WeatherDetail: return kWeatherDetail;
        case Kind::TextureFiltering: return kFiltering;
        case Kind::CloseUpTextures: return kCloseUp;
        case Kind::SurfaceDepth: return kSurfaceDepth;
        case Kind::SightTargetStance: return kStances;
        case Kind::SimulationSpeed: return kSimulationSpeeds;
        case Kind::AutoCutsceneSpeed: return kCutsceneSpeeds;
        // Without the first entry "Original" is index 0 here, while it is index 1 in a guard's own
        // override.
        case Kind::CombatProfile: return Names(kCombatOverrides).subspan(1);
        case Kind::GuardCombatOverride: return kCombatOverrides;
        case Kind::UndetectedBehavior: return Names(kIdleOverrides).subspan(1);
        case Kind::GuardIdleOverride: return kIdleOverrides;
        case Kind::ShadowResolution: return kShadowResolutions;
        case Kind::LightsPerRegion: return kLightCounts;
        case Kind::ShadowedPointLights: return kShadowCounts;
        case Kind::TextureReconstruction: return kReconstruction;
        case Kind::CharacterContours: return kContours;
        case Kind::SunMoonColor: return kSunColors;
        case Kind::SkyShadowResolution: return kSkyResolutions;
        case Kind::DistanceFogColor: return kFogColors;
        default: return std::nullopt;
    }
}

// The choice rows whose value may read "Off" as one of their options.
bool off_is_an_option(Kind kind) {
    // control() would otherwise give such a row a checkbox as soon as its value read "Off", and
    // the other options could no longer be picked. A new list with an "Off" entry needs its kind
    // added here.
    switch (kind) {
        case Kind::SeveredBloodStyle:
        case Kind::BloodSpurts:
        case Kind::WoundDrips:
        case Kind::DeathPool:
        case Kind::GroundBloodSpots:
        case Kind::DeathGushStyle:
        case Kind::SurfaceDepth:
        case Kind::EdgeAntiAliasing: return true;
        default: return false;
    }
}

// These rows are picked by identifier from lists in the Menu, through model_combo(), and not by
// steps.
bool model_choice(Kind kind) {
    return kind == Kind::MovesetSource || kind == Kind::WeaponEquipment || kind == Kind::PlayerVoice;
}

// A decimal number as typed: an optional sign, digits with an optional
// point and exponent, nothing else; finite.
std::optional<double> decimal(std::string_view text) {
    std::string_view digits = text;
    bool negative = false;
    // from_chars takes no leading plus, so the sign is removed here and applied at the end:
    // "-1.5e2" gives -150.
    if (!digits.empty() && (digits[0] == '+' || digits[0] == '-')) {
        negative = digits[0] == '-';
        digits.remove_prefix(1);
    }
    // from_chars would accept "inf", "nan" and a minus of its own; asking for a digit or a point
    // first keeps those out, and a doubled sign such as "--5" too.
    if (digits.empty() || !(digits[0] == '.' || std::isdigit(static_cast<unsigned char>(digits[0])))) return {};
    double value = 0;
    const char* end = digits.data() + digits.size();
    const auto [ptr, ec] = std::from_chars(digits.data(), end, value, std::chars_format::general);
    // Anything left over after the number refuses the whole text: "12px" gives none, not 12. A
    // number too large for a double is refused through the error code.
    if (ec != std::errc{} || ptr != end || !std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::string_view trim(std::string_view text) {
    // The cast is needed because isspace is undefined for a negative char, which bytes of UTF-8
    // text can be.
    const auto space = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && space(text.front())) text.remove_prefix(1);
    while (!text.empty() && space(text.back())) text.remove_suffix(1);
    return text;
}

// A value rounded into the signed 32-bit range; 0 for not a number.
int32_t rounded(double value) {
    if (std::isnan(value)) return 0;
    // Halves go away from zero: 2.5 becomes 3 and -2.5 becomes -3. The limits are compared as
    // doubles before the cast, since converting a value out of range is undefined.
    const double r = std::round(value);
    if (r <= double(std::numeric_limits<int32_t>::min())) return std::numeric_limits<int32_t>::min();
    if (r >= double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
    return static_cast<int32_t>(r);
}

// The last item's rectangle, hovered when the pointer is over it in this
// window. A group's own hover test fails while a widget inside it holds the
// hover (and a tooltip opened inside it), so the rectangle decides.
Response response_of_last_item() {
    // Reads whatever ImGui drew last, so it has to follow EndGroup() directly; an item in between
    // would supply its own rectangle.
    const ImGuiContext& g = *GImGui;
    Response r;
    r.min = g.LastItemData.Rect.Min;
    r.max = g.LastItemData.Rect.Max;
    // The flag keeps the hover while an item is held, such as a slider being dragged.
    r.hovered = ImGui::IsWindowHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem) &&
                ImGui::IsMouseHoveringRect(r.min, r.max);
    return r;
}

// The display name of the entry with that identifier.
const menu::Entry* entry(const std::vector<menu::Entry>& list, std::string_view key) {
    // The first match wins. The pointer leads into the caller's list and holds only until that
    // list changes.
    for (const menu::Entry& e : list)
        if (e.key == key) return &e;
    return nullptr;
}

std::string lowercase(std::string_view text) { return morvek_assets::ascii::lower(std::string(text)); }

// Whether every word of the lowercased search occurs in the lowercased
// name or in the identifier as it is.
bool matches(const menu::Entry& e, const std::vector<std::string>& words) {
    // An empty search keeps the whole list. Each word is looked up on its own, so "guard red"
    // finds "Red Guard".
    if (words.empty()) return true;
    const std::string name = lowercase(e.label);
    for (const std::string& word : words)
        if (name.find(word) == std::string::npos && e.key.find(word) == std::string::npos) return false;
    return true;
}

std::vector<std::string> search_words(std::string_view search) {
    std::vector<std::string> words;
    const std::string lowered = lowercase(search);
    // "  Red Guard " gives "red" and "guard"; blank text gives no words at all.
    size_t at = 0;
    while (at < lowered.size()) {
        while (at < lowered.size() && std::isspace(static_cast<unsigned char>(lowered[at]))) ++at;
        const size_t start = at;
        while (at < lowered.size() && !std::isspace(static_cast<unsigned char>(lowered[at]))) ++at;
        if (at > start) words.push_back(lowered.substr(start, at - start));
    }
    return words;
}

void model_label(const menu::Row& row, const menu::Menu& menu) {
    const menu::Entry* found = entry(menu.bodies, row.value);
    const std::string name = found ? found->label : std::string("Original / unavailable");
    ImGuiWindow* window = ImGui::GetCurrentWindow();
    const ImVec2 at = window->DC.CursorPos;
    const ImRect box(at, ImVec2(at.x + std::min(ImGui::GetContentRegionAvail().x, kModelWidth), at.y + kModelHeight));
    // The item is placed by hand so that a long name can be cut with an ellipsis. ItemSize()
    // reserves the room even when ItemAdd() then reports the box as clipped, so the rows below
    // keep their place while scrolling.
    ImGui::ItemSize(box);
    if (!ImGui::ItemAdd(box, window->GetID("##model-name"))) return;
    // Centers the line in the box: a line height of 13 leaves (25 - 13) / 2 = 6 above it.
    const float baseline = at.y + (kModelHeight - ImGui::GetTextLineHeight()) * 0.5f;
    ImGui::RenderTextEllipsis(window->DrawList, ImVec2(at.x, baseline), ImVec2(box.Max.x, box.Max.y), box.Max.x,
                              box.Max.x, name.c_str(), name.c_str() + name.size(), nullptr);
    if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", name.c_str());
}

void model_combo(const menu::Row& row, menu::Menu& menu, std::vector<Edit>& edits) {
    // Set up for the moveset row; the other two kinds replace list, search text and fallback
    // together. The search text is the Menu's own string, so it survives from frame to frame. The
    // fallback shows when the row's identifier is not in the list.
    const std::vector<menu::Entry>* list = &menu.movesets;
    std::string* search = &menu.moveset_search;
    const char* fallback = "Selected player body";
    if (row.item.kind() == Kind::WeaponEquipment) {
        list = &menu.equipment_sets, search = &menu.equipment_search, fallback = "Follow moveset";
    } else if (row.item.kind() == Kind::PlayerVoice) {
        list = &menu.voices, search = &menu.voice_search, fallback = "Follow moveset";
    }
    const menu::Entry* current = entry(*list, row.value);
    const std::string identity = "##" + std::string(row.label);
    ImGui::SetNextItemWidth(std::min(ImGui::GetContentRegionAvail().x, kModelWidth));
    if (!ImGui::BeginCombo(identity.c_str(), current ? current->label.c_str() : fallback)) return;
    ImGui::SetNextItemWidth(kSearchWidth);
    ImGui::InputTextWithHint("##search", "Search characters\u2026", search);
    const std::vector<std::string> words = search_words(*search);
    for (size_t i = 0; i < list->size(); ++i) {
        const menu::Entry& e = (*list)[i];
        if (!matches(e, words)) continue;
        // The index in the full list, not in the filtered one, keeps an entry's ID the same while
        // the search changes and tells entries with equal names apart.
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(e.label.c_str(), e.key == row.value)) {
            // The edit carries the entry's identifier, so it depends neither on the list's order
            // nor on what was selected before.
            edit::Preference preference;
            if (row.item.kind() == Kind::MovesetSource) {
                preference.change = edit::Preference::MovesetModel{e.key};
            } else if (row.item.kind() == Kind::WeaponEquipment) {
                preference.change = edit::Preference::WeaponModel{e.key};
            } else {
                preference.change = edit::Preference::VoiceModel{e.key};
            }
            edits.push_back(Edit{Edit::Preference{std::move(preference)}});
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void coordinate(const menu::Row& row, menu::Menu& menu, std::vector<Edit>& edits) {
    const uint64_t axis = row.item.payload();
    // While menu.editing names this row it is a text field, otherwise a drag box. This function
    // only ends the typing, by resetting menu.editing; the caller's side starts it.
    if (menu.editing && menu.editing->item == row.item) {
        ImGui::SetNextItemWidth(kCoordinateWidth);
        // Asked for in every frame of typing, so the keyboard stays with the field until the
        // typing ends.
        ImGui::SetKeyboardFocusHere();
        ImGui::InputText("##typed", &menu.editing->text);
        if (ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Escape), false)) {
            menu.editing.reset();
            // The field is not drawn from the next frame on, so its hold on the keyboard is
            // released here.
            ImGui::ClearActiveID();
            return;
        }
        // An Enter in the frame the field becomes active is not taken as a submission, so a key
        // press that opened the field cannot also close it.
        if (ImGui::IsItemActivated()) return;
        if (!ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_Enter), false) &&
            !ImGui::IsKeyPressed(ImGui::GetKeyIndex(ImGuiKey_KeyPadEnter), false))
            return;
        const morvek_assets::Result<int32_t> typed = morvek_assets::parse_int<int32_t>(menu.editing->text);
        // A refused entry such as 400000 is not cut to the limit. menu.editing stays set, so the
        // typed text remains to be corrected.
        if (!typed.ok() || *typed < -kCoordinateLimit || *typed > kCoordinateLimit) {
            menu.notice = std::string(kCoordinateMessage);
            return;
        }
        edits.push_back(Edit{Edit::TeleportAxis{axis, *typed}});
        menu.editing.reset();
        ImGui::ClearActiveID();
        return;
    }
    const morvek_assets::Result<int32_t> parsed = morvek_assets::parse_int<int32_t>(row.value);
    // Text that cannot be read drags from 0. The edit holds the resulting coordinate and not a
    // difference; at speed 100, ten pixels of dragging come to 1000.
    int32_t value = parsed.ok() ? *parsed : 0;
    if (ImGui::DragInt("##axis", &value, 100.0f, -kCoordinateLimit, kCoordinateLimit))
        edits.push_back(Edit{Edit::TeleportAxis{axis, value}});
}

// The value box of a slider: the formatter's text as the slider's format,
// and a typed entry read by the parser.
void slider(const menu::Row& row, const menu::Slider& range, std::vector<Edit>& edits) {
    const Kind kind = row.item.kind();
    // The row's text in slider units: a start time of "06:30" is 390 minutes, a pooling speed of
    // "1.5x" is 150, and "50" at scale 5 is 10.
    double old = 0;
    if (kind == Kind::StartTime) {
        old = clock_minutes(row.value).value_or(0);
    } else if (kind == Kind::PoolingSpeed) {
        old = number(row.value) * 100;
    } else {
        old = number(row.value) / range.scale;
    }
    double value = old;
    // To the list's right edge, short of its scroll bar: the whole slider in
    // view, so its middle is where a player sees it.
    ImGui::SetNextItemWidth(-FLT_MIN);
    const bool changed = text_slider(
        "##slider", value, range.minimum, range.maximum, slider_text(row.item, range.scale, old),
        [&](std::string_view text) { return slider_value(row.item, range.scale, text); });
    if (!changed) return;
    // The move is sent as whole steps from the row's value: with a step of 25, going from 100 to
    // 130 is 1.2 and so one step. Below half a step nothing is sent, and the next frame starts
    // from the row's value again.
    const int32_t steps = range.step == 0 ? 0 : rounded((value - old) / range.step);
    if (steps != 0) edits.push_back(Edit{Edit::Apply{row.item, steps}});
}

void choice_box(const menu::Row& row, const std::vector<std::string>& options, std::vector<Edit>& edits) {
    // Options are matched by text, so choices() has to spell them as the row does. Without a match
    // nothing is highlighted and the steps count from index 0.
    std::optional<size_t> current;
    for (size_t i = 0; i < options.size() && !current; ++i)
        if (options[i] == row.value) current = i;
    // Wide enough for its longest option where the row has the room.
    const float room = std::max(ImGui::GetContentRegionAvail().x, kChoiceWidth);
    // Options that need 200 get 170 in a row with 170 left; with only 100 left the box still gets
    // kChoiceWidth, 143.
    ImGui::SetNextItemWidth(std::min(choice_width(options), room));
    if (!ImGui::BeginCombo("##choice", row.value.c_str(), ImGuiComboFlags_HeightLargest)) return;
    for (size_t i = 0; i < options.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        if (ImGui::Selectable(options[i].c_str(), current == i)) {
            const Kind kind = row.item.kind();
            // Presets are sent by their index, other rows as a signed distance: from "Fuller" (1)
            // to "Botanical dense" (4) is 3, and from there to "Original" is -4.
            if (kind == Kind::VisualPreset) {
                edits.push_back(Edit{Edit::VisualPreset{library::Choice{library::Choice::BuiltIn{uint16_t(i)}}}});
            } else if (kind == Kind::GameplayPreset) {
                edits.push_back(Edit{Edit::GameplayPreset{i}});
            } else {
                const int64_t step = int64_t(i) - int64_t(current.value_or(0));
                edits.push_back(Edit{Edit::Apply{row.item, static_cast<int32_t>(step)}});
            }
        }
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

void stepper(const menu::Row& row, std::vector<Edit>& edits) {
    // The part after "##" is not drawn but belongs to the ID. No limit is checked here: a press
    // sends its step whatever the value is, and whoever applies it decides what happens at the
    // ends.
    if (ImGui::SmallButton((std::string(kMinus) + "##step").c_str()))
        edits.push_back(Edit{Edit::Apply{row.item, -1}});
    ImGui::SameLine();
    ImGui::TextUnformatted(row.value.c_str());
    ImGui::SameLine();
    if (ImGui::SmallButton("+##step")) edits.push_back(Edit{Edit::Apply{row.item, 1}});
}

}  // namespace

void tooltip(std::string_view text) {
    // A sentence or so a line, and never wider than the screen.
    constexpr float kWidest = 560.0f;
    const ImGuiStyle& style = ImGui::GetStyle();
    // Takes the padding of both sides off the screen's width: 400 with paddings of 8 and 3 leaves
    // 378.
    const float room = ImGui::GetIO().DisplaySize.x - 2 * (style.WindowPadding.x + style.DisplaySafeAreaPadding.x);
    ImGui::BeginTooltipEx(ImGuiTooltipFlags_OverridePreviousTooltip, ImGuiWindowFlags_None);
    // At least 1, because ImGui reads 0 as wrapping at the window's edge and a negative position
    // as no wrapping.
    ImGui::PushTextWrapPos(std::clamp(room, 1.0f, kWidest));
    // Given by its two ends, since a view need not end in a zero; a percent sign in the text is
    // drawn as it is.
    ImGui::TextUnformatted(text.data(), text.data() + text.size());
    ImGui::PopTextWrapPos();
    ImGui::EndTooltip();
}

std::optional<std::vector<std::string>> choices(const menu::Item& item, std::span<const uint32_t> samples) {
    const Kind kind = item.kind();
    std::vector<std::string> out;
    // choice_box() sends the position in either preset list as the preset's index, so both are
    // listed whole and in the order of their tables.
    if (kind == Kind::VisualPreset) {
        for (uint16_t i = 0; i < presets::kBuiltins; ++i) out.emplace_back(presets::builtin_names[i]);
        return out;
    }
    if (kind == Kind::GameplayPreset) {
        for (const gameplay::Preset& preset : gameplay::kPresets) out.emplace_back(preset.name);
        return out;
    }
    if (kind == Kind::EdgeAntiAliasing) {
        // Counts of 1, 2 and 4 read "Off", "2x" and "4x". Without counts the list is empty rather
        // than none, and control() picks a stepper before it is asked for.
        for (const uint32_t count : samples) out.push_back(count == 1 ? std::string("Off") : std::to_string(count) + "x");
        return out;
    }
    const std::optional<Names> names = fixed_choices(kind);
    if (!names) return std::nullopt;
    out.assign(names->begin(), names->end());
    return out;
}

float choice_width(std::span<const std::string> options) {
    const ImGuiStyle& style = ImGui::GetStyle();
    // With a padding of 4 and a frame height of 19, a text of 120 needs 120 + 8 + 19 = 147; one of
    // 90 needs 117 and gets kChoiceWidth.
    float widest = 0;
    for (const std::string& option : options) widest = std::max(widest, ImGui::CalcTextSize(option.c_str()).x);
    // The value's text between the frame's padding, then the arrow's square.
    return std::max(kChoiceWidth, std::ceil(widest + style.FramePadding.x * 2 + ImGui::GetFrameHeight()));
}

float control_width(const menu::Row& row, std::span<const uint32_t> samples) {
    if (control(row, samples) != Control::Choice) return kChoiceWidth;
    // Dereferenced without a test, because control() answers Choice only for kinds that choices()
    // has a list for. A kind added to one has to be known to the other.
    return choice_width(*choices(row.item, samples));
}

Control control(const menu::Row& row, std::span<const uint32_t> samples) {
    const Kind kind = row.item.kind();
    // The first test that holds decides, so the order matters: action and model rows are settled
    // before their value text is looked at.
    if (menu::action_row(row.item)) return Control::Button;
    if (kind == Kind::PlayerBody) return Control::ModelLabel;
    if (model_choice(kind)) return Control::ModelChoice;
    // Goes by the value's text, so a plain on/off setting needs no entry in a table. It stands
    // before the slider and list tests, which is why kinds with "Off" among several options are
    // exempted by name.
    if ((row.value == "On" || row.value == "Off") && !off_is_an_option(kind)) return Control::Checkbox;
    if (kind == Kind::Teleport) return Control::Coordinate;
    if (row.item.slider()) return Control::Slider;
    if (kind == Kind::EdgeAntiAliasing) return samples.empty() ? Control::Stepper : Control::Choice;
    if (kind == Kind::VisualPreset || kind == Kind::GameplayPreset || fixed_choices(kind)) return Control::Choice;
    return Control::Stepper;
}

// IDs such as "##slider" and "##step" are the same for every row, so the caller has to give each
// row an ID scope of its own, or the controls of two rows would be taken for one.
Response widget(ImGuiContext& context, const menu::Row& row, menu::Menu& menu, std::span<const uint32_t> samples,
                std::vector<Edit>& edits) {
    const Current current_context(context);
    // Grouped so that a control made of several items, like the stepper, answers with one
    // rectangle.
    ImGui::BeginGroup();
    switch (control(row, samples)) {
        case Control::Button:
            if (ImGui::Button(row.value == "Enter" ? "Apply" : row.value.c_str()))
                edits.push_back(Edit{Edit::Apply{row.item, 1}});
            break;
        case Control::ModelLabel: model_label(row, menu); break;
        case Control::ModelChoice: model_combo(row, menu, edits); break;
        case Control::Checkbox: {
            bool ticked = row.value == "On";
            // `ticked` is only a local copy: a click sends one step whichever way it goes, and the
            // tick follows the row's value in a later frame.
            if (ImGui::Checkbox("##on", &ticked)) edits.push_back(Edit{Edit::Apply{row.item, 1}});
            break;
        }
        case Control::Coordinate: coordinate(row, menu, edits); break;
        // control() answers Slider only after slider() gave a range, so the dereference holds.
        case Control::Slider: slider(row, *row.item.slider(), edits); break;
        case Control::Choice: choice_box(row, *choices(row.item, samples), edits); break;
        case Control::Stepper: stepper(row, edits); break;
    }
    ImGui::EndGroup();
    return response_of_last_item();
}

double number(std::string_view text) {
    while (!text.empty() && !std::isdigit(static_cast<unsigned char>(text.back()))) text.remove_suffix(1);
    // "1.5x" gives 1.5. "Unlimited" has no digit, so nothing is left of it and the result is 0.
    return decimal(text).value_or(0);
}

std::optional<double> clock_minutes(std::string_view text) {
    const std::string_view trimmed = trim(text);
    const size_t colon = trimmed.find(':');
    // A plain number is not held to the length of a day here; when it was typed, text_slider()
    // clamps it to the slider's range.
    if (colon == std::string_view::npos) return decimal(text);
    const auto part = [](std::string_view digits) -> std::optional<uint16_t> {
        if (!digits.empty() && digits[0] == '-') return std::nullopt;
        const morvek_assets::Result<uint16_t> value = morvek_assets::parse_int<uint16_t>(digits);
        if (!value.ok()) return std::nullopt;
        return *value;
    };
    const std::optional<uint16_t> hours = part(trimmed.substr(0, colon));
    const std::optional<uint16_t> minutes = part(trimmed.substr(colon + 1));
    // "23:59" gives 1439 and "24:00" is refused. Single digits will do: "6:5" is 365.
    if (!hours || !minutes || *hours >= 24 || *minutes >= 60) return std::nullopt;
    return double(*hours) * 60 + double(*minutes);
}

std::string slider_text(const menu::Item& item, int32_t scale, double x) {
    const Kind kind = item.kind();
    if (kind == Kind::PoolingSpeed) return morvek_assets::format("{:.2}x", x / 100);
    // At scale 5 a slider value of 10 reads "50", and slider_value() divides a typed "50" back to
    // 10.
    const int32_t b = rounded(double(scale) * x);
    if (kind == Kind::StartTime) return morvek_assets::format("{:02}:{:02}", b / 60, b % 60);
    // 0 shows as a word, which finds its way back to 0 on both paths: number() finds no digit in
    // it, and slider_value() knows it by name in any letter case.
    if (kind == Kind::ReinforcementLimit && b == 0) return "Unlimited";
    return std::to_string(b);
}

std::optional<double> slider_value(const menu::Item& item, int32_t scale, std::string_view text) {
    const Kind kind = item.kind();
    // The unit is optional: "1.5x" and "1.5" both give 150.
    if (kind == Kind::PoolingSpeed) {
        while (!text.empty() && text.back() == 'x') text.remove_suffix(1);
        const std::optional<double> value = decimal(text);
        if (!value) return std::nullopt;
        return *value * 100;
    }
    if (kind == Kind::ReinforcementLimit) {
        if (lowercase(trim(text)) == "unlimited") return 0.0;
        return decimal(text);
    }
    if (kind == Kind::StartTime) return clock_minutes(text);
    const std::optional<double> value = decimal(text);
    // A scale of 0 is refused here, as the division below would not give a finite slider value.
    if (!value || scale == 0) return std::nullopt;
    return *value / scale;
}

Response available_ui(ImGuiContext& context, runtime::Runtime runtime, const menu::Item& item,
                      const std::function<void()>& contents) {
    const Current current_context(context);
    const std::optional<std::string_view> reason = runtime::unavailable(runtime, item);
    ImGui::BeginGroup();
    ImGui::BeginDisabled(reason.has_value());
    // Runs whether or not the item is available, so the layout is the same in both cases.
    contents();
    ImGui::EndDisabled();
    ImGui::EndGroup();
    const Response response = response_of_last_item();
    // The hover comes from the group's rectangle, because ImGui by default reports none for a
    // disabled item and the reason would never show.
    if (reason && response.hovered) tooltip(*reason);
    return response;
}

bool text_slider(const char* id, double& value, double minimum, double maximum, const std::string& shown,
                 const std::function<std::optional<double>(std::string_view)>& parse) {
    // The frame a Ctrl+click or a double-click started typing, kept in the
    // toolkit's storage; 0 while the slider shows.
    ImGuiStorage* storage = ImGui::GetStateStorage();
    // The ID includes the ID scope around the call, so sliders with the same `id` in different
    // scopes keep separate typing states.
    const ImGuiID typing = ImGui::GetID(id);
    const int started = storage->GetInt(typing, 0);
    if (started != 0) {
        const int frame = ImGui::GetFrameCount();
        // Focus is requested once, in the field's first frame, and may take a frame to arrive. An
        // inactive field is therefore tolerated up to started + 2: after a click in frame 100,
        // typing is given up in frame 103 at the earliest.
        if (frame == started + 1) ImGui::SetKeyboardFocusHere();
        std::array<char, 64> text{};
        // Copies at most 63 characters, so the last byte stays the terminating zero. The buffer is
        // filled anew in each frame, but ImGui edits its own copy while the field is active, so
        // typed text is not lost.
        std::copy_n(shown.begin(), std::min(shown.size(), text.size() - 1), text.begin());
        ImGui::PushID(id);
        const bool entered = ImGui::InputText("##typed", text.data(), text.size(),
                                              ImGuiInputTextFlags_AutoSelectAll | ImGuiInputTextFlags_EnterReturnsTrue);
        ImGui::PopID();
        // Enter, Escape or a click elsewhere ends typing; so does a focus
        // that never arrived.
        if (!ImGui::IsItemActive() && frame > started + 2) storage->SetInt(typing, 0);
        if (!entered) return false;
        // Cleared before the text is parsed, so a refused entry brings the slider back as well.
        storage->SetInt(typing, 0);
        const std::optional<double> typed = parse(text.data());
        if (!typed) return false;
        // 9999 typed into a slider that ends at 3600 becomes 3600, so `parse` need not know the
        // range.
        value = std::clamp(*typed, minimum, maximum);
        return true;
    }
    std::string format;
    // The text goes in as a printf format, where a single percent sign would start a conversion:
    // "50%" has to become "50%%". With no conversion in it, the slider shows exactly this text and
    // not the number.
    for (const char c : shown) format += c == '%' ? std::string("%%") : std::string(1, c);
    // Without NoRoundToFormat ImGui would round the value to the precision of the format. NoInput
    // turns off the slider's built-in typing, which the field above replaces.
    const bool changed = ImGui::SliderScalar(id, ImGuiDataType_Double, &value, &minimum, &maximum, format.c_str(),
                                             ImGuiSliderFlags_NoInput | ImGuiSliderFlags_NoRoundToFormat);
    // The footer promises a double-click; Ctrl+click types as the GUI's own
    // sliders do.
    if (ImGui::IsItemActivated() && (ImGui::GetIO().KeyCtrl || ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left))) {
        // The frame number is both the mark that typing has begun and the start of the count for
        // the focus above.
        storage->SetInt(typing, ImGui::GetFrameCount());
        // Ends the drag that this click began. The click may already have moved `value`, so a
        // caller must use it only when the result is true.
        ImGui::ClearActiveID();
        return false;
    }
    return changed;
}

void Flow::next(const char* label) {
    // The first button stays where the cursor is. Later calls measure from the item drawn last, so
    // next() belongs directly before each button, with nothing else drawn in between.
    if (first_) {
        first_ = false;
        return;
    }
    const ImGuiStyle& style = ImGui::GetStyle();
    // Passing true leaves out the part of the label after "##", which a button does not draw
    // either.
    const float width = ImGui::CalcTextSize(label, nullptr, true).x + style.FramePadding.x * 2;
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // Both sides are screen coordinates. A last button ending at 180, a spacing of 8 and a width
    // of 60 reach 248 and fit a right edge of 250; a width of 65 reaches 253, and without
    // SameLine() the button starts a new line.
    if (ImGui::GetItemRectMax().x + style.ItemSpacing.x + width <= right) ImGui::SameLine();
}

}  // namespace morvek_pc::settings::overlay
