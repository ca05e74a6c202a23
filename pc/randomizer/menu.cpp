/*
 * Draws the randomizer window and keeps the setup it edits, its notice line and its preferences
 * file. Editor::show runs once a frame: it draws the running or saved run, the tabs, the chosen
 * page through a short-lived Frame and the start button. The widgets write straight into the
 * setup, and show compares it with a copy taken at the beginning to decide whether to save.
 * Starting or ending a run is not done here but returned as an event for the caller, and started
 * then records the run as the current one.
 */
#include "pc/randomizer/menu.h"

#include <imgui.h>
#include <imgui_stdlib.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <system_error>

#include "assets/ascii.h"
#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/utf8.h"
#include "pc/modal/field.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"

namespace morvek_pc::randomizer::menu {

namespace {

using morvek_assets::format;

constexpr std::string_view kUnreadable = "Could not read randomizer preferences; using defaults";
constexpr std::string_view kDot = " \u00b7 ";
const ImVec4 kPlanColour{240 / 255.0f, 174 / 255.0f, 120 / 255.0f, 1.0f};
const ImVec4 kNoticeColour{240 / 255.0f, 193 / 255.0f, 120 / 255.0f, 1.0f};
const ImVec4 kYellow{1.0f, 1.0f, 0.0f, 1.0f};
// Counted in code points, not bytes, by limit_seed.
constexpr size_t kSeedCharacters = 128;
constexpr uint64_t kFirstImportedStage = 100;
constexpr uint8_t kUnlimited = 255;
// Listed in the order of Tab, because show stores the index of the clicked name and page casts it
// to Tab.
constexpr std::array<const char*, kTabs> kTabNames = {"Setup", "Player", "Enemies", "Stages",
                                                      "Items", "Preview", "Share seed"};
constexpr std::array<const char*, 3> kHeroes = {"Vendaryo", "Quira", "Brennomar"};
// Each name has to be one that preset knows, since the setup page dereferences its result without
// a test.
constexpr std::array<const char*, 4> kPresets = {"Balanced", "Wild", "Boss patrols", "Scavenger"};

const char* hero_name(int64_t hero) {
    return hero >= 0 && size_t(hero) < kHeroes.size() ? kHeroes[size_t(hero)] : "Unknown";
}

// Prints the characters as they are: a percent sign in a seed is not read as a format, and the
// view needs no terminating zero.
void text(std::string_view line) { ImGui::TextUnformatted(line.data(), line.data() + line.size()); }
void coloured(const ImVec4& colour, std::string_view line) {
    ImGui::PushStyleColor(ImGuiCol_Text, colour);
    // Position 0 wraps at the right edge of the window's content. Each push needs its pop, or the
    // setting leaks into later widgets.
    ImGui::PushTextWrapPos(0.0f);
    text(line);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}
void note(std::string_view line) {
    ImGui::PushStyleColor(ImGuiCol_Text, ImGui::GetStyleColorVec4(ImGuiCol_TextDisabled));
    ImGui::PushTextWrapPos(0.0f);
    text(line);
    ImGui::PopTextWrapPos();
    ImGui::PopStyleColor();
}

bool button(const char* label, bool enabled = true) {
    if (!enabled) ImGui::BeginDisabled();
    const bool clicked = ImGui::Button(label);
    if (!enabled) ImGui::EndDisabled();
    return clicked && enabled;
}

// A drop-down box over the options; "Invalid" while the value is none.
template <class T>
bool choice(const char* label, T& value, std::initializer_list<std::pair<T, const char*>> options) {
    // Stays when the value matches no option, as an edited document might bring; the value itself
    // is left alone until the user picks.
    const char* shown = "Invalid";
    for (const auto& [v, name] : options)
        if (v == value) shown = name;
    bool chosen = false;
    ImGui::SetNextItemWidth(290.0f);
    if (ImGui::BeginCombo(label, shown)) {
        for (const auto& [v, name] : options)
            if (ImGui::Selectable(name, v == value)) {
                value = v;
                chosen = true;
            }
        ImGui::EndCombo();
    }
    return chosen;
}

// Cuts whatever an edit puts beyond the 128th character.
int limit_seed(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag != ImGuiInputTextFlags_CallbackEdit) return 0;
    const std::string_view typed(data->Buf, size_t(data->BufTextLen));
    size_t at = 0;
    // Counts whole code points, so the cut falls between characters: 130 characters of two bytes
    // each stop at byte 256, and the last 4 bytes go.
    for (size_t count = 0; at < typed.size() && count < kSeedCharacters; ++count)
        morvek_assets::utf8::next_code_point(typed, at);
    if (at < typed.size()) data->DeleteChars(int(at), int(typed.size() - at));
    return 0;
}

// Two check boxes to a grid row.
void grid_cell(size_t index) {
    // Odd cells join the line of the cell before them, at half the content width; even cells begin
    // a new line.
    if (index % 2 == 1) ImGui::SameLine(ImGui::GetWindowContentRegionMax().x * 0.5f);
}

std::string item_name(Source source, uint64_t index) {
    for (const auto& [item, name] : source.items())
        if (item == index) return std::string(name);
    return format("Item {}", index);
}

// A picked file's text, read no further than one byte past the import's
// limit so that an arbitrary file is never loaded whole.
morvek_assets::Result<std::string> read_seed_file(const std::filesystem::path& path) {
    const morvek_assets::Bytes bytes = MORVEK_TRY(storage::read_prefix(path, config::kImportLimit + 1));
    // The one extra byte tells a file of exactly the limit, which passes, from a longer one.
    if (bytes.size() > config::kImportLimit) return config::oversized_document();
    return std::string(bytes.begin(), bytes.end());
}

const startup::FileFilter& seed_filter() {
    static const startup::FileFilter filter{"Randomizer seed", {"json"}};
    return filter;
}

// Draws the pages of one frame. It holds references, r being the rules inside e.setup, so it must
// not outlive the show call that makes it. Assigning a whole new e.setup keeps r valid, as the
// object stays in place.
struct Frame {
    Editor& e;
    const Catalog& catalog;
    config::Rules& r;
    bool second() const { return catalog.source.is_morvek2(); }

    void setup_page() {
        config::Document& d = e.setup.document;
        text("Seed phrase");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(290.0f);
        ImGui::InputText("##seed", &d.seed, ImGuiInputTextFlags_CallbackEdit, limit_seed);
        ImGui::SameLine();
        if (ImGui::Button("New seed")) {
            // A new phrase starts over at the first roll, as the old index belonged to another
            // sequence.
            d.seed = new_seed(std::chrono::system_clock::now());
            e.setup.round = 0;
        }
        text("Roll index (0 = first)");
        ImGui::SameLine();
        ImGui::SetNextItemWidth(160.0f);
        // DragScalar takes its limits by address, so they need to be variables of the value's own
        // type. The index here counts from 0, while the preview and the running panel print it
        // plus one.
        const uint32_t lowest = 0, highest = UINT32_MAX;
        ImGui::DragScalar("##roll", ImGuiDataType_U32, &e.setup.round, 0.25f, &lowest, &highest, "%u",
                          ImGuiSliderFlags_AlwaysClamp);
        note("The same seed, rules and roll reproduce the same start on desktop and browser. Changing one "
             "category does not reroll the others.");
        ImGui::Separator();
        text("Quick setups:");
        for (const char* name : kPresets) {
            ImGui::SameLine();
            if (ImGui::Button(name)) {
                // Replaces all the rules at once, language and difficulty included, and leaves the
                // seed and the roll as they are.
                r = *preset(name, catalog.source);
                e.notice = format("{} rules applied; the seed is unchanged", name);
            }
        }
        ImGui::Separator();
        using L = config::Language;
        choice(second() ? "Imported M1 dialogue" : "Language", r.language,
               {{L::English, "English"}, {L::French, "French"}, {L::Italian, "Italian"}, {L::Japanese, "Japanese"}});
        if (second()) note("Native M2 missions use their original Japanese dialogue and authored areas.");
        using D = std::optional<uint8_t>;
        choice("Difficulty", r.difficulty,
               {{D(0), "Easy"}, {D(1), "Normal"}, {D(2), "Hard"}, {D(std::nullopt), "Random per roll"}});
        // 0 is the value that makes the plan draw a layout from 1 to 3.
        choice<uint64_t>(second() ? "Imported M1 layout" : "Layout", r.layout,
                         {{0, "Random"}, {1, "1"}, {2, "2"}, {3, "3"}});
        range("Enemy sight distance (%)", r.sight, 0, 400);
        ImGui::Checkbox("Keep enemies loaded and thinking across the map", &r.keep_active);
        note("Graphics remain yours. F1 visual presets and retro mode still work.");
    }

    void player_page() {
        using P = config::Player;
        choice("Player selection", r.player,
               {{P::Chosen, "Chosen protagonist"},
                {P::Protagonists, second() ? "Random Vendaryo / Quira / Brennomar" : "Random Vendaryo / Quira"},
                {P::Models, "Any allowed model"}});
        const char* label = second() ? "Chosen / fallback protagonist" : "Story / fallback protagonist";
        if (second())
            choice<int16_t>(label, r.character, {{0, kHeroes[0]}, {1, kHeroes[1]}, {2, kHeroes[2]}});
        else
            choice<int16_t>(label, r.character, {{0, kHeroes[0]}, {1, kHeroes[1]}});
        if (second())
            note("Native missions retain their story hero. The chosen body and moveset override that hero; "
                 "imported M1 stages use the fallback hero's campaign.");
        // The tick box mirrors whether the optional holds a range. Ticking starts from 75 to 150,
        // and unticking drops the range, so edited limits do not come back with the next tick.
        bool health = r.health.has_value();
        if (ImGui::Checkbox("Randomize maximum HP", &health))
            r.health = health ? std::optional(config::Range{75, 150}) : std::nullopt;
        if (r.health) range("Player HP", *r.health, 1, 999);
        ImGui::Checkbox("Use the selected model's moveset", &r.model_moveset);
        ImGui::Checkbox("Keep player walking, running, jumping and grappling", &r.player_movement);
        ImGui::Checkbox("Disable idle taunts that lock movement", &r.no_idle_taunts);
        note("Non-player bodies retain a protagonist's mission scripts and missing actions. Animal rigs and "
             "unusual movesets can look strange.");
        ImGui::Separator();
        // Shares its search text with the enemies page; show clears it when a tab is clicked.
        pool(e.search, r.player_pool, catalog, false);
    }

    void enemies_page() {
        using N = config::Enemies;
        choice("Enemy selection", r.enemies,
               {{N::Original, "Keep original bodies"}, {N::Mixed, "Roll each actor"}, {N::Uniform, "One model per mission"}});
        range("Enemy HP (%)", r.enemy_health, 1, 400);
        ImGui::Checkbox("Randomize starting facing", &r.random_facing);
        ImGui::Checkbox("Also replace ordinary civilians", &r.replace_civilians);
        ImGui::Checkbox("Protect story actors, bosses and mission objectives", &r.protect_story);
        if (!r.protect_story)
            coloured(kYellow, "Story actors use the rolled bodies and combat moves. Cutscenes keep their original "
                              "choreography; unusual rigs can look strange.");
        note("Original positions and patrol routes remain. Replacements bring their body, motions, weapons and AI "
             "from any mission; story roles stay attached to their original slots.");
        ImGui::Separator();
        pool(e.search, r.enemy_pool, catalog, true);
    }

    void stages_page() {
        using S = config::Stages;
        choice("Stage selection", r.stages,
               {{S::Chosen, "Chosen stage"}, {S::Random, "Random per roll"}, {S::Tour, "Shuffled tour (no repeats)"}});
        ImGui::SetNextItemWidth(290.0f);
        if (ImGui::BeginCombo("Chosen stage", stage_name(catalog, r.mission).c_str())) {
            for (const auto& [mission, name] : catalog.stages) {
                // The address of the number inside the catalog serves as the ID, so that two
                // stages with the same name stay separate entries.
                ImGui::PushID(static_cast<const void*>(&mission));
                if (ImGui::Selectable(stage_name(catalog, mission).c_str(), mission == r.mission)) r.mission = mission;
                ImGui::PopID();
            }
            ImGui::EndCombo();
        }
        note("A tour visits every allowed mission once before shuffling again. Completing a mission offers the "
             "next roll, including campaign finales.");
        ImGui::Separator();
        text("Allowed stages (uncheck to blacklist)");
        if (ImGui::SmallButton("All")) r.blocked_stages.clear();
        ImGui::SameLine();
        if (ImGui::SmallButton("None")) {
            r.blocked_stages.clear();
            for (const auto& stage : catalog.stages) r.blocked_stages.insert(stage.first);
        }
        ImGui::SameLine();
        // Replaces the block list, so other exclusions are lost.
        if (ImGui::SmallButton("Skip training")) r.blocked_stages = training_stages(catalog);
        for (const auto& stage : catalog.stages) allowed(r.blocked_stages, stage.first, stage_name(catalog, stage.first).c_str());
    }

    void items_page() {
        ImGui::Checkbox("Randomize starting loadout", &r.equipment);
        // A draw above the number of allowed items is cut down to that number by the plan.
        range("Different item types", r.item_types, 0, 20);
        note("The guaranteed grapple is extra; it does not count toward this range.");
        range("Quantity per item", r.item_count, 1, 99);
        ImGui::Checkbox("Unlimited quantities for selected consumables", &r.infinite_items);
        ImGui::Checkbox("Guaranteed grapple (unlimited)", &r.keep_grapple);
        ImGui::Checkbox("Randomize ordinary ground pickups", &r.pickups);
        if (second())
            note("Randomizes starting loose pickups on imported stages. Native item drops and corpse loot retain "
                 "their source rules.");
        note("Armour is equipment, not a ground pickup. Special mission objects stay intact. Without a grapple some "
             "routes may be unreachable.");
        ImGui::Separator();
        text("Allowed items (uncheck to blacklist)");
        const auto items = catalog.source.items();
        if (ImGui::SmallButton("All")) r.blocked_items.clear();
        ImGui::SameLine();
        if (ImGui::SmallButton("Grapple only")) {
            r.blocked_items.clear();
            // Item 0 is the grapple. The type range goes to zero and pickup rerolling is switched
            // off, so neither brings in another item.
            for (const auto& [item, name] : items)
                if (item != 0) r.blocked_items.insert(item);
            r.item_types = {0, 0};
            r.pickups = false;
        }
        for (size_t i = 0; i < items.size(); ++i) {
            grid_cell(i);
            // The temporary string gives the widget a terminated name and lives until the call
            // returns.
            allowed(r.blocked_items, items[i].first, std::string(items[i].second).c_str());
        }
    }

    void preview_page() {
        // Planned anew on each frame from the setup as it stands. The plan reads the setup and the
        // catalog alone, so starting this setup gives what is shown.
        const morvek_assets::Result<generate::Plan> planned = e.setup.plan(catalog);
        if (!planned.ok()) return coloured(kYellow, planned.error());
        const generate::Plan& p = planned.value();
        text(stage_name(catalog, p.mission));
        const std::string layout = p.layout == 0 ? std::string("Authored native areas") : format("Layout {}", p.layout);
        constexpr std::array<const char*, 3> kDifficulties = {"Easy", "Normal", "Hard"};
        const char* difficulty = p.difficulty < kDifficulties.size() ? kDifficulties[p.difficulty] : "Unknown";
        // Widened before adding one, so the highest roll index prints as 4294967296 and not as 0.
        text(format("Roll {}{}{}{}{} difficulty", uint64_t(e.setup.round) + 1, kDot, layout, kDot, difficulty));
        const std::string player = p.player_model ? std::string(catalog.name(*p.player_model)) : hero_name(p.character);
        // A native mission's story hero is its chapter's; past the three
        // chapters, the plan's.
        int64_t story = p.character;
        // Eleven missions make a chapter: 0 to 10 belong to the first hero, 11 to 21 to the
        // second, 22 to 32 to the third. Mission 40 divides to 3, which is past the heroes, so the
        // plan's character is shown.
        if (second() && p.mission < kFirstImportedStage && p.mission / 11 < kHeroes.size())
            story = int64_t(p.mission / 11);
        text(format("Player: {}{}story: {}", player, kDot, hero_name(story)));
        const std::string health = p.health ? std::to_string(*p.health) : std::string("Original");
        text(format("Maximum HP: {}{}detection: {}%", health, kDot, p.sight));
        ImGui::Separator();
        text("Starting equipment");
        for (size_t i = 0; i < p.inventory.size(); ++i) {
            const uint8_t count = p.inventory[i];
            if (count == 0) continue;
            const std::string quantity = count == kUnlimited ? std::string("unlimited") : std::to_string(count);
            text(format("{} \u00d7 {}", item_name(catalog.source, i), quantity));
        }
        ImGui::Separator();
        text(format("{} enemy models eligible{}{}", r.enemy_pool.choices_for(catalog.entries, true).size(), kDot,
                    r.protect_story ? "Story objectives protected" : "Story actors may change"));
        note("Exact enemies and pickups are rolled from the mission's authored slots when it loads. Retrying "
             "retains them.");
    }

    // The text read as a run of this game; the setup is unchanged on failure.
    morvek_assets::Result<generate::Run> imported(std::string_view typed) {
        // Reading the text checks its format; the second step checks it against this game's
        // catalog. Pasted text and opened files both come through here.
        generate::Run run = MORVEK_TRY(generate::Run::import(typed));
        MORVEK_TRY(run.document.validate(catalog));
        return run;
    }

    void share_page() {
        ImGui::PushTextWrapPos(0.0f);
        text("Share the complete seed document, not just the phrase: it includes rules, exclusions, algorithm "
             "version and roll index.");
        ImGui::PopTextWrapPos();
        if (ImGui::Button("Export setup / copy")) {
            e.share = e.setup.export_text();
            ImGui::SetClipboardText(e.share.c_str());
            e.notice = "Seed document copied; it is also available below";
        }
        ImGui::SameLine();
        if (ImGui::Button("Import text below")) {
            if (auto run = imported(e.share); run.ok()) {
                e.setup = std::move(run.value());
                e.notice = "Imported seed and all rules. Preview or start when ready.";
            } else {
                e.notice = run.error();
            }
        }
        ImGui::SameLine();
        if (ImGui::Button("Save file\u2026")) save_file();
        ImGui::SameLine();
        if (ImGui::Button("Open file\u2026")) open_file();
        const float line = ImGui::GetTextLineHeight();
        const float height = line * 12 + ImGui::GetStyle().FramePadding.y * 2;
        ImGui::BeginChild("##share-area", ImVec2(0, std::min(280.0f, height + ImGui::GetStyle().WindowPadding.y * 2)));
        // The current font stays when the atlas is empty; the pop below has to test the same
        // pointer.
        ImFont* mono = ImGui::GetIO().Fonts->Fonts.empty() ? nullptr : ImGui::GetIO().Fonts->Fonts[0];
        if (mono) ImGui::PushFont(mono);
        ImGui::InputTextMultiline("##share", &e.share, ImVec2(-FLT_MIN, height));
        // The multi-line input has no hint of its own, so one is painted over it. The rectangle is
        // that of the last item, so no other widget may come between the input and this block.
        if (e.share.empty()) {
            const ImVec2 at(ImGui::GetItemRectMin().x + ImGui::GetStyle().FramePadding.x,
                            ImGui::GetItemRectMin().y + ImGui::GetStyle().FramePadding.y);
            ImGui::GetWindowDrawList()->AddText(at, ImGui::GetColorU32(ImGuiCol_TextDisabled),
                                                "Paste an exported randomizer JSON document here");
        }
        if (mono) ImGui::PopFont();
        ImGui::EndChild();
        note("You can select/copy/paste this text even if the browser blocks clipboard access. Share both the "
             "seed document and the game version for an exact gameplay replay.");
    }

    void save_file() {
        const std::string suggested = std::string(catalog.source.format()) + ".json";
        auto picked = startup::native_dialogs().save_file("Save randomizer seed", seed_filter(), suggested);
        if (!picked.ok()) {
            e.notice = picked.error();
            return;
        }
        // A good result without a path means that no file was picked, which is no error and leaves
        // the notice as it was.
        if (!picked.value()) return;
        const std::string exported = e.setup.export_text();
        // Cleared so that an error left by an earlier call is not reported as this one's.
        errno = 0;
        std::ofstream out(*picked.value(), std::ios::binary | std::ios::trunc);
        if (out) out.write(exported.data(), std::streamsize(exported.size()));
        // Buffered bytes may be written no sooner than here, so the stream is tested after the
        // close; a full disk could otherwise pass as saved.
        if (out) out.close();
        if (!out) {
            // Read at once, before another call can change it. It may still be 0, as streams are
            // not bound to set it, and then the plain message serves.
            const int code = errno;
            e.notice = code ? std::generic_category().message(code) : std::string("Could not write the seed file");
            return;
        }
        e.notice = "Seed file saved";
    }

    void open_file() {
        auto picked = startup::native_dialogs().open_file("Open randomizer seed", seed_filter());
        if (!picked.ok()) {
            e.notice = picked.error();
            return;
        }
        if (!picked.value()) return;
        const morvek_assets::Result<std::string> read = read_seed_file(*picked.value());
        if (!read.ok()) {
            e.notice = read.error();
            return;
        }
        if (auto run = imported(read.value()); run.ok()) {
            e.setup = std::move(run.value());
            // Exported again instead of showing the file's own text, so a bare seed document
            // appears as the full run it became.
            e.share = e.setup.export_text();
            e.notice = "Imported seed file";
        } else {
            e.notice = run.error();
        }
    }

    void page() {
        // A tab number outside the enumeration draws nothing.
        switch (Tab(e.tab)) {
            case Tab::Setup: return setup_page();
            case Tab::Player: return player_page();
            case Tab::Enemies: return enemies_page();
            case Tab::Stages: return stages_page();
            case Tab::Items: return items_page();
            case Tab::Preview: return preview_page();
            case Tab::Share: return share_page();
        }
    }
};

}  // namespace

Editor Editor::for_source(std::filesystem::path path, Source source) {
    Editor e;
    e.path = std::move(path);
    // Defaults come first, so each early return below hands back a usable editor.
    e.setup = generate::Run{config::Document::for_source(source), 0};
    std::error_code code;
    const std::filesystem::file_status status = std::filesystem::status(e.path, code);
    // Tested before the error code, because a missing file can set that as well; a first start
    // thus gives no notice.
    if (status.type() == std::filesystem::file_type::not_found) return e;
    if (code) {
        e.notice = "Randomizer preferences: " + code.message();
        return e;
    }
    const morvek_assets::Result<morvek_assets::Bytes> bytes = storage::read_prefix(e.path, kPreferencesLimit + 1);
    if (!bytes.ok()) {
        e.notice = "Randomizer preferences: " + bytes.error();
        return e;
    }
    const auto for_this_game = [&](const generate::Run& run) { return Source::of_format(run.document.format) == source; };
    if (bytes->size() > kPreferencesLimit) {
        e.notice = std::string(kUnreadable);
        return e;
    }
    const morvek_assets::Result<Saved> saved = morvek_assets::codec::read_json<Saved>(
        std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    // Both runs must be for this game. One that is not discards the whole file, the good run
    // included, and the defaults stay.
    if (!saved.ok() || !for_this_game(saved->setup) || (saved->current && !for_this_game(*saved->current))) {
        e.notice = std::string(kUnreadable);
        return e;
    }
    e.setup = saved->setup;
    e.current = saved->current;
    return e;
}

void Editor::save() {
    // Writes the setup and the current run together. A failure goes to the notice and is not
    // returned, so callers carry on.
    const Saved saved{setup.clone(), current};
    const std::string text = morvek_assets::codec::pretty(morvek_assets::codec::to_json(saved));
    const morvek_assets::Status written = storage::atomic_write(
        path, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    if (!written.ok()) notice = "Could not save randomizer preferences: " + written.error();
}

// Meant for the moment a run has begun. The current run is set before saving, so that the file
// already offers it for resuming.
void Editor::started(const generate::Run& run) {
    current = run.clone();
    save();
    open = false;
}

void Editor::stage_showcase(const generate::Run& run, bool open_flag, uint8_t tab_shown) {
    open = open_flag;
    // Closing touches nothing else. Opening replaces the setup and drops the current run in
    // memory; nothing is written to the preferences file here.
    if (!open_flag) return;
    setup = run.clone();
    current.reset();
    tab = tab_shown;
    share = run.export_text();
    notice.clear();
}

// Draws one frame of the window and returns what the user asked for, leaving the caller to act on
// it. Works without a catalog too, with the pages replaced by a notice or a spinner.
std::optional<Event> Editor::show(ImGuiContext& context, const Catalog* catalog, std::optional<Active> active,
                                  bool persist) {
    if (!open) return std::nullopt;
    // Both pointers are dereferenced below, so half an active run counts as none.
    if (active && (!active->run || !active->plan)) active.reset();
    // The caller's context is put back at the end, so the code between must not return early.
    ImGuiContext* const before = ImGui::GetCurrentContext();
    ImGui::SetCurrentContext(&context);
    const modal::FieldEscape field_escape;
    // Compared with the setup at the end, which spares the pages from reporting their edits.
    const generate::Run edited = setup;
    std::optional<Event> event;
    const ImVec2 screen = ImGui::GetIO().DisplaySize;
    // The lower bounds keep the largest size from dropping below the smallest: a screen 400 wide
    // gives 376, which is raised to 480.
    const ImVec2 largest(std::max(480.0f, screen.x - 24.0f), std::max(250.0f, screen.y - 30.0f));
    ImGui::SetNextWindowSize(ImVec2(750, 620), ImGuiCond_FirstUseEver);
    placement.centre_next_window(ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSizeConstraints(ImVec2(480, 0), largest);
    if (ImGui::Begin(kWindowTitle, &open, ImGuiWindowFlags_NoCollapse | ImGuiWindowFlags_NoSavedSettings)) {
        ImGui::PushTextWrapPos(0.0f);
        text("A separate seeded run. Normal campaign saves and visual preferences are kept.");
        if (catalog && catalog->source.is_morvek2())
            text("Native JP missions keep their story hero and authored area order. Seeds choose the player body "
                 "independently. Start a native seed before loading its savestate; End returns to your normal "
                 "session.");
        ImGui::PopTextWrapPos();
        if (active) {
            const generate::Run& run = *active->run;
            const uint64_t mission = active->plan->mission;
            const std::string name = catalog ? stage_name(*catalog, mission) : format("Mission {}", mission);
            const ImGuiStyle& style = ImGui::GetStyle();
            const float height =
                ImGui::GetTextLineHeightWithSpacing() + ImGui::GetFrameHeightWithSpacing() + style.WindowPadding.y * 2;
            ImGui::BeginChild("##running", ImVec2(0, height), true, ImGuiWindowFlags_NavFlattened);
            text(format("Playing {}{}round {}{}{}{}{}", run.document.seed, kDot, uint64_t(run.round) + 1, kDot, name,
                        kDot, run.document.fingerprint()));
            if (ImGui::Button("Retry same roll")) event = Event::start(run.clone());
            ImGui::SameLine();
            if (ImGui::Button("Next roll")) {
                if (auto next = run.next(); next.ok())
                    event = Event::start(std::move(next.value()));
                else
                    notice = next.error();
            }
            ImGui::SameLine();
            if (ImGui::Button("Copy current run")) {
                share = run.export_text();
                ImGui::SetClipboardText(share.c_str());
                // Set before the page is drawn, so the share page appears in this very frame.
                tab = uint8_t(Tab::Share);
            }
            ImGui::SameLine();
            if (ImGui::Button("End randomizer")) event = Event{Event::End{}};
            ImGui::EndChild();
        } else if (current) {
            text(format("Saved run: {}{}round {}", current->document.seed, kDot, uint64_t(current->round) + 1));
            ImGui::SameLine();
            if (ImGui::Button("Resume mission from start")) event = Event::start(current->clone());
        }
        ImGui::Separator();
        for (size_t i = 0; i < kTabs; ++i) {
            if (i > 0) ImGui::SameLine();
            // Sized to its name, as a selectable would otherwise fill the row and leave no place
            // for the next.
            if (ImGui::Selectable(kTabNames[i], tab == i, 0, ImGui::CalcTextSize(kTabNames[i]))) {
                tab = uint8_t(i);
                search.clear();
            }
        }
        ImGui::Separator();
        if (catalog) {
            // Leaves 300 pixels for the rest of the window: a screen 700 high gives a page of 400,
            // within the limits of 180 and 480.
            const float area = std::clamp(screen.y - 300.0f, 180.0f, 480.0f);
            // Flattened, so that the arrows walk into the page's widgets.
            ImGui::BeginChild("##page", ImVec2(0, area), false, ImGuiWindowFlags_NavFlattened);
            Frame{*this, *catalog, setup.document.rules}.page();
            ImGui::EndChild();
            ImGui::Separator();
            // Planned after the page is drawn, so the message and the start button follow an edit
            // in the same frame.
            const morvek_assets::Result<generate::Plan> planned = setup.plan(*catalog);
            if (!planned.ok()) coloured(kPlanColour, planned.error());
            const char* caption = active ? "Start edited setup (replaces this attempt)" : "Start randomized run";
            if (button(caption, planned.ok())) event = Event::start(setup.clone());
            ImGui::SameLine();
            text(format("Version 1{}{}{}Esc / F7 closes", kDot, setup.document.fingerprint(), kDot));
            if (!notice.empty()) coloured(kNoticeColour, notice);
        } else if (!notice.empty()) {
            coloured(kNoticeColour, notice);
        } else {
            const float size = ImGui::GetTextLineHeight();
            const ImVec2 at = ImGui::GetCursorScreenPos();
            // Reserves the square that the draw list then paints in by hand. The arc covers 4.5
            // radians and turns by 6 a second, a little under one full turn.
            ImGui::Dummy(ImVec2(size, size));
            const float start = float(ImGui::GetTime()) * 6.0f;
            ImDrawList* draw = ImGui::GetWindowDrawList();
            draw->PathArcTo(ImVec2(at.x + size * 0.5f, at.y + size * 0.5f), size * 0.4f, start, start + 4.5f, 12);
            draw->PathStroke(ImGui::GetColorU32(ImGuiCol_Text), 0, 2.0f);
            ImGui::SameLine();
            text("Loading the full disc catalog\u2026 Browser assets may still be prefetching.");
        }
    }
    // Needed whatever Begin returned, so it stands outside the block.
    ImGui::End();
    ImGui::SetCurrentContext(before);
    // A change is written in the frame that makes it, so dragging a value saves at each step. A
    // failed save shows as a notice.
    if (persist && setup != edited) save();
    return event;
}

// The clock's nanoseconds since its epoch in hexadecimal: 255 would give ninja-ff. A clock set
// before the epoch gives ninja-0, so the cast meets no negative number.
std::string new_seed(std::chrono::system_clock::time_point now) {
    const auto since = std::chrono::duration_cast<std::chrono::nanoseconds>(now.time_since_epoch()).count();
    return format("ninja-{:x}", since > 0 ? uint64_t(since) : uint64_t(0));
}

std::string stage_name(const Catalog& catalog, uint64_t mission) {
    const auto found = std::ranges::find_if(catalog.stages, [&](const Stage& s) { return s.first == mission; });
    // The second game's names stand alone; the main game's get a number before them, and mission 0
    // the word Training.
    if (catalog.source.is_morvek2())
        return found == catalog.stages.end() ? std::string("Unavailable mission") : found->second;
    const std::string prefix = mission == 0 ? std::string("Training") : format("Mission {}", mission);
    return prefix + std::string(kDot) + (found == catalog.stages.end() ? std::string("Unknown") : found->second);
}

namespace {

// Ticked while the key is not blocked; a tick removes it, a clear adds it.
template <class K>
bool toggle(std::set<K>& blocked, const K& key, const char* label) {
    // The box shows the opposite of the set: ticked means allowed, so a key nobody has touched
    // starts out allowed.
    bool ticked = !blocked.contains(key);
    if (!ImGui::Checkbox(label, &ticked)) return false;
    if (ticked)
        blocked.erase(key);
    else
        blocked.insert(key);
    return true;
}

}  // namespace

bool allowed(std::set<uint64_t>& blocked, uint64_t key, const char* label) {
    // An ID takes an int, so the 64-bit key goes in as two nested parts. Key 5 gives 5 and 0, key
    // 2147483653 gives 5 and 1, and the two do not clash.
    ImGui::PushID(static_cast<int>(key & 0x7FFFFFFF));
    ImGui::PushID(static_cast<int>(key >> 31));
    const bool changed = toggle(blocked, key, label);
    ImGui::PopID();
    ImGui::PopID();
    return changed;
}

bool allowed(std::set<std::string>& blocked, const std::string& key, const char* label) {
    // The key and not the label is pushed as the ID, so models that share a name keep separate
    // boxes.
    ImGui::PushID(key.c_str());
    const bool changed = toggle(blocked, key, label);
    ImGui::PopID();
    return changed;
}

bool range(const char* label, config::Range& value, uint16_t lowest, uint16_t highest) {
    ImGui::PushID(label);
    text(label);
    ImGui::SameLine();
    int low = value.min, high = value.max;
    bool changed = false;
    ImGui::SetNextItemWidth(110.0f);
    if (ImGui::DragInt("##min", &low, 0.25f, lowest, highest, "min %d", ImGuiSliderFlags_AlwaysClamp)) {
        value.min = uint16_t(std::clamp<int>(low, lowest, highest));
        // The edited end pushes the other along, which keeps min from passing max: with 50 to 70,
        // dragging min to 80 gives 80 to 80.
        if (value.min > value.max) value.max = value.min;
        changed = true;
    }
    ImGui::SameLine();
    ImGui::SetNextItemWidth(110.0f);
    if (ImGui::DragInt("##max", &high, 0.25f, lowest, highest, "max %d", ImGuiSliderFlags_AlwaysClamp)) {
        value.max = uint16_t(std::clamp<int>(high, lowest, highest));
        if (value.max < value.min) value.min = value.max;
        changed = true;
    }
    ImGui::PopID();
    return changed;
}

// Returns the entries usable on the given side whose name contains the search text, sorted by
// name. Case is ignored for ASCII letters, and an empty search matches each name. The pointers
// lead into the catalog, which must outlive the list.
std::vector<const Entry*> listed(const Catalog& catalog, std::string_view search, bool enemy) {
    using morvek_assets::ascii::lower;
    const std::string needle = lower(std::string(search));
    std::vector<const Entry*> out;
    for (const Entry& e : catalog.entries)
        if ((enemy ? e.enemy : e.player) && lower(e.name).find(needle) != std::string::npos) out.push_back(&e);
    // Stable, so entries with equal names keep their catalog order.
    std::ranges::stable_sort(out, [](const Entry* a, const Entry* b) { return a->name < b->name; });
    return out;
}

void pool(std::string& search, config::Pool& value, const Catalog& catalog, bool enemy) {
    ImGui::PushID(enemy ? "enemy-pool" : "player-pool");
    // Counts the pool itself and not the searched list, before the widgets below edit it, so a
    // change shows one frame later.
    text(format("Eligible classes{}{} allowed models across the full disc", kDot,
                value.choices_for(catalog.entries, enemy).size()));
    constexpr std::array<std::pair<Group, const char*>, 5> kGroups = {{{Group::Players, "Players"},
                                                                      {Group::Guards, "Guards"},
                                                                      {Group::Bosses, "Bosses"},
                                                                      {Group::Civilians, "Civilians"},
                                                                      {Group::Animals, "Animals"}}};
    for (size_t i = 0; i < kGroups.size(); ++i) {
        if (i > 0) ImGui::SameLine();
        bool in = value.groups.contains(kGroups[i].first);
        if (ImGui::Checkbox(kGroups[i].second, &in)) {
            if (in)
                value.groups.insert(kGroups[i].first);
            else
                value.groups.erase(kGroups[i].first);
        }
    }
    ImGui::SetNextItemWidth(280.0f);
    ImGui::InputTextWithHint("##search", "Search model names\u2026", &search);
    ImGui::SameLine();
    // Replaces the whole pool, group choice included.
    if (ImGui::SmallButton("Allow all")) value = config::Pool::all();
    ImGui::SameLine();
    // Blocks the whole catalog, also models that the search leaves out or that are not offered on
    // this side.
    if (ImGui::SmallButton("Block all"))
        for (const Entry& e : catalog.entries) value.blocked.insert(e.key);
    note("Uncheck a model to blacklist it. Search only filters this list; it does not change the pool.");
    const std::vector<const Entry*> shown = listed(catalog, search, enemy);
    for (size_t i = 0; i < shown.size(); ++i) {
        grid_cell(i);
        // The groups above take precedence: a model of an unticked group is greyed out but keeps
        // its own tick for when the group returns.
        const bool locked = !value.groups.contains(shown[i]->group);
        if (locked) ImGui::BeginDisabled();
        allowed(value.blocked, shown[i]->key, shown[i]->name.c_str());
        if (locked) ImGui::EndDisabled();
    }
    ImGui::PopID();
}

std::set<uint64_t> training_stages(const Catalog& catalog) {
    std::set<uint64_t> out;
    for (const auto& [mission, name] : catalog.stages) {
        // In the second game every eleventh mission below 100 counts, from 0, 11 and 22 on, and so
        // does 100 itself; in the main game just 0.
        const bool training = catalog.source.is_morvek2()
                                  ? (mission < kFirstImportedStage && mission % 11 == 0) || mission == kFirstImportedStage
                                  : mission == 0;
        if (training) out.insert(mission);
    }
    return out;
}

std::optional<config::Rules> preset(std::string_view name, Source source) {
    // Each preset changes the game's default rules, not the current ones, so applying two in turn
    // leaves just the second. Balanced is those defaults unchanged.
    config::Rules r = config::Document::for_source(source).rules;
    if (name == "Balanced") return r;
    if (name == "Wild") {
        r.player = config::Player::Models;
        r.enemy_pool = config::Pool::all();
        r.replace_civilians = true;
        r.stages = config::Stages::Tour;
        r.health = config::Range{25, 250};
        r.random_facing = true;
        r.item_types = {1, 12};
        return r;
    }
    if (name == "Boss patrols") {
        r.player = config::Player::Models;
        // Assigning the groups drops the default ones but keeps whatever the default pool blocks.
        r.player_pool.groups = {Group::Bosses};
        r.enemy_pool.groups = {Group::Bosses};
        r.enemies = config::Enemies::Uniform;
        r.health = config::Range{150, 250};
        r.item_types = {6, 10};
        return r;
    }
    if (name == "Scavenger") {
        r.item_types = {0, 1};
        r.item_count = {1, 2};
        r.stages = config::Stages::Tour;
        return r;
    }
    return std::nullopt;
}

}  // namespace morvek_pc::randomizer::menu
