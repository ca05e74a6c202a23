/*
 * Draws the campaign dialog and carries out what the player picks in it. open loads a game's
 * catalog, and refresh turns its slots into cards. show draws one frame and returns the clicks as
 * Requests, so the cards are not replaced while it walks them. apply then carries out selections
 * and edits, and hands an activation back to its caller; activate is the method that changes the
 * active slot. Errors from edits go to message, those from reading a single save to its card.
 */
#include "pc/campaign_saves/menu.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <cfloat>

#include "pc/storage/storage.h"
#include "pc/modal/field.h"
#include "pc/modal/fitted.h"

namespace morvek_pc::campaign_saves::menu {

namespace {

using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

constexpr const char* kTitle = "Campaign saves";
constexpr const char* kMainHeading = "Morvek \u00b7 Kelvash Dravel";
constexpr const char* kSecondHeading = "Morvek 2 \u00b7 Japan";
constexpr const char* kExplanation =
    "Records and supplies are saved automatically to the active campaign. These are campaign saves, not "
    "mid-mission snapshots.";
constexpr const char* kActiveSuffix = "  \u00b7  Active";
constexpr const char* kHint = "Enter a new name above to create a fresh campaign or duplicate the selected save.";
constexpr const char* kSwitch = "Use selected campaign \u00b7 return to title";
constexpr const char* kSwitchNote = "Switching leaves the current mission. Its last campaign checkpoint is kept.";
constexpr ImU32 kFailureColor = IM_COL32(255, 128, 128, 255);

constexpr float kMaxColumn = 600;
constexpr float kScreenMarginX = 48;
constexpr float kOuterMarginY = 100;
constexpr float kMinArea = 100;
constexpr float kCardsShare = 0.4f;
constexpr float kCardMargin = 6;
// Far above either game's progress file; a larger one is no progress.
constexpr uint64_t kMaxProgressFile = 16 << 20;

using modal::begin_child;
using modal::button_width;
using modal::end_child;

// One framed card: the title as a selectable label, then its summary.
bool card(const Card& shown, bool active, bool chosen) {
    const float width = ImGui::GetContentRegionAvail().x;
    const ImVec2 start = ImGui::GetCursorScreenPos();
    ImDrawList* draw = ImGui::GetWindowDrawList();
    // The frame's height is known only after the text is laid out, yet the frame has to lie
    // beneath it. So the text goes to channel 1 first, the border to channel 0 later, and the
    // merge puts channel 0 underneath.
    draw->ChannelsSplit(2);
    draw->ChannelsSetCurrent(1);
    ImGui::SetCursorScreenPos(ImVec2(start.x + kCardMargin, start.y + kCardMargin));
    // Kept at 1 or more: a card 10 wide would leave 10 - 12 = -2, and ImGui gives sizes of zero or
    // less a meaning of their own.
    const float inner = std::max(width - 2 * kCardMargin, 1.0f);
    ImGui::BeginGroup();
    ImGui::PushTextWrapPos(ImGui::GetCursorPosX() + inner);
    const std::string title = shown.name + (active ? kActiveSuffix : "");
    const bool clicked = ImGui::Selectable(title.c_str(), chosen, 0, ImVec2(inner, 0));
    if (const auto* lines = std::get_if<std::vector<std::string>>(&shown.summary)) {
        for (const std::string& line : *lines) ImGui::TextWrapped("%s", line.c_str());
    } else {
        ImGui::PushStyleColor(ImGuiCol_Text, kFailureColor);
        ImGui::TextWrapped("Cannot load: %s", std::get<Failure>(shown.summary).message.c_str());
        ImGui::PopStyleColor();
    }
    ImGui::PopTextWrapPos();
    ImGui::EndGroup();
    // EndGroup makes the whole group the last item, so this rectangle spans title and summary.
    const ImVec2 end(start.x + width, ImGui::GetItemRectMax().y + kCardMargin);
    draw->ChannelsSetCurrent(0);
    draw->AddRect(start, end, ImGui::GetColorU32(ImGuiCol_Border), ImGui::GetStyle().FrameRounding);
    draw->ChannelsMerge();
    // Goes back to the corner and claims the full card, so that the next one starts below the
    // frame and not below the text.
    ImGui::SetCursorScreenPos(start);
    ImGui::Dummy(ImVec2(width, end.y - start.y));
    return clicked;
}

}  // namespace

Status Manager::open(Game shown) {
    visible = true;
    game = shown;
    message.clear();
    // Dropped before the load, so a failure leaves the dialog without cards rather than with those
    // of the previous game.
    catalog.reset();
    cards.clear();
    catalog = MORVEK_TRY(Catalog::load(MORVEK_TRY(game.path())));
    selected = catalog->index.active;
    MORVEK_TRY(refresh());
    // Runs after refresh because it takes the text of the name field from the cards.
    select(selected);
    return {};
}

Status Manager::refresh() {
    if (!catalog) return fail(std::string(kNoCatalog));
    // Built aside and moved in at the end, so an early return leaves the old cards whole.
    std::vector<Card> made;
    made.reserve(catalog->index.slots.size());
    for (const Slot& slot : catalog->index.slots) {
        Card next{std::vector<std::string>{}, slot.name, slot.id};
        const std::filesystem::path file = MORVEK_TRY(catalog->path(slot.id));
        const Result<std::optional<morvek_assets::Bytes>> bytes = storage::read_if_exists(file, kMaxProgressFile);
        // Trouble with one file ends up in that slot's card and the loop goes on to the other
        // campaigns.
        if (!bytes.ok()) {
            next.summary = Failure{bytes.error()};
        } else if (!bytes->has_value()) {
            next.summary = std::vector<std::string>{std::string(kNoProgress)};
        } else if (Result<std::vector<std::string>> lines = game.summary(**bytes); lines.ok()) {
            next.summary = std::move(lines).value();
        } else {
            next.summary = Failure{lines.error()};
        }
        made.push_back(std::move(next));
    }
    cards = std::move(made);
    return {};
}

Result<std::filesystem::path> Manager::path(uint64_t id) const {
    if (!catalog) return fail(std::string(kNoCatalog));
    return catalog->path(id);
}

Result<Catalog*> Manager::current_catalog() {
    if (!catalog) return fail(std::string(kNoCatalog));
    return &*catalog;
}

Status Manager::activate(uint64_t slot) {
    if (!catalog) return fail(std::string(kNoCatalog));
    // A failed selection returns here, with the dialog still open.
    MORVEK_TRY(catalog->select(slot));
    visible = false;
    return {};
}

// An id without a card still becomes the selection but leaves the name field as it was.
void Manager::select(uint64_t id) {
    selected = id;
    for (const Card& shown : cards)
        if (shown.id == id) name = shown.name;
}

void Manager::perform(Action action) {
    if (!catalog) {
        message = kNoCatalog;
        return;
    }
    // Starts as the current selection, which a successful rename keeps; the two create calls
    // replace it with the new id.
    Result<uint64_t> changed = selected;
    switch (action) {
        case Action::Create: changed = catalog->create(name, std::nullopt); break;
        case Action::Duplicate: changed = catalog->create(name, selected); break;
        case Action::Rename:
            if (const Status renamed = catalog->rename(selected, name); !renamed.ok()) changed = fail(renamed.error());
            break;
    }
    if (!changed.ok()) {
        message = changed.error();
        return;
    }
    if (const Status refreshed = refresh(); !refreshed.ok()) {
        message = refreshed.error();
        return;
    }
    // Needs the refreshed cards to find a new slot. It also puts the stored name in the field, so
    // " Run " turns into "Run".
    select(*changed);
    message.clear();
}

std::optional<uint64_t> Manager::apply(const Requests& requests) {
    // Selection comes first, so an action in the same requests works on the newly selected card.
    if (requests.select) select(*requests.select);
    if (requests.action) perform(*requests.action);
    return requests.activate;
}

Requests Manager::show(ImGuiContext& context, std::string_view notice) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    Requests requests;

    const ImVec2 display = ImGui::GetIO().DisplaySize;
    // A display 1280 wide gives the full 600, one 500 wide gives 452.
    const float column = std::max(std::min(display.x - kScreenMarginX, kMaxColumn), 1.0f);
    // Closed by its owner: the popup goes with the flag.
    if (!modal::begin_modal(kTitle, visible, column)) {
        ImGui::SetCurrentContext(before);
        return requests;
    }
    const modal::FieldEscape field_escape;

    // The heading, with "Done" at the right end of its row.
    ImGui::AlignTextToFramePadding();
    ImGui::TextUnformatted(kTitle);
    ImGui::SameLine();
    // The larger of the two positions is used, so in a narrow dialog the button does not slide
    // back over the title.
    ImGui::SetCursorPosX(std::max(ImGui::GetCursorPosX(), ImGui::GetWindowContentRegionMax().x - button_width("Done")));
    if (ImGui::Button("Done")) visible = false;

    // At a display height of 720 this area gets 620 and the cards inside it 288; neither goes
    // below 100.
    if (begin_child("##campaigns-scroll", std::max(display.y - kOuterMarginY, kMinArea))) {
        ImGui::TextUnformatted(game == Game::Main ? kMainHeading : kSecondHeading);
        ImGui::TextWrapped("%s", kExplanation);
        if (begin_child("##campaigns-cards", std::max(display.y * kCardsShare, kMinArea))) {
            for (const Card& shown : cards) {
                // The card's position serves as the ID, since PushID takes an int and slot ids
                // have 64 bits.
                ImGui::PushID(static_cast<int>(&shown - cards.data()));
                const bool active = catalog && catalog->index.active == shown.id;
                if (card(shown, active, shown.id == selected)) requests.select = shown.id;
                ImGui::PopID();
            }
        }
        // Stands outside the if, because ImGui wants a child window ended even when its begin call
        // returned false.
        end_child("##campaigns-cards");
        const auto chosen = std::find_if(cards.begin(), cards.end(), [&](const Card& c) { return c.id == selected; });
        // A selected card that does not report loaded() can be renamed, but neither duplicated nor
        // switched to.
        const bool usable = chosen != cards.end() && chosen->loaded();
        // Encloses the inner disabled blocks, which can add to it but not lift it, so without a
        // catalog none of these controls responds.
        ImGui::BeginDisabled(!catalog);
        ImGui::AlignTextToFramePadding();
        ImGui::TextUnformatted("Name");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(-FLT_MIN);
        ImGui::InputText("##campaign-name", &name);
        if (ImGui::Button("New campaign")) requests.action = Action::Create;
        ImGui::SameLine();
        ImGui::BeginDisabled(!usable);
        if (ImGui::Button("Duplicate selected")) requests.action = Action::Duplicate;
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Rename selected")) requests.action = Action::Rename;
        ImGui::TextWrapped("%s", kHint);
        ImGui::BeginDisabled(!usable);
        if (ImGui::Button(kSwitch)) requests.activate = selected;
        ImGui::EndDisabled();
        ImGui::TextWrapped("%s", kSwitchNote);
        ImGui::EndDisabled();
        if (!message.empty()) ImGui::TextWrapped("%s", message.c_str());
        if (!notice.empty()) ImGui::TextWrapped("%.*s", int(notice.size()), notice.data());
    }
    end_child("##campaigns-scroll");

    // Dismissed as a modal is: Escape (once the name field is left), or a
    // click outside the dialog.
    const ImGuiWindow* dialog = ImGui::GetCurrentWindow();
    // Both children have ended by now, so dialog is the whole window and a click inside a child
    // does not count as outside.
    const bool outside = ImGui::IsMouseClicked(ImGuiMouseButton_Left) &&
                         !dialog->Rect().Contains(ImGui::GetIO().MousePos);
    const int escape = ImGui::GetKeyIndex(ImGuiKey_Escape);
    // A negative index means that Escape has no mapped key, so it is not passed on.
    if (outside || (escape >= 0 && ImGui::IsKeyPressed(escape, false))) visible = false;
    // Serves "Done", Escape and an outside click alike, and has to run before EndPopup, while the
    // popup is still the current one.
    if (!visible) ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
    ImGui::SetCurrentContext(before);
    return requests;
}

}  // namespace morvek_pc::campaign_saves::menu
