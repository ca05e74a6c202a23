/*
 * Shows the current front-end page inside a Dear ImGui context and turns mouse input into commands
 * or events. A call samples the shop lighting, decides whether the page must be painted again, and
 * paints it either as a recorded frame or as pixels uploaded under one texture name. It then
 * places the picture, draws labels, caption and key help over it, and finally handles buttons and
 * clicks. The painted result is kept between calls, so an unchanged page is only drawn again, not
 * repainted. The caption and placement helpers change no state of the page.
 */
#include "pc/frontend/screen.h"

#include <imgui.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <optional>
#include <utility>
#include <variant>

#include "assets/format.h"
#include "pc/campaign/campaign.h"
#include "pc/fonts/install.h"
#include "pc/fonts/paint.h"
#include "pc/frontend/gpu.h"
#include "pc/frontend/labels.h"
#include "pc/renderer/overlay.h"
#include "pc/settings/settings.h"

namespace morvek_pc::frontend::screen {

namespace {

using morvek_assets::format;
using Tag = Page::Tag;

constexpr std::array<std::string_view, 4> kTitleRows = {"Begin mission", "Ninja training", "Mission editor",
                                                        "Options"};
// The position is the option number: value_name picks its list by 1, 2 and 9, so moving a row here
// means changing that switch too.
constexpr std::array<std::string_view, 10> kOptionRows = {
    "Records",          "Difficulty",           "Sound: stereo / mono",  "Music and effects volume",
    "Sound test",       "Controller layout",    "Controller vibration",  "Load / save progress",
    "Automatic saving", "Language"};
// Indexed by item kind, the number found in the shop's order and in a stage's reward slot;
// reordering would mislabel items.
constexpr std::array<std::string_view, kItemKinds> kItemNames = {
    "Grappling hook", "Shuriken",     "Caltrops",    "Healing potion",      "Grenade",
    "Smoke bomb",     "Mine",         "Poisoned rice", "Colored rice",      "Sleeping gas",
    "Resurrection",   "Disguise",     "Protection",  "Speed scroll",        "Decoy",
    "Eight-way shuriken", "Ninja dog", "Fire-eater scroll", "Ninja flute", "Ninja armour"};
constexpr std::array<std::string_view, 3> kDifficulties = {"Easy", "Normal", "Hard"};
constexpr std::array<std::string_view, 2> kOutputs = {"Stereo", "Mono"};
constexpr std::array<std::string_view, 4> kLanguages = {"日本語 / Japanese", "English", "Français / French",
                                                        "Italiano / Italian"};
constexpr std::array<std::string_view, 2> kSwitches = {"On", "Off"};
constexpr std::array<std::string_view, 2> kHeroes = {"Vendaryo", "Quira"};

// Lookup that tolerates bad indices: anything from N upward gives an empty view, so captions lose
// a word instead of reading past the list. The views point at string literals and stay valid.
template <size_t N>
std::string_view at(const std::array<std::string_view, N>& list, uint64_t i) {
    return i < N ? list[i] : std::string_view();
}

// Empty when the mission has no stage entry or the entry's index lies beyond the loaded stages.
std::string mission_title(const campaign::Campaign& campaign, uint64_t mission) {
    const auto* entry = preparation::stage_of(campaign, mission);
    if (!entry || entry->index >= campaign.stages.size()) return {};
    return campaign.stages[entry->index].title;
}

// Mission 0 is the training. The reward part appears only for rank 4 on a stage that has a reward
// slot, while the hint after Enter is chosen in order: a randomized campaign first, then training,
// then whether this was the last mission. A randomized run of the last mission therefore says
// "next roll", not "main menu".
std::string results_caption(const campaign::Campaign& campaign) {
    const uint64_t mission = campaign.options.mission;
    const bool training = mission == 0;
    std::string reward;
    if (const auto* results = std::get_if<campaign::screen::Results>(&campaign.screen)) {
        constexpr int16_t kTopRank = 4;
        const auto* stage = preparation::stage_of(campaign, mission);
        // The sign is tested before the cast below: a slot of -1 would turn into a huge unsigned
        // index and leave a reward text with no item name.
        if (results->report.breakdown.grade == kTopRank && stage && stage->reward_slot() >= 0)
            reward = format(" \u2014 Grand Master reward: {}", item_name(uint64_t(stage->reward_slot())));
    }
    const bool roll = campaign.randomized.has_value();
    std::string_view next;
    if (roll)
        next = "next roll";
    else if (training)
        next = "train again";
    else
        next = mission >= uint64_t(morvek_core::progress::kLastMission) ? "main menu" : "next mission";
    return format("{}{} \u2014 Enter: {}    Space / Start / R / F5: retry    Esc: menu",
                  training ? "Training results" : "Mission results", reward, next);
}

std::string movie_caption(morvek_assets::frontend::Movie movie) {
    using morvek_assets::frontend::Movie;
    constexpr std::string_view kSkip = " \u2014 Enter or Esc to skip";
    switch (movie) {
        case Movie::Opening: return format("Opening{}", kSkip);
        case Movie::Training: return format("Ninja training{}", kSkip);
        case Movie::FirstHeroEnding: return "Vendaryo epilogue";
        case Movie::SecondHeroEnding: return "Quira epilogue";
        case Movie::ThirdEnding: return format("Credits{}", kSkip);
    }
    return {};
}

// One shared empty set with static lifetime, so show can bind a reference to it when the asset
// pack is off or has no replacements loaded.
const draw::SharedReplacements& no_replacements() {
    static const draw::SharedReplacements none = std::make_shared<const draw::Replacements>();
    return none;
}

// Relies on the context's UserData holding a Gallery or null; the cast cannot check this, and
// callers test the result for null.
renderer::overlay::Gallery* gallery_of(const ImGuiIO& io) {
    return static_cast<renderer::overlay::Gallery*>(io.UserData);
}

// Centred on (x, y).
void centred_text(ImDrawList& list, ImFont* font, float size, float x, float y, ImU32 colour,
                  const std::string& text) {
    // The fallback is the current context's font, so the right context must already be set.
    if (!font) font = ImGui::GetFont();
    const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.c_str());
    list.AddText(font, size, ImVec2(x - extent.x / 2, y - extent.y / 2), colour, text.c_str());
}

constexpr ImGuiWindowFlags kRowFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                       ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings |
                                       ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav;

// An undecorated row of buttons anchored at the bottom centre, `lift` points
// above the screen's edge.
template <class Body>
void button_row(const char* id, const Rect& screen, float lift, Body&& body) {
    // The pivot (0.5, 1) puts the window's bottom centre at this point, so the row stays centred
    // and grows upward whatever size its buttons need.
    ImGui::SetNextWindowPos(ImVec2((screen.left + screen.right) / 2, screen.bottom - lift), ImGuiCond_Always,
                            ImVec2(0.5f, 1.0f));
    // Dear ImGui wants End after Begin even when Begin returns false, hence only the body is
    // conditional.
    if (ImGui::Begin(id, nullptr, kRowFlags)) body();
    ImGui::End();
}

}  // namespace

std::string_view item_name(uint64_t kind) { return at(kItemNames, kind); }
std::string_view title_row(uint64_t row) { return at(kTitleRows, row); }
std::string_view option_row(uint64_t option) { return at(kOptionRows, option); }

// Difficulty, sound output and language have their own lists; other options fall back to the
// switch names. Option 9 with value 1 gives "English", option 6 with value 0 gives "On", and a
// value past its list gives an empty name.
std::string_view value_name(uint64_t option, uint64_t value) {
    switch (option) {
        case 1: return at(kDifficulties, value);
        case 2: return at(kOutputs, value);
        case 9: return at(kLanguages, value);
        default: return at(kSwitches, value);
    }
}

// The text line under the picture, chosen by page. Cursors count from 0, so layouts are shown with
// 1 added. The final return covers a tag outside the listed cases.
std::string caption(const Frontend& f, const campaign::Campaign& campaign) {
    switch (f.page.tag) {
        case Tag::Title:
            if (f.title.menu) return std::string(title_row(f.title.cursor));
            return "Morvek: Kelvash Dravel \u2014 press Enter";
        case Tag::Character: return format("Select character \u2014 {}", at(kHeroes, f.characters.selected));
        case Tag::Missions:
            return format("Mission {}: {} \u2014 layout {}", f.mission, mission_title(campaign, f.mission),
                          f.layout_cursor + 1);
        case Tag::Options: return std::string(option_row(f.options_cursor));
        case Tag::Choice:
            return format("{} \u2014 {}", option_row(f.parent_option), value_name(f.parent_option, f.value_cursor));
        case Tag::Volume:
            return format("Music {} / 127    Effects {} / 127 \u2014 Enter applies, Esc restores",
                          uint32_t(f.preferences.music), uint32_t(f.preferences.effects));
        case Tag::Controls:
            return format("Controller layout {} \u2014 Enter applies, Esc cancels", f.value_cursor + 1);
        case Tag::MusicTest: {
            const bool effects = f.row_cursor == 1;
            return format("{} {} \u2014 left/right changes, Enter plays", effects ? "Effect" : "Music",
                          f.music_test[effects ? 1 : 0]);
        }
        case Tag::Records: return format("Records \u2014 {}", at(kHeroes, f.row_cursor));
        case Tag::MemoryCard: return f.value_cursor == 0 ? "Load saved campaign" : "Save current campaign";
        case Tag::Blank: return "Mission editor \u00b7 Enter to open \u00b7 Esc returns to title";
        case Tag::Movie: return movie_caption(f.page.movie);
        case Tag::Results: return results_caption(campaign);
        case Tag::Briefing:
            return format("{} \u2014 Enter / Start: skip briefing",
                          labels::mission(f.language_index, campaign.options.mission));
        case Tag::Shop: {
            // The cursor is a slot, not an item kind; the shop's order translates it. A cursor
            // past the slots leaves the name empty instead of indexing the order out of range.
            const std::string_view item = campaign.cursor < preparation::kSlots
                                              ? item_name(campaign.shop.order[campaign.cursor])
                                              : std::string_view();
            return format("{} \u2014 {}", labels::mission(f.language_index, campaign.options.mission), item);
        }
    }
    return {};
}

// A pending notice replaces the help text entirely. Otherwise the confirm and back names swap
// together with the setting, so the two are never the same button.
std::string key_help(const Frontend& f, bool circle_confirm) {
    if (!f.notice.empty()) return f.notice;
    const std::string_view confirm = circle_confirm ? "East" : "South";
    const std::string_view back = circle_confirm ? "South" : "East";
    if (f.page.tag == Tag::Shop)
        return format("Arrows: item   Enter / {}: take   R / West: return   Space / Start: begin   Esc / {}: cancel",
                      confirm, back);
    return format("Arrows: select   Enter / {}: confirm   Esc / {}: back   F6: quick launcher   F1: PC settings",
                  confirm, back);
}

// Fits a 4:3 picture above a strip reserved for text and buttons, limited by width or by the
// height left over. In a 1280 by 720 window the title reserves 100, so the picture is min(960,
// 620) = 620 high and about 827 wide. Its centre is at y 360 - 50 = 310, which makes it span 0 to
// 620 with the strip below. The lower bound of 1 keeps the height positive when the window is
// shorter than the strip.
Placement place(const Rect& screen, Page::Tag page, bool compact) {
    float strip = 60;
    if (compact)
        strip = 0;
    else if (page == Tag::Title)
        strip = 100;
    else if (page == Tag::Shop)
        strip = 90;
    const float height = std::max(1.0f, std::min((screen.right - screen.left) * 0.75f, (screen.bottom - screen.top) - strip));
    const float width = height * 4 / 3;
    const float x = (screen.left + screen.right) / 2;
    const float y = (screen.top + screen.bottom) / 2 - strip / 2;
    return {{x - width / 2, y - height / 2, x + width / 2, y + height / 2}, strip};
}

}  // namespace morvek_pc::frontend::screen

namespace morvek_pc::frontend {

// Switches to the given context and must put the previous one back on both exits. The returned
// command is empty when nothing was chosen, when the view is compact, or when input is not yet
// accepted; title buttons report through events instead.
std::optional<campaign::Command> Frontend::show(ImGuiContext& context, const campaign::Campaign& campaign,
                                                bool interactive, bool compact, const settings::Settings& settings) {
    using campaign::Command;
    using screen::Rect;
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    ImGuiIO& io = ImGui::GetIO();

    caption_option = settings.subtitle_language ? uint8_t(*settings.subtitle_language) : kNoLanguage;
    // The shop's room lighting follows the page's clock.
    std::optional<room::Lighting> sampled;
    // Ticks become seconds at 60 per second. Other pages leave the sample empty, which clears the
    // stored lighting below.
    if (page.tag == Page::Tag::Shop) sampled = room::Lighting::sample(settings.graphics, page_ticks / 60.0, room);
    if (lighting) {
        // A repaint is due when the lighting changed or has gone. An equal sample keeps the
        // painted page, so still lighting costs nothing.
        if (!sampled || *sampled != *lighting) repaint = true;
        lighting = sampled;
    } else if (sampled) {
        lighting = sampled;
        repaint = true;
    }
    const bool pack = settings.graphics.asset_pack;
    // Recording is chosen for sharp text, a non-empty replacement set in use, or room lighting;
    // movies stay with pixels regardless. This reads lighting, so it must follow the update above.
    const bool recorded = page.tag != Page::Tag::Movie &&
                          (settings.sharp_text || (pack && replacements && !replacements->empty()) || lighting);
    const draw::SharedReplacements& map = pack && replacements ? replacements : screen::no_replacements();
    // Compares the settings the last paint used with the current ones. They are stored before
    // painting because the canvas text mode and the other flags are state that outlives this call.
    const bool changed = recorded != frame_mode || pack != artwork_mode || settings.sharp_text != canvas.text_mode ||
                         settings.circle_confirm != circle_confirms ||
                         settings.english_shuriken != item_name_correction;
    if (changed) {
        frame_mode = recorded;
        artwork_mode = pack;
        canvas.text_mode = settings.sharp_text;
        circle_confirms = settings.circle_confirm;
        item_name_correction = settings.english_shuriken;
    }
    if (changed || repaint) {
        // Whether the canvas holds a frame selects the recorded or the pixel path, so it must be
        // settled before paint runs.
        if (frame_mode)
            canvas.frame = draw::Frame::create({canvas.width, canvas.height}, map);
        else
            canvas.frame.reset();
        paint(campaign);
        if (canvas.frame) {
            // The finished recording becomes immutable and shared. A moved-from optional still
            // counts as holding a value, so the reset that follows is what empties the canvas
            // again.
            shown_frame = std::make_shared<const draw::Frame>(std::move(*canvas.frame));
            canvas.frame.reset();
        } else {
            // Dropping the old recording matters: the drawing code below prefers it and would go
            // on showing it over the new pixels.
            shown_frame.reset();
            auto* gallery = screen::gallery_of(io);
            // Uploads only a complete picture of four elements per pixel; without a gallery or its
            // change list, the earlier texture name stays as it was.
            if (gallery && gallery->changes && canvas.pixels.size() == size_t(canvas.width) * canvas.height * 4) {
                renderer::overlay::Image image{canvas.width, canvas.height, canvas.pixels,
                                               renderer::overlay::Image::Filter::Nearest};
                gallery->changes->set.emplace_back(screen::kTexture, std::move(image));
                texture = screen::kTexture;
            }
        }
        repaint = false;
    }

    const ImGuiViewport& viewport = *ImGui::GetMainViewport();
    const Rect whole{viewport.Pos.x, viewport.Pos.y, viewport.Pos.x + viewport.Size.x,
                     viewport.Pos.y + viewport.Size.y};
    const screen::Placement placement = screen::place(whole, page.tag, compact);
    const Rect& p = placement.picture;
    ImDrawList& list = *ImGui::GetBackgroundDrawList();
    // Black covers the whole viewport first, so the strip and the bars beside the picture hold
    // nothing from behind.
    list.AddRectFilled(ImVec2(whole.left, whole.top), ImVec2(whole.right, whole.bottom), IM_COL32(0, 0, 0, 255));
    if (shown_frame) {
        // The placement object is created once and then overwritten on later calls, so a resized
        // window moves the picture without painting the page again.
        if (!placed_) placed_ = std::make_shared<gpu::Placed>();
        *placed_ = gpu::Placed{{p.left, p.top, p.right, p.bottom}, gpu::Paint{0, shown_frame}};
        gpu::add(list, *placed_);
    } else if (texture) {
        const auto* gallery = screen::gallery_of(io);
        // Without a painter or a known texture the id is null and the area simply stays black.
        if (void* id = gallery && gallery->painter ? gallery->painter->texture(*texture) : nullptr)
            list.AddImage(id, ImVec2(p.left, p.top), ImVec2(p.right, p.bottom), ImVec2(0, 0), ImVec2(1, 1),
                          IM_COL32_WHITE);
    }
    // Labels go to their own pass after the picture, so that they lie on top of it in its
    // rectangle.
    fonts::paint(context, fonts::Rect{p.left, p.top, p.right, p.bottom}, canvas.labels);
    // Compact mode ends with the picture and its labels: no caption, help or input, and place has
    // reserved no strip for them.
    if (compact) {
        ImGui::SetCurrentContext(before);
        return std::nullopt;
    }
    const float centre = (whole.left + whole.right) / 2;
    const float lines = whole.bottom - placement.strip;
    constexpr float kCaptionSize = 15;
    constexpr float kHelpSize = 13;
    screen::centred_text(list, settings.sharp_text ? fonts::id(kCaptionSize).font : nullptr, kCaptionSize, centre,
                         lines + 17, IM_COL32_WHITE, screen::caption(*this, campaign));
    screen::centred_text(list, nullptr, kHelpSize, centre, lines + 40, IM_COL32(220, 220, 220, 255),
                         screen::key_help(*this, settings.circle_confirm));
    std::optional<Command> command;
    // Mouse input waits until the page has been up for its threshold of ticks, so a click meant
    // for the previous page does not act on a new one at once.
    if (interactive && page_ticks >= command_threshold(page.tag)) {
        if (page.tag == Page::Tag::Title) {
            constexpr float kSpacing = 36;
            screen::button_row("##frontend title buttons", whole, 6, [&] {
                ImGui::PushStyleVar(ImGuiStyleVar_ItemSpacing, ImVec2(kSpacing, ImGui::GetStyle().ItemSpacing.y));
                if (ImGui::Button("\u25c0 Morvek 2 \u00b7 Left / Right \u25b6")) events.push_back(Event{Event::SecondGame{}});
                ImGui::SameLine();
                if (ImGui::Button("Campaign saves\u2026")) events.push_back(Event{Event::CampaignSaves{}});
                ImGui::PopStyleVar();
            });
        }
        // The picture senses clicks through an invisible button over it.
        ImGui::SetNextWindowPos(ImVec2(p.left, p.top), ImGuiCond_Always);
        ImGui::SetNextWindowSize(ImVec2(p.right - p.left, p.bottom - p.top), ImGuiCond_Always);
        // Zero padding and border make the invisible button cover the picture exactly; the two
        // pushes are matched by PopStyleVar(2) after End.
        ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
        ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
        constexpr ImGuiWindowFlags kPictureFlags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoBackground |
                                                   ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
                                                   ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoNav |
                                                   ImGuiWindowFlags_NoFocusOnAppearing;
        if (ImGui::Begin("##frontend picture", nullptr, kPictureFlags)) {
            const bool pressed = ImGui::InvisibleButton(
                "picture", ImVec2(p.right - p.left, p.bottom - p.top),
                ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
            // The size test guards the divisions below against an empty picture.
            if (pressed && p.right > p.left && p.bottom > p.top) {
                // The button fires on release, so the release flags tell which mouse button it
                // was; if both come up in one call, the left one wins.
                const bool secondary = io.MouseReleased[ImGuiMouseButton_Right] && !io.MouseReleased[ImGuiMouseButton_Left];
                const float w = float(canvas.width);
                // Maps the mouse to canvas units with the origin at the picture's centre. With a
                // picture from 200 to 1080, a click at 640 gives x = 0 and one at 420 gives a
                // quarter of the canvas width to the left. y works the same way over the raster
                // height, growing downward.
                const float x = (io.MousePos.x - p.left) / (p.right - p.left) * w - w / 2;
                const float y = (io.MousePos.y - p.top) / (p.bottom - p.top) * float(raster::kHeight) -
                                float(raster::kHeight) / 2;
                if (!secondary) {
                    command = click(x, y, campaign);
                } else if (page.tag == Page::Tag::Shop) {
                    // The put-back gesture: the clicked slot's item returns.
                    if (click(x, y, campaign)) command = Command::Retry;
                }
            }
        }
        ImGui::End();
        ImGui::PopStyleVar(2);
        if (page.tag == Page::Tag::Shop) {
            // Dear ImGui hides the text from ## on. The button name follows the same swap as
            // key_help.
            const std::string cancel = morvek_assets::format("Cancel [Esc / {}]##shop cancel",
                                                             settings.circle_confirm ? "South" : "East");
            // These run after the picture's click, so a button pressed here overrides a command
            // from it.
            screen::button_row("##frontend shop buttons", whole, 5, [&] {
                if (ImGui::Button("Begin mission [Space / Start]")) command = Command::Start;
                ImGui::SameLine();
                if (ImGui::Button("Return item [R / West]")) command = Command::Retry;
                ImGui::SameLine();
                if (ImGui::Button(cancel.c_str())) command = Command::Back;
            });
        }
    }
    ImGui::SetCurrentContext(before);
    return command;
}

}  // namespace morvek_pc::frontend
