// The tile-mission editor's window: toolbar, tabs, header, lock row and
// status line, the map with its tool panels, the settings form, the
// missions and library lists and the exchange of missions as files and
// share codes.
#include <imgui.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>
#include <utility>

#include "assets/format.h"
#include "assets/game/game_assets.h"
#include "assets/trial/editing.h"
#include "pc/fonts/install.h"
#include "pc/modal/field.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"
#include "pc/trial/editor.h"
#include "pc/trial/grid.h"
#include "pc/trial/menu.h"
#include "pc/trial/status.h"

namespace morvek_pc::trial {

namespace {

using morvek_assets::Bytes;
using morvek_assets::format;
using morvek_assets::trial::mission::Mission;
using morvek_assets::trial::mission::Objective;
namespace fs = std::filesystem;

// ImGui takes colour channels as floats from 0 to 1, so the green byte 215 becomes about 0.843.
// The status line is drawn in this colour.
const ImVec4 kGoldText(1.0f, 215.0f / 255.0f, 0.0f, 1.0f);
// The order must match the values of Tab: tabs() casts the index in this array straight to a Tab,
// so moving a label without its enum value would open the wrong page.
constexpr const char* kTabLabels[kTabs] = {"Missions", "Terrain", "Characters", "Patrols", "Settings", "Share"};
// Tab is the editor's own key: it never moves into a text field.
constexpr ImGuiWindowFlags kNoTabbing = ImGuiWindowFlags_NoNavInputs;
// A tile button is 78 by 52 pixels and takes 82 with its gap. The 44-pixel picture sits 2 pixels
// in from the corner, which leaves the right part of the button for the tile's number.
constexpr float kTileButtonWidth = 78, kTileButtonHeight = 52, kTileStride = 82, kTilePicture = 44;

// Opening accepts both extensions, while export offers .msn alone. The filters are built once and
// live until the program ends, so the returned reference stays valid for the caller.
const startup::FileFilter& mission_filter(bool read) {
    static const startup::FileFilter both{"Morvek mission", {"msn", "mcs"}};
    static const startup::FileFilter msn{"Morvek mission", {"msn"}};
    return read ? both : msn;
}

// Game text at a size, in the current window, until the scope ends.
class GameText {
public:
    // The scale corrects the font's baked size to the wanted one: a font baked at 30 asked for at
    // 15 gets a window scale of 0.5. The scale belongs to the current ImGui window, so the object
    // must end in the window where it began. With no font nothing is pushed and the text keeps its
    // usual look.
    explicit GameText(float size) {
        const fonts::Id id = fonts::id(size);
        font_ = id.font;
        if (font_) {
            ImGui::PushFont(font_);
            ImGui::SetWindowFontScale(size / font_->FontSize);
        }
    }
    // This undoes the constructor and skips the pop when no font was pushed, because ImGui's font
    // stack has to stay balanced. The scale goes back to a plain 1, so an outer GameText in the
    // same window would lose its own scale; don't nest them.
    ~GameText() {
        if (!font_) return;
        ImGui::SetWindowFontScale(1.0f);
        ImGui::PopFont();
    }
    // A copy would pop the font a second time when it ended.
    GameText(const GameText&) = delete;
    GameText& operator=(const GameText&) = delete;

private:
    ImFont* font_ = nullptr;
};

// ImGui edits a fixed char array, so the string is copied into a buffer with 256 spare bytes on
// each call: a 10-byte text gets 266 bytes, which is room for 255 more and the ending zero. The
// string is written back, up to the first zero byte, only when ImGui reports a change, and the
// result says whether it did. A width of -1 stretches the box to the right edge.
bool text_box(const char* id, std::string& text, ImGuiInputTextFlags flags = 0, float width = -1) {
    ImGui::SetNextItemWidth(width);
    std::vector<char> buffer(text.begin(), text.end());
    buffer.resize(text.size() + 256, '\0');
    if (!ImGui::InputText(id, buffer.data(), buffer.size(), flags)) return false;
    text = buffer.data();
    return true;
}

// The number of UTF-8 code points of a text.
size_t code_points(std::string_view text) {
    size_t n = 0;
    // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so each character counts
    // once at its lead byte. "é" is C3 A9: C3 counts, A9 masked with C0 gives 80 and doesn't.
    for (unsigned char c : text) n += (c & 0xC0) != 0x80;
    return n;
}

// Refuses a character past the record name's limit.
int record_name_filter(ImGuiInputTextCallbackData* data) {
    // ImGui drops the typed character when the callback returns 1. UserData must be the
    // std::string that is being edited, as missions_tab() passes it. Deleting doesn't go through
    // the character filter, so a full name can still be shortened.
    if (data->EventFlag != ImGuiInputTextFlags_CallbackCharFilter) return 0;
    const auto* current = static_cast<const std::string*>(data->UserData);
    return code_points(*current) >= kMaxRecordName ? 1 : 0;
}

// Tells whether a ground byte may stay under a character when settings_tab() resets the
// placements. A byte the theme has no tile for, an ornament tile and a kind outside 1 to 5 all
// give false.
bool ground_standable(const morvek_assets::trial::Theme& theme, uint8_t byte) {
    const morvek_assets::trial::Tile* tile = theme.tile(byte);
    if (!tile || tile->ornament()) return false;
    const uint16_t kind = tile->kind();
    return kind >= 1 && kind <= 5;
}

}  // namespace

// ---------------------------------------------------------------------------
// Exchange

morvek_assets::Result<Bytes> read_mission_file(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return morvek_assets::fail(format("Read {}: cannot open the file", path.string()));
    // One byte past the limit, so that a file that grew since its size was
    // read is refused rather than read whole.
    Bytes bytes(kMaxMissionFile + 1);
    // A file shorter than the buffer ends this read with the fail and eof bits set, which is the
    // normal case here. That is why the next check asks for bad() alone and the true length comes
    // from gcount().
    file.read(reinterpret_cast<char*>(bytes.data()), std::streamsize(bytes.size()));
    if (file.bad()) return morvek_assets::fail(format("Read {}: the file could not be read", path.string()));
    bytes.resize(size_t(file.gcount()));
    // The buffer holds one byte more than the limit, so a full buffer means the file is too long,
    // whatever its real size.
    if (bytes.size() > kMaxMissionFile) return morvek_assets::fail(std::string(kNotAMissionFile));
    return bytes;
}

// Writes the open mission to the library, either over the entry it came from or as a new one. It
// appends when a copy is asked for, when the mission is a draft or a built-in, or when its index
// no longer exists.
morvek_assets::Status Editor::save_copy(bool copy) {
    if (!mission) return morvek_assets::fail("Choose a trial mission first");
    // Encoding comes first: a mission that can't be encoded returns here with the library and the
    // selection untouched.
    Bytes encoded = MORVEK_TRY(mission->encode());
    if (copy || selection.origin != Origin::Library || selection.index >= library.missions.size()) {
        // The limit is checked only on the path that adds an entry, so saving over an existing
        // mission still works with a full library.
        if (library.missions.size() >= library::kMaxMissions) return morvek_assets::fail(std::string(kLibraryFull));
        library.missions.push_back(std::move(encoded));
        // The selection moves to the new entry, so the next plain Save overwrites it instead of
        // adding another one.
        selection = Selection{Origin::Library, library.missions.size() - 1};
    } else {
        library.missions[selection.index] = std::move(encoded);
    }
    // The success text is set only after this returns without an error; on failure the caller gets
    // the error and shows it instead.
    MORVEK_TRY(persist());
    status = "Mission saved in your local library";
    return {};
}

// Shared by the file dialog and the pasted share code. The mission opens as a draft and isn't
// added to the library here.
morvek_assets::Status Editor::import(morvek_assets::ByteSpan bytes, const morvek_assets::game::GameAssets& disc) {
    // Decoding into a local first means that bad bytes return an error before select() is called,
    // so the open mission stays.
    Mission decoded = MORVEK_TRY(Mission::decode(bytes));
    MORVEK_TRY(select(std::move(decoded), Origin::Draft, 0, disc));
    tab = Tab::Missions;
    status = "Imported mission. Use Save to keep a copy in your library.";
    return {};
}

morvek_assets::Status Editor::file_import(const morvek_assets::game::GameAssets& disc, startup::Dialogs& dialogs) {
    const std::optional<fs::path> chosen = MORVEK_TRY(dialogs.open_file("Import mission", mission_filter(true)));
    // An empty choice means the dialog was cancelled. That counts as success, so the status line
    // keeps its text.
    if (!chosen) return {};
    const fs::path& path = *chosen;
    std::error_code error;
    // The overload with an error_code reports a missing or unreadable file through the code
    // instead of throwing.
    const uintmax_t size = fs::file_size(path, error);
    if (error) return morvek_assets::fail(format("Read {}: {}", path.string(), error.message()));
    // An oversized file is refused here before anything is read. read_mission_file() still applies
    // the limit itself, since the size can change between the two steps.
    if (size > kMaxMissionFile) return morvek_assets::fail(std::string(kNotAMissionFile));
    const Bytes bytes = MORVEK_TRY(read_mission_file(path));
    return import(bytes, disc);
}

// ---------------------------------------------------------------------------
// Pieces

void Editor::prepare_textures(renderer::overlay::TextureChanges& changes) {
    // Without a theme the list stays as it is. Editor::show() calls this on each frame while the
    // list is empty, so the pictures get registered once a theme is there.
    if (theme) textures = palette::register_images(*theme, changes);
}

void Editor::hero_box(ImGuiContext& context) {
    // ImGui keeps its current context in a global. Each method that is handed a context switches
    // to it and puts the earlier one back before returning, so a return added in between must
    // restore it too.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    // Any hero value other than 1 is shown as the first player. The value itself changes only when
    // an entry is picked.
    const size_t current = hero == 1 ? 1 : 0;
    const std::string shown(kPlayers[current]);
    ImGui::SetNextItemWidth(110);
    if (ImGui::BeginCombo("##trial-hero", shown.c_str())) {
        for (size_t i = 0; i < kPlayers.size(); ++i) {
            const std::string label(kPlayers[i]);
            if (ImGui::Selectable(label.c_str(), i == current)) hero = int16_t(i);
        }
        ImGui::EndCombo();
    }
    ImGui::SetCurrentContext(before);
}

// Picks the kind that "Add at cursor" and "Replace selected character" will use. The choices
// depend on the mission's theme, so nothing is drawn without both the tables and a mission.
void Editor::actors(ImGuiContext& context) {
    if (!tables || !mission) return;
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const std::string shown = name(actor_kind);
    if (ImGui::BeginCombo("##trial-actor-kind", shown.c_str())) {
        for (int16_t kind : menu::character_kinds(*tables, mission->theme)) {
            // The number is pushed as an id so that two kinds with the same name remain separate
            // entries for ImGui.
            ImGui::PushID(kind);
            if (ImGui::Selectable(name(kind).c_str(), kind == actor_kind)) actor_kind = kind;
            ImGui::PopID();
        }
        ImGui::EndCombo();
    }
    ImGui::SetCurrentContext(before);
}

// Draws the tiles of the current layer as a wrapping grid of buttons, and a click makes that tile
// the brush. Tiles without a ready picture fall back to a button with their number and name.
void Editor::palette(ImGuiContext& context) {
    if (!theme) return;
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const auto* gallery = static_cast<const renderer::overlay::Gallery*>(ImGui::GetIO().UserData);
    const float width = ImGui::GetContentRegionAvail().x;
    // A panel 400 pixels wide gives int(400 / 82) = 4 buttons in a row. The lower bound of 1 keeps
    // a very narrow panel working.
    const int per_row = std::max(1, int(width / kTileStride));
    int in_row = 0;
    for (uint8_t tile : palette::tiles(*theme, layer == Layer::Ornament)) {
        const auto& t = theme->tiles[tile];
        // in_row counts the buttons already on the line. With 4 per row it runs 0, 1, 2, 3, 4; at
        // 4 the SameLine is left out, so the fifth button starts a new line and the count goes
        // back to 1.
        if (in_row > 0 && in_row < per_row) ImGui::SameLine();
        in_row = in_row >= per_row ? 1 : in_row + 1;
        ImGui::PushID(tile);
        void* picture = nullptr;
        // textures is indexed by tile number and may be shorter than the theme or have empty
        // entries, and the gallery or its painter may be absent. In each of these cases picture
        // stays null.
        if (tile < textures.size() && textures[tile] && gallery && gallery->painter)
            picture = gallery->painter->texture(*textures[tile]);
        // The position has to be taken before the Selectable moves ImGui's cursor on, because the
        // picture and number are drawn over the button afterwards.
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const std::string caption = picture ? std::to_string(tile) : format("{}: {}", tile, t.name);
        if (ImGui::Selectable(picture ? "##tile" : caption.c_str(), brush == tile, 0,
                              ImVec2(kTileButtonWidth, kTileButtonHeight)))
            brush = tile;
        if (ImGui::IsItemHovered()) ImGui::SetTooltip("%s", format("{}: {}", tile, t.name).c_str());
        if (picture) {
            ImDrawList& list = *ImGui::GetWindowDrawList();
            list.AddImage(picture, ImVec2(at.x + 2, at.y + 2), ImVec2(at.x + 2 + kTilePicture, at.y + 2 + kTilePicture));
            list.AddText(ImVec2(at.x + kTilePicture + 6, at.y + 4), ImGui::GetColorU32(ImGuiCol_Text), caption.c_str());
        }
        ImGui::PopID();
    }
    // The brush can still hold a tile of the other layer, or one the theme lacks. The line is left
    // out then, since it would name a tile that isn't in the list above.
    if (const auto* t = theme->tile(brush); t && t->ornament() == (layer == Layer::Ornament))
        ImGui::TextUnformatted(format("Selected: {} · {}", brush, t->name).c_str());
    ImGui::SetCurrentContext(before);
}

// ---------------------------------------------------------------------------
// The window

namespace {

// One frame's view of the editor. content() builds it, calls show() and drops it, so it holds
// nothing but references; anything that must last until the next frame belongs in Editor.
struct Page {
    Editor& e;
    const morvek_assets::game::GameAssets& disc;
    startup::Dialogs& dialogs;
    ImGuiContext& context;

    bool locked() const { return !e.unlocked; }
    // A refused command's text on the status line.
    void show_refusal(const morvek_assets::Status& done) {
        if (!done.ok()) e.status = done.error();
    }

    void toolbar() {
        ImGui::TextUnformatted("Mission editor");
        ImGui::SameLine();
        ImGui::TextDisabled("|");
        ImGui::SameLine();
        // Buttons only note the wish in e.action. Editor::show() hands it to its caller after the
        // whole frame is drawn, so nothing leaves the editor halfway through a window.
        if (ImGui::Button("Play  F5")) e.action = Action::Play;
        ImGui::SameLine();
        if (ImGui::Button("3D preview")) e.action = Action::Preview;
        ImGui::SameLine();
        e.hero_box(context);
        ImGui::SameLine();
        if (ImGui::Button("Save")) show_refusal(e.save_copy(false));
        ImGui::SameLine();
        if (ImGui::Button("Save a copy")) show_refusal(e.save_copy(true));
        ImGui::SameLine();
        // BeginDisabled and EndDisabled must both run whatever the condition is. The Undo button
        // doesn't run undo_edit() while the stack is empty.
        ImGui::BeginDisabled(e.undo.empty());
        if (ImGui::Button("Undo  Ctrl+Z")) e.undo_edit();
        ImGui::EndDisabled();
        ImGui::SameLine();
        if (ImGui::Button("Title  Esc")) e.action = Action::Title;
    }

    void tabs() {
        for (size_t i = 0; i < kTabs; ++i) {
            if (i > 0) ImGui::SameLine();
            // The text's own size is passed because a Selectable without a width fills the rest of
            // the line, which would leave no room for the next tab.
            const ImVec2 size = ImGui::CalcTextSize(kTabLabels[i]);
            if (ImGui::Selectable(kTabLabels[i], size_t(e.tab) == i, 0, size)) e.tab = Tab(i);
        }
    }

    void header() {
        if (!e.mission) return;
        const Mission& m = *e.mission;
        // The font applies until the method returns, so it covers the single line below and
        // nothing after the header.
        GameText text(15);
        ImGui::TextUnformatted(format("{} · {} · {}{}", m.title, theme_name(m.theme), objective_label(m.objective),
                                      m.stealth ? " · Never be spotted" : "")
                                   .c_str());
    }

    void lock_row() {
        if (!locked() || !e.mission) return;
        ImGui::TextUnformatted("Editing is password protected");
        ImGui::SameLine();
        text_box("##trial-unlock", e.password_entry, ImGuiInputTextFlags_Password, 140);
        ImGui::SameLine();
        if (ImGui::Button("Unlock")) {
            // The entry is compared with the mission's own password field. A match opens the tools
            // and the map for editing and clears the status, so an earlier "Incorrect mission
            // password" doesn't linger.
            if (e.password_entry == e.mission->password) {
                e.unlocked = true;
                e.status.clear();
            } else {
                e.status = "Incorrect mission password";
            }
        }
    }

    // Handles the pointer on the map first and draws the grid after it, so a tile painted in this
    // frame already shows in this frame.
    void map_column() {
        if (!e.mission || !e.theme) return;
        const ImVec2 avail = ImGui::GetContentRegionAvail();
        const float side = grid::side(avail.x, avail.y);
        const ImVec2 at = ImGui::GetCursorScreenPos();
        // An invisible button reserves the square and catches both mouse buttons. Without the
        // right-button flag a right-drag would never make it active, and erasing would work for
        // the first click only.
        ImGui::InvisibleButton("trial-map", ImVec2(side, side),
                               ImGuiButtonFlags_MouseButtonLeft | ImGuiButtonFlags_MouseButtonRight);
        const float c = side / grid::kCells;
        ImGuiIO& io = ImGui::GetIO();
        if (ImGui::IsItemHovered()) {
            // Pixels become tiles by dividing by the cell size: with 20-pixel cells, a pointer 125
            // pixels from the left edge is over column 6. The clamp keeps the far edge at 31. Off
            // the map the cursor stays at its last tile, which the keyboard and "Add at cursor"
            // also use.
            e.cursor.x = int16_t(std::clamp(int((io.MousePos.x - at.x) / c), 0, 31));
            e.cursor.z = int16_t(std::clamp(int((io.MousePos.y - at.y) / c), 0, 31));
        }
        // The map lies outside the disabled tool panel, so it has to check the lock itself.
        if (e.unlocked) {
            if (e.tab == Tab::Terrain) {
                // On the terrain tab the button counts as active for as long as it is held, so a
                // drag paints tile after tile. It erases only with the right button down and the
                // left one up. The other tabs act once per click, since moving a character or
                // adding a waypoint must not repeat.
                if (ImGui::IsItemActive() || ImGui::IsItemClicked(0) || ImGui::IsItemClicked(1))
                    e.use_cell(io.MouseDown[1] && !io.MouseDown[0]);
            } else if (ImGui::IsItemClicked(0)) {
                e.use_cell(false);
            } else if (ImGui::IsItemClicked(1)) {
                e.use_cell(true);
            }
        }
        // This isn't tied to the map being hovered, so a stroke that starts on the map and is let
        // go outside it is still committed.
        if (ImGui::IsMouseReleased(0) || ImGui::IsMouseReleased(1)) e.commit();

        grid::View view;
        // The view points into the editor's mission and theme, which is fine because it is used
        // and dropped within this call.
        view.mission = &*e.mission;
        view.theme = &*e.theme;
        view.objectives = e.objective_count();
        view.cursor = e.cursor;
        // The route is set only on the patrols tab, so the view carries none on the other tabs.
        if (e.tab == Tab::Patrols) view.route = e.selected;
        const auto* gallery = static_cast<const renderer::overlay::Gallery*>(io.UserData);
        // A tile without a picture gets a null entry instead of being skipped, otherwise each
        // later picture would move to a wrong tile number.
        if (gallery && gallery->painter)
            for (const auto& id : e.textures) view.textures.push_back(id ? gallery->painter->texture(*id) : nullptr);
        grid::draw(*ImGui::GetWindowDrawList(), nullptr, at.x, at.y, side, view);
        ImGui::TextUnformatted(format("Tile {}, {} · {} · arrows move · Enter places · R rotates", e.cursor.x,
                                      e.cursor.z, e.layer == Layer::Ground ? "ground layer" : "ornament layer")
                                   .c_str());
    }

    void separator() {
        ImGui::Dummy(ImVec2(0, 3));
        ImGui::Separator();
        ImGui::Dummy(ImVec2(0, 3));
    }

    void terrain_panel() {
        if (ImGui::Selectable("Ground", e.layer == Layer::Ground, 0, ImGui::CalcTextSize("Ground"))) {
            e.layer = Layer::Ground;
            // The brush has to follow the layer, so choosing Ground resets it to a start tile: 11
            // for theme 4, 1 for theme 7 and 0 for the others. Clicking Ground again resets it
            // too.
            e.brush = e.mission->theme == 4 ? 11 : e.mission->theme == 7 ? 1 : 0;
        }
        ImGui::SameLine();
        if (ImGui::Selectable("Ornaments / traps", e.layer == Layer::Ornament, 0,
                              ImGui::CalcTextSize("Ornaments / traps"))) {
            e.layer = Layer::Ornament;
            const auto ornaments = palette::tiles(*e.theme, true);
            // A theme with no ornaments keeps the old brush, since front() of an empty list is
            // undefined.
            if (!ornaments.empty()) e.brush = ornaments.front();
        }
        ImGui::TextUnformatted("Rotation:");
        // Rotation is stored in quarter turns, so 3 is shown as 270°.
        for (uint8_t r = 0; r < 4; ++r) {
            ImGui::SameLine();
            const std::string label = format("{}°", r * 90);
            if (ImGui::Selectable(label.c_str(), e.rotation == r, 0, ImGui::CalcTextSize(label.c_str())))
                e.rotation = r;
        }
        ImGui::TextWrapped(
            "Drag to paint · right-drag to erase. Numbers mark height in metres; W marks impassable walls. Orange "
            "ornaments are traps.");
        e.palette(context);
    }

    void characters_panel() {
        e.actor_list(context);
        separator();
        ImGui::TextWrapped(
            "Select a character, then click an empty map tile to move it. Right-click removes non-objective "
            "characters.");
        e.actors(context);
        if (ImGui::Button("Add at cursor")) {
            // The usual pattern for an edit in these panels: copy the mission, change the live
            // one, then give the copy to edit(). When add_actor() refuses, the copy is simply
            // dropped and the reason goes to the status line.
            Mission before = *e.mission;
            auto added = morvek_assets::trial::editing::add_actor(*e.mission, *e.theme, e.cursor.x, e.cursor.z,
                                                                  e.actor_kind);
            if (added.ok()) {
                e.selected = size_t(*added);
                e.edit(std::move(before));
            } else {
                e.status = added.error();
            }
        }
        const Objective objective = e.mission->objective;
        // Placements below objective_count() belong to the objective and keep their kind. The
        // exception is placement 1 for Assassinate and EliminateEnemies, where another character
        // may take the part. With a count of 2, index 2 can be replaced in any mission, index 1
        // only for those two objectives and index 0 never.
        const bool replaceable =
            e.selected < e.mission->placements.size() &&
            (e.selected >= e.objective_count() ||
             (e.selected == 1 && (objective == Objective::Assassinate || objective == Objective::EliminateEnemies)));
        ImGui::BeginDisabled(!replaceable);
        if (ImGui::Button("Replace selected character")) {
            Mission before = *e.mission;
            // Only the kind changes; the character keeps its tile and its patrol.
            e.mission->placements[e.selected].kind = e.actor_kind;
            e.edit(std::move(before));
        }
        ImGui::EndDisabled();
    }

    void patrols_panel() {
        e.actor_list(context);
        separator();
        ImGui::TextWrapped(
            "Select an actor, then click adjacent tiles to extend its patrol. An open route walks back along the same "
            "path; return to the first tile to loop. Right-click removes the last point.");
        int wait = e.new_wait;
        // The slider needs an int, so the wait goes through a local. Ctrl+click lets the user type
        // a number outside the slider's range, and the clamp brings it back to 0 to 9 before it is
        // narrowed.
        if (ImGui::SliderInt("Wait at new point", &wait, 0, 9)) e.new_wait = int16_t(std::clamp(wait, 0, 9));
        ImGui::TextUnformatted("Look:");
        static constexpr const char* kFacings[] = {"North", "East", "South", "West"};
        for (int16_t f = 0; f < 4; ++f) {
            ImGui::SameLine();
            if (ImGui::Selectable(kFacings[f], e.new_facing == f, 0, ImGui::CalcTextSize(kFacings[f])))
                e.new_facing = f;
        }
        // Placement 0 is the player. The same test catches a selection past the end of the list,
        // so the code below can index the placements without a check.
        if (e.selected == 0 || e.selected >= e.mission->placements.size()) {
            ImGui::TextUnformatted("The player has no patrol");
            return;
        }
        // This refers to the live route, so the list is drawn before the Clear button can empty
        // it.
        const auto& route = e.mission->placements[e.selected].route;
        ImGui::TextUnformatted(format("{} / 64 waypoints", route.size()).c_str());
        for (size_t j = 0; j < route.size(); ++j)
            ImGui::TextUnformatted(format("{}: {}, {} · wait {} · facing {}", j, route[j].point.x, route[j].point.z,
                                          route[j].wait, route[j].facing)
                                       .c_str());
        if (ImGui::Button("Clear patrol")) {
            Mission before = *e.mission;
            e.mission->placements[e.selected].route.clear();
            e.edit(std::move(before));
        }
    }

    // Terrain, Characters and Patrols share this layout: the map on the left and the tab's own
    // panel on the right, in a 62 to 38 split.
    void map_tab() {
        const float width = ImGui::GetContentRegionAvail().x;
        if (ImGui::BeginTable("trial-map-columns", 2, ImGuiTableFlags_SizingStretchProp)) {
            ImGui::TableSetupColumn("map", ImGuiTableColumnFlags_WidthStretch, 0.62f);
            ImGui::TableSetupColumn("tools", ImGuiTableColumnFlags_WidthStretch, 0.38f);
            ImGui::TableNextColumn();
            map_column();
            ImGui::TableNextColumn();
            ImGui::BeginChild("trial-tools", ImVec2(0, 0), false, kNoTabbing);
            // The lock greys out the tools but not the map, so a locked mission can still be
            // looked over with the pointer.
            ImGui::BeginDisabled(locked());
            if (e.tab == Tab::Terrain) terrain_panel();
            else if (e.tab == Tab::Characters) characters_panel();
            else patrols_panel();
            ImGui::EndDisabled();
            // EndChild must follow BeginChild whatever that returned, while EndTable belongs only
            // inside a successful BeginTable.
            ImGui::EndChild();
            ImGui::EndTable();
        }
        (void)width;
    }

    void settings_tab() {
        ImGui::BeginDisabled(locked());
        // The widgets below write straight into the live mission, so the copy has to be taken
        // before the first of them. edit() then runs on each frame of this tab, also when nothing
        // has changed and both missions are equal.
        Mission before = *e.mission;
        Mission& m = *e.mission;
        ImGui::TextUnformatted("Title (31 Shift-JIS bytes)");
        text_box("##trial-title", m.title);
        ImGui::TextUnformatted("Author (17 Shift-JIS bytes)");
        text_box("##trial-author", m.author);
        ImGui::TextUnformatted("Optional editing password (17 Shift-JIS bytes; not encryption)");
        text_box("##trial-password", m.password, ImGuiInputTextFlags_Password);
        ImGui::Checkbox("Fail if spotted", &m.stealth);
        ImGui::Separator();
        // The box changes only the pending choice. The mission keeps its objective until the
        // button is pressed, because the change also throws away the character placements.
        menu::objective_box(context, e.objective_choice);
        if (e.objective_choice != m.objective) {
            ImGui::SameLine();
            if (ImGui::Button("Change objective and reset character placements")) {
                m.objective = e.objective_choice;
                // A theme number of 12 or more falls back to the first list. The third kind of the
                // list is the default character, or kind 0 when the list has fewer than three.
                const auto& kinds = e.tables->theme_characters[m.theme < 12 ? m.theme : 0];
                m.reset_placements(kinds.size() > 2 ? kinds[2] : 0);
                // Every default placement stands on clear, level ground.
                for (const auto& p : m.placements)
                    if (auto* cell = m.cell(p.point.x, p.point.z)) {
                        // 0xFF empties the ornament layer of the tile. The ground is replaced by
                        // tile 0 only where ground_standable() refuses it, so suitable terrain
                        // under a character survives.
                        cell->ornament = 0xFF;
                        if (!ground_standable(*e.theme, cell->ground)) cell->ground = 0;
                    }
                // The old index could point past the end of the new placements, so the selection
                // returns to the player.
                e.selected = 0;
            }
        }
        e.edit(std::move(before));
        ImGui::Separator();
        menu::theme_box(context, e.theme_choice);
        ImGui::SameLine();
        // Wrapped: beside the theme box the line is wider than the window.
        ImGui::PushTextWrapPos(0.0f);
        ImGui::TextDisabled(
            "Tile definitions differ between themes. Changing theme creates a fresh map; save your current map first.");
        ImGui::PopTextWrapPos();
        // create() replaces the mission that m refers to, so it has to stay the last step that
        // touches the mission here. The button appears only while the chosen theme differs from
        // the current one.
        if (e.theme_choice != m.theme && ImGui::Button("Create fresh map with this theme")) create(e.theme_choice);
        ImGui::EndDisabled();
    }

    // A fresh mission of the chosen theme and objective as the draft.
    bool create(uint64_t theme) {
        // Picks the default character by the same rule as the objective change in settings_tab():
        // the third kind of the theme's list, or 0.
        const auto& kinds = e.tables->theme_characters[theme < 12 ? theme : 0];
        auto fresh = Mission::create(theme, e.objective_choice, kinds.size() > 2 ? kinds[2] : 0);
        if (!fresh.ok()) {
            e.status = fresh.error();
            return false;
        }
        // Failures of both steps end up on the status line. The result only tells missions_tab()
        // whether to move on to the terrain tab; settings_tab() ignores it.
        if (auto chosen = e.select(std::move(fresh).value(), Origin::Draft, 0, disc); !chosen.ok()) {
            e.status = chosen.error();
            return false;
        }
        return true;
    }

    void missions_tab() {
        ImGui::TextUnformatted("New mission:");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(170);
        menu::theme_box(context, e.theme_choice);
        ImGui::SameLine();
        ImGui::SetNextItemWidth(190);
        menu::objective_box(context, e.objective_choice);
        ImGui::SameLine();
        if (ImGui::Button("Create") && create(e.theme_choice)) {
            e.tab = Tab::Terrain;
            e.status = "New draft. Paint terrain, place characters, then playtest.";
        }
        ImGui::SameLine();
        if (ImGui::Button("Import file…")) show_refusal(e.file_import(disc, dialogs));
        ImGui::TextUnformatted(
            "All sixteen disc challenges are available here. Playing trials does not change campaign progress.");
        ImGui::TextDisabled("Save your edits before choosing another mission. Up / Down choose · Enter plays · Tab changes tools.");
        // Clicks are only noted while the lists are drawn and carried out after both loops.
        // Removing or selecting at once would change the library or the selection while the loops
        // still read them.
        std::optional<std::pair<Mission, Selection>> chosen;
        std::optional<size_t> removal;
        if (ImGui::BeginTable("trial-missions", 2, ImGuiTableFlags_SizingStretchSame)) {
            ImGui::TableNextColumn();
            ImGui::TextUnformatted("Built-in challenges");
            ImGui::BeginChild("trial-builtins", ImVec2(0, 0), false, kNoTabbing);
            for (size_t i = 0; i < e.builtins.size(); ++i) {
                const Mission& m = e.builtins[i];
                const bool current = e.selection == Selection{Origin::BuiltIn, i};
                ImGui::PushID(int(i));
                {
                    // The inner braces end the font before the scrolling and the PopID, so the
                    // larger code around the row runs with the normal font again.
                    GameText text(14);
                    const std::string label = format("{:02}  {}\n{} · {}", i + 1, m.title, theme_name(m.theme),
                                                     objective_label(m.objective));
                    // The push and the pop both test the same constant, which keeps ImGui's style
                    // stack balanced for each row.
                    if (current) ImGui::PushStyleColor(ImGuiCol_Button, ImGui::GetColorU32(ImGuiCol_ButtonActive));
                    // The built-in is copied into the choice, so editing the opened mission leaves
                    // the list's entry as it was.
                    if (ImGui::Button(label.c_str(), ImVec2(-1, 45))) chosen.emplace(m, Selection{Origin::BuiltIn, i});
                    if (current) ImGui::PopStyleColor();
                }
                if (current && e.scroll_to_selection) ImGui::SetScrollHereY();
                ImGui::PopID();
            }
            ImGui::EndChild();
            ImGui::TableNextColumn();
            ImGui::TextUnformatted("Your missions");
            // Keeps 210 pixels below the list for the best times and the record name, but never
            // makes the list lower than 100. With 600 pixels free it gets 390; with 250 it gets
            // 100.
            const float list_height = std::max(100.0f, ImGui::GetContentRegionAvail().y - 210.0f);
            ImGui::BeginChild("trial-library", ImVec2(0, list_height), false, kNoTabbing);
            if (e.library.missions.empty())
                ImGui::TextWrapped("Save a draft to add it here. Use Share to exchange missions.");
            for (size_t i = 0; i < e.library.missions.size(); ++i) {
                auto decoded = Mission::decode(e.library.missions[i]);
                // An entry that can't be decoded is skipped but keeps its place in the library, so
                // i remains the right index for selecting and removing the others.
                if (!decoded.ok()) continue;
                const bool current = e.selection == Selection{Origin::Library, i};
                ImGui::PushID(int(i));
                {
                    GameText text(15);
                    if (ImGui::Selectable(decoded->title.empty() ? "(untitled)" : decoded->title.c_str(), current,
                                          0, ImVec2(ImGui::GetContentRegionAvail().x - 70, 0)))
                        chosen.emplace(std::move(decoded).value(), Selection{Origin::Library, i});
                }
                if (current && e.scroll_to_selection) ImGui::SetScrollHereY();
                ImGui::SameLine();
                if (ImGui::SmallButton("Remove")) removal = i;
                if (ImGui::IsItemHovered()) ImGui::SetTooltip("Remove this library copy; the current draft is retained");
                ImGui::PopID();
            }
            ImGui::EndChild();
            if (removal) remove(*removal);
            if (chosen)
                if (auto made = e.select(std::move(chosen->first), chosen->second.origin, chosen->second.index, disc);
                    !made.ok())
                    e.status = made.error();
            separator();
            ImGui::TextUnformatted("Best times for selected mission");
            if (e.mission && !e.mission->records.empty()) {
                for (size_t r = 0; r < e.mission->records.size(); ++r) {
                    const auto& record = e.mission->records[r];
                    ImGui::TextUnformatted(
                        format("{}.  {}  {}", r + 1, library::time(record.ticks), record.name).c_str());
                }
            } else {
                ImGui::TextUnformatted("No completed runs yet");
            }
            ImGui::TextUnformatted("Record name:");
            ImGui::SameLine();
            ImGui::SetNextItemWidth(130);
            std::vector<char> buffer(e.record_name.begin(), e.record_name.end());
            // This buffer has a fixed size, unlike the one in text_box(): it bounds the name in
            // bytes, while the filter callback bounds it in characters.
            buffer.resize(library::kMaxName + 1, '\0');
            if (ImGui::InputText("##trial-record-name", buffer.data(), buffer.size(),
                                 ImGuiInputTextFlags_CallbackCharFilter, record_name_filter, &e.record_name))
                e.record_name = buffer.data();
            ImGui::PushTextWrapPos(0.0f);
            ImGui::TextDisabled(
                "Stealth kill −15s · kill −5s · civilian +30s · spotted +10s. Modified gameplay is practice and does "
                "not set records.");
            ImGui::PopTextWrapPos();
            ImGui::EndTable();
        }
        // The request to scroll lasts one frame. If it stayed set, the lists would jump back to
        // the selected row whenever the user scrolled away.
        e.scroll_to_selection = false;
    }

    // Erasing moves the later entries down by one, so a library selection has to follow. With
    // entry 4 selected, removing 2 makes it 3, and removing 5 leaves it at 4. Removing the
    // selected entry itself turns the open mission into a draft, which keeps it on screen.
    // Built-in and draft selections don't depend on the library and stay as they are.
    void remove(size_t i) {
        if (i >= e.library.missions.size()) return;
        e.library.missions.erase(e.library.missions.begin() + ptrdiff_t(i));
        if (e.selection.origin == Origin::Library) {
            if (e.selection.index == i)
                e.selection = Selection{Origin::Draft, 0};
            else if (e.selection.index > i)
                e.selection.index -= 1;
        }
        if (auto saved = e.persist(); !saved.ok()) e.status = saved.error();
    }

    void share_tab() {
        ImGui::TextWrapped(
            "Exported .msn files use the original 7,484-byte mission format. Import also accepts a single 8 KiB "
            "memory-card block (.mcs). No game assets are included.");
        if (ImGui::Button("Import file…")) show_refusal(e.file_import(disc, dialogs));
        ImGui::SameLine();
        if (ImGui::Button("Export .msn…")) export_file();
        ImGui::SameLine();
        if (ImGui::Button("Copy share code")) {
            auto encoded = e.mission->encode();
            if (!encoded.ok()) {
                e.status = encoded.error();
            } else {
                // The code also goes into share_code, the text of the box below, so the user sees
                // what was copied and can import it again from there.
                e.share_code = library::share(*encoded);
                ImGui::SetClipboardText(e.share_code.c_str());
                e.status = "Mission share code copied";
            }
        }
        ImGui::SameLine();
        if (ImGui::Button("Import pasted code")) {
            // Two checks follow each other: unshare() turns the text into bytes, then import()
            // decodes these as a mission. Either error reaches the status line and leaves the
            // box's text for correction.
            auto bytes = library::unshare(e.share_code);
            if (!bytes.ok())
                e.status = bytes.error();
            else
                show_refusal(e.import(*bytes, disc));
        }
        std::vector<char> buffer(e.share_code.begin(), e.share_code.end());
        // The 20000 spare bytes let a whole code be pasted in one go, since ImGui can't take in
        // more than the buffer holds.
        buffer.resize(e.share_code.size() + 20000, '\0');
        const ImVec2 size(-1, ImGui::GetTextLineHeight() * 12 + ImGui::GetStyle().FramePadding.y * 2);
        // The hint is drawn by hand at the box's inner padding, so it lines up with where the
        // first line of text will begin.
        if (e.share_code.empty()) {
            const ImVec2 at = ImGui::GetCursorScreenPos();
            ImGui::GetWindowDrawList()->AddText(
                ImVec2(at.x + ImGui::GetStyle().FramePadding.x, at.y + ImGui::GetStyle().FramePadding.y),
                ImGui::GetColorU32(ImGuiCol_TextDisabled), "Paste a mission share code here");
        }
        if (ImGui::InputTextMultiline("##trial-share-code", buffer.data(), buffer.size(), size))
            e.share_code = buffer.data();
    }

    void export_file() {
        // Encoding comes before the dialog, so the user isn't asked for a file name when the
        // mission can't be written anyway.
        auto encoded = e.mission->encode();
        if (!encoded.ok()) {
            e.status = encoded.error();
            return;
        }
        auto chosen = dialogs.save_file("Export mission", mission_filter(false), "mission.msn");
        if (!chosen.ok()) {
            e.status = chosen.error();
            return;
        }
        // The dialog was cancelled: nothing is written and the status line keeps its text.
        if (!*chosen) return;
        if (auto written = storage::atomic_write(**chosen, *encoded); !written.ok()) e.status = written.error();
    }

    void show() {
        // 1 to 6.
        toolbar();
        tabs();
        header();
        lock_row();
        separator();
        // The line keeps its place while empty: a status that came after a
        // click would move the rows under the pointer a line down.
        if (!e.status.empty())
            ImGui::TextColored(kGoldText, "%s", e.status.c_str());
        else
            ImGui::Dummy(ImVec2(0, ImGui::GetTextLineHeight()));
        // The pages below use the mission, theme and tables without asking again, so this check
        // must come after the toolbar and before the switch. Without them the toolbar, tabs and
        // status line still work.
        if (!e.mission || !e.theme || !e.tables) return;
        switch (e.tab) {
            case Tab::Missions: missions_tab(); break;
            case Tab::Terrain:
            case Tab::Characters:
            case Tab::Patrols: map_tab(); break;
            case Tab::Settings: settings_tab(); break;
            case Tab::Share: share_tab(); break;
        }
    }
};

}  // namespace

std::optional<Action> Editor::show(ImGuiContext& context, const morvek_assets::game::GameAssets& disc,
                                   startup::Dialogs& dialogs) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const ImGuiIO& io = ImGui::GetIO();
    // The pictures are registered on the first frame that has a gallery accepting texture changes,
    // and again whenever the list has been emptied.
    if (textures.empty())
        if (const auto* gallery = static_cast<const renderer::overlay::Gallery*>(io.UserData);
            gallery && gallery->changes)
            prepare_textures(*gallery->changes);
    // The quit question holds the keys until it is answered.
    if (!io.WantTextInput && !quit_question) keyboard(context, disc);
    ImGui::SetNextWindowPos(ImVec2(0, 0));
    ImGui::SetNextWindowSize(io.DisplaySize);
    const ImGuiWindowFlags flags = ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove |
                                   ImGuiWindowFlags_NoSavedSettings | ImGuiWindowFlags_NoBringToFrontOnFocus |
                                   kNoTabbing;
    // ImGui wants End() even when Begin() returns false, so only the content depends on the
    // result.
    if (ImGui::Begin(kWindowName, nullptr, flags)) content(context, disc, dialogs);
    ImGui::End();
    show_quit_question({kQuitQuestion, "The mission editor could not save your mission:", kKeepOpen});
    ImGui::SetCurrentContext(before);
    // The action is returned once and cleared in the same step, so one click on Play isn't
    // reported again on the next frame.
    return std::exchange(action, std::nullopt);
}

void Editor::content(ImGuiContext& context, const morvek_assets::game::GameAssets& disc, startup::Dialogs& dialogs) {
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    // It needs a name: an unnamed object would end on this line, while this one lasts until the
    // page and its text fields have been drawn.
    const modal::FieldEscape field_escape;
    Page{*this, disc, dialogs, context}.show();
    ImGui::SetCurrentContext(before);
}

}  // namespace morvek_pc::trial
