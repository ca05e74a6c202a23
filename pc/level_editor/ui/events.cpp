// The "Events & audio" page: the project's events, each with its trigger and
// its queue of cues, edited in place; the workspace's end-of-frame commit
// makes one undo step of a change. Auditions and bank listings are left as
// the window's command for the application.
#include "pc/level_editor/ui/events.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <optional>
#include <utility>

#include "assets/format.h"
#include "core/clock.h"
#include "pc/level_editor/custom/ui.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/gui_context.h"
#include "pc/level_editor/ui/controls.h"

namespace morvek_pc::level_editor {

namespace events_page {

using morvek_assets::format;
namespace actions = project::actions;
namespace triggers = project::triggers;

constexpr uint32_t kNoTicks = 0;
// Indexed by the game's number: one game has banks 0 to 18, the other 0 to 23.
constexpr uint64_t kLastBank[] = {18, 23};  // by game
constexpr uint16_t kLastSound = 2047;
constexpr uint8_t kLastLevel = 127;
constexpr uint16_t kLastMinute = 1439;
constexpr float kCueMargin = 6;
constexpr const char* kAudioFirst = "Import audio in the Assets workspace first";
// The position in this list is what a music cue stores as its track, so reordering the names would
// make saved cues point at other tracks.
constexpr std::array<const char*, 8> kSecondGameTracks = {
    "Character selection", "Options", "Editor menu", "Boss battle", "Final battle",
    "Editor \xE2\x80\x94 landscape", "Editor \xE2\x80\x94 settlement", "Editor \xE2\x80\x94 cave / ship"};
// Must stay in the order of WeatherMode's values, because the weather cue casts between a label's
// position and the mode.
constexpr std::array<const char*, 7> kWeatherLabels = {"Original",  "Clear",     "Rain",    "Snow",
                                                       "Rainstorm", "Snowstorm", "Blizzard"};

using ui::controls::drag;
using ui::controls::slider;

// The emphasised text colour of the studio's look.
void strong(const std::string& text) { ImGui::TextColored(ImVec4(1, 1, 1, 1), "%s", text.c_str()); }

// A combo over `labels` showing `current` (or `none`); the picked position.
template <class Labels>
std::optional<size_t> choose(const char* id, const Labels& labels, std::optional<size_t> current, const char* none) {
    // Stays empty unless a row is clicked in this frame, so the caller can tell "no change" from a
    // pick. Clicking the current row also counts as a pick.
    std::optional<size_t> picked;
    // A position past the last label shows `none` instead of reading beyond the list.
    const char* shown = current && *current < std::size(labels) ? labels[*current] : none;
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo(id, shown)) {
        for (size_t i = 0; i < std::size(labels); ++i) {
            ImGui::PushID(int(i));
            if (ImGui::Selectable(labels[i], current == i)) picked = i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    return picked;
}

// Both values are pulled into 0 to 127 whenever they are drawn, so a stored 200 becomes 127.
void volume_and_pan(uint8_t& volume, uint8_t& pan) {
    slider<uint8_t>("Volume", volume, 0, kLastLevel);
    slider<uint8_t>("Pan", pan, 0, kLastLevel);
}

// One audio asset is enough. action_default looks for the same kind, so when this is true it finds
// an asset for the two custom entries.
bool has_audio(const custom::Assets& assets) {
    return std::any_of(assets.begin(), assets.end(),
                       [](const auto& entry) { return entry.second.kind == custom::Kind::Audio; });
}

// The kind menu: the custom entries only with an audio asset to play.
void kind_menu(project::Action& action, const custom::Assets& assets) {
    // The menu works in positions of kMenuLabels, not in the variant's own indices; menu_position
    // translates the one into the other.
    const size_t current = ui::events::menu_position(action);
    const bool audio = has_audio(assets);
    // Tall enough for all eleven kinds without scrolling.
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (!ImGui::BeginCombo("##cue-kind", ui::events::kMenuLabels[current], ImGuiComboFlags_HeightLargest)) return;
    for (size_t i = 0; i < std::size(ui::events::kMenuLabels); ++i) {
        // Positions 9 and 10 are the custom sound and custom music that action_default builds.
        // Moving entries in the menu means changing this bound and those cases together.
        const bool custom_entry = i >= 9;
        ImGui::PushID(int(i));
        ImGui::BeginDisabled(custom_entry && !audio);
        // A different kind replaces the whole action with its defaults and drops the old kind's
        // values. Picking the current kind again is ignored, so its values survive.
        if (ImGui::Selectable(ui::events::kMenuLabels[i], i == current) && i != current)
            action = ui::events::action_default(i, assets);
        ImGui::EndDisabled();
        // ImGui reports no hover on a disabled item without this flag, so the tooltip that
        // explains the dimming would not appear.
        if (custom_entry && !audio && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
            ImGui::SetTooltip("%s", kAudioFirst);
        ImGui::PopID();
    }
    ImGui::EndCombo();
}

// The order matters: the game is chosen first, since it sets the bank limit, and the bank is in
// range before it is used to request or look up a listing.
void sound_controls(Editor& editor, actions::Sound& sound) {
    ImGuiContext& context = *ImGui::GetCurrentContext();
    ui::events::game(context, sound.game);
    // The mask keeps the index inside the two entries of kLastBank.
    const size_t game = size_t(sound.game) & 1;
    // Because drag clamps on drawing, changing from the game with 24 banks to the one with 19
    // turns a stored bank 23 into 18 at once.
    drag<uint64_t>("##bank", sound.bank, 0, kLastBank[game], 0.25f, "Bank %llu");
    drag<uint16_t>("##sound", sound.id, 0, kLastSound, 0.25f, "Sound ID %u");
    // Only asks for the listing. The names are looked up below in bank_sounds under the same game
    // and bank, and the menu appears once an entry is there.
    if (ImGui::Button("Browse sounds in this bank"))
        editor.request(Command{Command::LoadBank{uint8_t(game), sound.bank}});
    const auto listed = editor.bank_sounds.find({uint8_t(game), sound.bank});
    if (listed != editor.bank_sounds.end()) {
        const auto& entries = listed->second;
        // Looked up by sound id, not by position. An id that the bank does not list keeps its
        // value and shows the prompt instead of a name.
        const auto chosen = std::find_if(entries.begin(), entries.end(),
                                         [&](const auto& entry) { return entry.first == sound.id; });
        ImGui::SetNextItemWidth(-FLT_MIN);
        if (ImGui::BeginCombo("##bank-sound", chosen == entries.end() ? "Choose a sound\xE2\x80\xA6"
                                                                       : chosen->second.c_str())) {
            for (size_t i = 0; i < entries.size(); ++i) {
                ImGui::PushID(int(i));
                if (ImGui::Selectable(entries[i].second.c_str(), entries[i].first == sound.id))
                    sound.id = entries[i].first;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
    }
    volume_and_pan(sound.volume, sound.pan);
}

void music_controls(const Editor& editor, actions::Music& music) {
    ui::events::game(*ImGui::GetCurrentContext(), music.game);
    // Holds pointers into the editor's track labels or the constant table, so it must not outlive
    // this call.
    std::vector<const char*> names;
    if (music.game == project::Game::Morvek)
        for (const std::string& label : editor.track_labels) names.push_back(label.c_str());
    else
        names.assign(kSecondGameTracks.begin(), kSecondGameTracks.end());
    // With eight names a stored track 20 becomes 7. The empty case is handled apart because size()
    // - 1 would wrap to a huge number; the track then becomes 0.
    music.track = std::min<uint64_t>(music.track, names.empty() ? 0 : names.size() - 1);
    // After the clamp this test fails only when there are no names, and the prompt is shown.
    const char* shown = music.track < names.size() ? names[music.track] : "Choose music\xE2\x80\xA6";
    ImGui::SetNextItemWidth(-FLT_MIN);
    if (ImGui::BeginCombo("##track", shown)) {
        for (size_t i = 0; i < names.size(); ++i) {
            ImGui::PushID(int(i));
            if (ImGui::Selectable(names[i], i == music.track)) music.track = i;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
}

// Decides which cues get the "Audition cue" button. Stopping the music counts as well; messages,
// weather, time, flags and the mission's end do not.
bool audible(const project::Action& action) {
    return std::holds_alternative<actions::Sound>(action) || std::holds_alternative<actions::Music>(action) ||
           std::holds_alternative<actions::StopMusic>(action) ||
           std::holds_alternative<actions::CustomSound>(action) ||
           std::holds_alternative<actions::CustomMusic>(action);
}

// Edits the trigger's current alternative in place. A Start trigger matches no branch, as it has
// nothing to set.
void trigger_controls(project::Trigger& trigger, uint64_t characters) {
    ImGuiContext& context = *ImGui::GetCurrentContext();
    if (auto* after = std::get_if<triggers::AfterTicks>(&trigger)) {
        ui::events::ticks_control(context, after->ticks, "After");
    } else if (auto* region = std::get_if<triggers::Enter>(&trigger)) {
        ImGui::TextWrapped("World coordinates; Y increases downward. Region boundaries are inclusive.");
        constexpr std::array<const char*, 3> kAxes = {"X", "Y", "Z"};
        // Splits what is left after 80 pixels for the axis letter, "to" and the gaps: 300
        // available gives two fields of 110. At 180 the share would be 50, so the minimum of 60
        // applies.
        const float width = std::max(60.0f, (ImGui::GetContentRegionAvail().x - 80) / 2);
        for (size_t axis = 0; axis < 3; ++axis) {
            ImGui::PushID(int(axis));
            ImGui::TextUnformatted(kAxes[axis]);
            ImGui::SameLine();
            ImGui::SetNextItemWidth(width);
            drag<int32_t>("##min", region->min[axis], -ui::events::kWorldBound, ui::events::kWorldBound, 100, "%d");
            ImGui::SameLine();
            ImGui::TextUnformatted("to");
            ImGui::SameLine();
            ImGui::SetNextItemWidth(width);
            drag<int32_t>("##max", region->max[axis], -ui::events::kWorldBound, ui::events::kWorldBound, 100, "%d");
            ImGui::PopID();
        }
    } else if (auto* defeated = std::get_if<triggers::Defeated>(&trigger)) {
        // Characters run from 1 to the count less one, so a count of 5 allows 1 to 4. The inner
        // maximum keeps the upper end at 1 or more for a count of 0 or 1, because std::clamp needs
        // its low bound not to exceed the high one.
        drag<uint64_t>("##character", defeated->character, 1, std::max<uint64_t>(characters, 2) - 1, 1,
                       "Character %llu");
    } else if (auto* flag = std::get_if<triggers::Flag>(&trigger)) {
        ui::events::flag(context, flag->name, flag->value);
    }
}

// Where the cue list's buttons ask for a change, applied after the list.
struct Requests {
    // Both are positions in the list as it was drawn this frame, so they have to be applied before
    // anything else changes it.
    std::optional<size_t> remove;
    std::optional<size_t> move_up;  // swaps it with the one before
};

// The cue is a reference into the event's list, and the caller is still looping over that list.
// Erasing or swapping here would disturb both, so the buttons only fill in requests.
void cue_editor(Editor& editor, project::Cue& cue, size_t index, Requests& requests) {
    ImGuiContext& context = *ImGui::GetCurrentContext();
    // A.
    strong(format("Cue {}", index + 1));
    // The first cue has nothing before it to swap with, so it gets no arrow.
    if (index > 0) {
        ImGui::SameLine();
        if (ImGui::SmallButton("\xE2\x86\x91")) requests.move_up = index;
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("Remove")) requests.remove = index;
    // B.
    ui::events::ticks_control(context, cue.delay, "Delay");
    // C and D.
    ui::events::action(context, editor, cue.action);
    // E.
    if (audible(cue.action) && ImGui::Button("Audition cue")) editor.request(Command{Command::Cue{cue.action}});
}

// The toolkit's group frame: an outline `kCueMargin` around its contents.
template <class Body>
void group_frame(Body body) {
    // The top left corner is noted before anything is drawn, while the outline waits until the
    // body has run, because its height is known only then.
    const ImVec2 start = ImGui::GetCursorScreenPos();
    // ImGui adds the item spacing after each item, so it is taken off here: with a spacing of 4, a
    // spacer of 2 plus that 4 makes the margin of 6.
    ImGui::Dummy(ImVec2(0, kCueMargin - ImGui::GetStyle().ItemSpacing.y));
    ImGui::Indent(kCueMargin);
    ImGui::BeginGroup();
    body();
    ImGui::EndGroup();
    ImGui::Unindent(kCueMargin);
    // Taken from the window rather than the body, so the frames of a list end at the same right
    // edge whatever they hold.
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    // GetItemRectMax refers to the last item, which is the group just closed. It has to be read
    // before another item is added.
    const ImVec2 end(right, ImGui::GetItemRectMax().y + kCueMargin);
    ImGui::GetWindowDrawList()->AddRect(start, end, ImGui::GetColorU32(ImGuiCol_Border), 4);
    // Moves the cursor past the lower margin, so the next frame starts below this outline and not
    // on it.
    ImGui::Dummy(ImVec2(0, kCueMargin - ImGui::GetStyle().ItemSpacing.y));
}

}  // namespace events_page

namespace ui::events {

using namespace events_page;

// The label is both the visible text and the id scope, which lets a cue hold a "Delay" and a
// "Display" control although both drags are named "##ticks".
void ticks_control(ImGuiContext& context, uint32_t& ticks, std::string_view label) {
    const CurrentContext current(context);
    ImGui::PushID(label.data(), label.data() + label.size());
    // Formatted in two stages: the label goes in here and "%u" is left for ImGui, so "After" gives
    // "After 30 ticks". The label must therefore hold no percent sign.
    const std::string shown = format("{} %u ticks", label);
    // Pulls the stored count into 0 to project::kHour when drawn; a caller that needs a higher
    // minimum has to apply it afterwards.
    drag<uint32_t>("##ticks", ticks, kNoTicks, project::kHour, 0.25f, shown.c_str());
    const std::string seconds = format("{:.2} s", double(ticks) / double(morvek_core::clock::kUpdatesPerSecond));
    // Measured before it is placed, so that the seconds move to the next line when the space
    // beside the drag is too narrow for them.
    const float width = ImGui::CalcTextSize(seconds.c_str()).x;
    ImGui::SameLine();
    if (ImGui::GetContentRegionAvail().x < width) ImGui::NewLine();
    ImGui::TextUnformatted(seconds.c_str());
    ImGui::PopID();
}

// Serves both the flag trigger and the flag cue. The ids are fixed, so two of these need different
// id scopes; the cue list gives each cue its own.
void flag(ImGuiContext& context, std::string& name, bool& value) {
    const CurrentContext current(context);
    ImGui::InputText("##flag-name", &name);
    ImGui::Checkbox("Flag is set", &value);
}

// Changes only the game. A bank or track chosen for the other game stays as it is until the caller
// clamps it, which the sound and music controls do right after this call.
void game(ImGuiContext& context, project::Game& game) {
    const CurrentContext current(context);
    if (ImGui::Selectable("Morvek", game == project::Game::Morvek, 0, ImGui::CalcTextSize("Morvek")))
        game = project::Game::Morvek;
    ImGui::SameLine();
    if (ImGui::Selectable("Morvek 2", game == project::Game::Morvek2, 0, ImGui::CalcTextSize("Morvek 2")))
        game = project::Game::Morvek2;
}

// The kind menu runs first because it may replace the action. The get_if calls after it then see
// the new alternative, and no pointer into the old one is kept.
void action(ImGuiContext& context, Editor& editor, project::Action& action) {
    const CurrentContext current(context);
    const custom::Assets& assets = editor.project.assets;
    // C.
    kind_menu(action, assets);
    // D.
    if (auto* message = std::get_if<actions::Message>(&action)) {
        // Three lines of text plus the frame's padding above and below.
        const float rows = ImGui::GetTextLineHeight() * 3 + ImGui::GetStyle().FramePadding.y * 2;
        ImGui::InputTextMultiline("##message", &message->text, ImVec2(-1, rows));
        ticks_control(context, message->ticks, "Display");
        // The shared control allows 0 ticks, but a message is kept at 1 or more, so dragging it to
        // 0 stores 1.
        message->ticks = std::max<uint32_t>(message->ticks, 1);
    } else if (auto* sound = std::get_if<actions::Sound>(&action)) {
        sound_controls(editor, *sound);
    } else if (auto* music = std::get_if<actions::Music>(&action)) {
        music_controls(editor, *music);
    } else if (auto* custom_sound = std::get_if<actions::CustomSound>(&action)) {
        custom::ui::audio_choice(context, custom_sound->asset, assets);
        volume_and_pan(custom_sound->volume, custom_sound->pan);
    } else if (auto* custom_music = std::get_if<actions::CustomMusic>(&action)) {
        custom::ui::audio_choice(context, custom_music->asset, assets);
    } else if (auto* weather = std::get_if<actions::Weather>(&action)) {
        // The position picked is the mode's value. A mode without a label would show the first one
        // and stay unchanged until a row is picked.
        if (const auto picked = choose("##weather", kWeatherLabels, size_t(weather->mode), kWeatherLabels[0]))
            weather->mode = settings::weather::WeatherMode(*picked);
    } else if (auto* time = std::get_if<actions::TimeOfDay>(&action)) {
        controls::slider<uint16_t>("Minute of day", time->minute, 0, kLastMinute);
    } else if (auto* set = std::get_if<actions::Flag>(&action)) {
        flag(context, set->name, set->value);
    }
}

// The page compares `kind` with the trigger's variant index, so the cases follow the order of the
// variant's alternatives. The centre is used by the region alone, the character count and selected
// actor by Defeated alone.
project::Trigger trigger_default(size_t kind, const campaign::Point& centre, uint64_t characters,
                                 size_t selected_actor) {
    const auto [x, y, z] = centre;
    switch (kind) {
        case 1: return triggers::AfterTicks{30};
        // Y grows downward, so the box reaches 3000 above the centre and 1000 below it. Around
        // cell (2, 3) on ground 0, the centre (5000, 0, -7000) gives (4000, -3000, -8000) to
        // (6000, 1000, -6000), as wide and deep as the cell.
        case 2: return triggers::Enter{{x - 1000, y - 3000, z - 1000}, {x + 1000, y + 1000, z + 1000}};
        case 3:
            // Character 0 cannot be the target: a selected actor of 0 becomes 1, and 9 among 5
            // characters becomes 4. With fewer than two characters there is no target, so the
            // choice falls through to a flag trigger.
            if (characters > 1)
                return triggers::Defeated{std::min<uint64_t>(std::max<uint64_t>(selected_actor, 1), characters - 1)};
            [[fallthrough]];
        case 4: return triggers::Flag{"gate_open", true};
        default: return triggers::Start{};
    }
}

// Takes the first audio asset in the map's order for the two custom kinds. Without one the key
// stays empty, which the kind menu prevents by dimming those entries.
project::Action action_default(size_t menu, const custom::Assets& assets) {
    std::string audio;
    for (const auto& [key, asset] : assets)
        if (asset.kind == custom::Kind::Audio) {
            audio = key;
            break;
        }
    // The cases are positions in kMenuLabels. Position 0, and a number beyond the menu, gives the
    // message.
    switch (menu) {
        // The same sound that "Add cue" puts into a new cue; change both together to keep them
        // alike.
        case 1: return actions::Sound{project::Game::Morvek, 0, 11, 100, 64};
        case 2: return actions::Music{project::Game::Morvek, 0};
        case 3: return actions::StopMusic{};
        case 4: return actions::Weather{settings::weather::WeatherMode::Rain};
        case 5: return actions::TimeOfDay{720};
        // Minute 720 is 12:00.
        case 6: return actions::Flag{"gate_open", true};
        case 7: return actions::Complete{};
        case 8: return actions::Fail{};
        case 9: return actions::CustomSound{audio, 100, 64};
        case 10: return actions::CustomMusic{audio};
        default: return actions::Message{"Message", 120};
    }
}

// The inverse of action_default: the entry of kMenuKinds at a position must be the variant index
// of the action built for that position. Each action kind needs an entry there, because the kind
// menu uses the result to index its labels.
size_t menu_position(const project::Action& action) {
    const auto found = std::find(std::begin(kMenuKinds), std::end(kMenuKinds), uint8_t(action.index()));
    return size_t(found - std::begin(kMenuKinds));
}

// Positions outside the list are ignored. With cues A, B, C, a move_up of 2 gives A, C, B, while a
// move_up of 0 changes nothing.
void rearrange(std::vector<project::Cue>& cues, std::optional<size_t> remove, std::optional<size_t> move_up) {
    // A removal wins over a move asked in the same frame.
    if (remove && *remove < cues.size())
        cues.erase(cues.begin() + std::ptrdiff_t(*remove));
    else if (!remove && move_up && *move_up > 0 && *move_up < cues.size())
        std::swap(cues[*move_up - 1], cues[*move_up]);
}

}  // namespace ui::events

void Editor::events(ImGuiContext& context) {
    const CurrentContext current(context);
    auto& list = project.events;
    ImGui::TextUnformatted("Events & cue queues");
    ImGui::BeginDisabled(list.size() >= project.limits.events);
    if (ImGui::Button("Add event")) {
        // The size before the push is the position of the new event, so it becomes the selected
        // one.
        selected_event = list.size();
        list.push_back(project::Event::defaults());
    }
    ImGui::EndDisabled();
    ImGui::SameLine();
    // An empty list also fails this test, so the button can only be pressed while the selection is
    // a valid position to erase.
    ImGui::BeginDisabled(selected_event >= list.size());
    if (ImGui::Button("Delete event")) {
        list.erase(list.begin() + std::ptrdiff_t(selected_event));
        // Selects the event before the deleted one: removing 2 selects 1. Removing 0 keeps 0,
        // which is the next event or, in an empty list, no event at all.
        selected_event = selected_event > 0 ? selected_event - 1 : 0;
    }
    ImGui::EndDisabled();
    for (size_t i = 0; i < list.size(); ++i) {
        // The position keeps events of the same name apart, since ImGui would otherwise derive one
        // id from equal names.
        ImGui::PushID(int(i));
        if (ImGui::Selectable(list[i].name.c_str(), i == selected_event)) selected_event = i;
        ImGui::PopID();
    }
    const campaign::Point centre = ui::controls::placement_point(*this);
    const uint64_t characters = project.actor_count();
    // Covers the empty list and a selection past its end. It must come before the reference below
    // is taken; no disabled block or id is open here, so leaving is allowed.
    if (selected_event >= list.size()) return;
    // Stays valid to the end of the method because the list of events is not resized after this
    // point.
    project::Event& event = list[selected_event];
    ImGui::Spacing();
    ImGui::Separator();
    ImGui::SetNextItemWidth(-FLT_MIN);
    ImGui::InputText("##event-name", &event.name);
    ImGui::Checkbox("Enabled", &event.enabled);
    ImGui::SameLine();
    ImGui::Checkbox("Run once", &event.once);
    // Replaces the trigger only when a different kind is picked; choosing the current one again
    // would otherwise reset its region, character or flag.
    if (const auto kind = events_page::choose("##studio-trigger", ui::events::kTriggerLabels,
                                              event.trigger.index(), ui::events::kTriggerLabels[0]);
        kind && *kind != event.trigger.index())
        event.trigger = ui::events::trigger_default(*kind, centre, characters, selected_actor);
    // Drawn after the menu, so the controls already belong to a kind picked in this frame.
    events_page::trigger_controls(event.trigger, characters);
    ImGui::TextWrapped(
        "Repeating regions and flags trigger on entry/change. Time and delays use 30 logic ticks per second.");
    ImGui::Separator();
    ImGui::TextUnformatted("Cue queue");
    ImGui::TextWrapped("Each delay follows the previous cue. Simultaneous cues run in list order.");
    events_page::Requests requests;
    for (size_t i = 0; i < event.cues.size(); ++i) {
        // The extra "cue" scope keeps these ids apart from those of the event list above, which
        // are numbered from 0 as well.
        ImGui::PushID("cue");
        ImGui::PushID(int(i));
        events_page::group_frame([&] { events_page::cue_editor(*this, event.cues[i], i, requests); });
        ImGui::PopID();
        ImGui::PopID();
    }
    // Applied once the loop has ended, when no reference to a cue is in use any more.
    ui::events::rearrange(event.cues, requests.remove, requests.move_up);
    // Tests the size after the rearranging, so removing a cue from a full queue frees the button
    // in the same frame.
    ImGui::BeginDisabled(event.cues.size() >= project.limits.cues);
    // The new cue waits 30 ticks after the one before it, one second at the rate the page states.
    if (ImGui::Button("Add cue"))
        event.cues.push_back({30, project::actions::Sound{project::Game::Morvek, 0, 11, 100, 64}});
    ImGui::EndDisabled();
}

}  // namespace morvek_pc::level_editor
