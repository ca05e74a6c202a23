/*
 * Keeps the library of visual presets: reading and checking the file, matching and applying looks,
 * and saving edits. Library holds the data and its rules, while Manager adds the file, the user's
 * selection, the name field and a status message. An edit is made on a copy of the library and
 * goes through Manager::replace, which validates, writes the file and only then adopts the copy,
 * so a failed save leaves the presets in memory as they were. The selection is an index into the
 * user list and must be updated whenever that list shrinks.
 */
#include "pc/settings/library.h"

#include <system_error>

#include "assets/ascii.h"
#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/utf8.h"
#include "pc/settings/presets.h"
#include "pc/settings/settings.h"

namespace morvek_pc::settings::library {

namespace fs = std::filesystem;
using morvek_assets::Error;
using morvek_assets::format;

namespace {

Error too_many_presets() { return Error{format("At most {} user presets are supported", kMaxUserPresets)}; }

bool control(char32_t c) { return c <= 0x1F || (c >= 0x7F && c <= 0x9F); }

// Scalar values of at most kMaxNameLength, none of them a control
// character; malformed text is refused the same way.
bool visible(std::string_view text) {
    // Checked before the loop, which then decodes only well-formed text.
    if (text.empty() || !morvek_assets::utf8::valid(text)) return false;
    size_t count = 0;
    for (size_t at = 0; at < text.size();) {
        // The limit counts code points, not bytes, so accented letters cost one each;
        // next_code_point moves `at` forward.
        if (++count > kMaxNameLength || control(morvek_assets::utf8::next_code_point(text, at))) return false;
    }
    return true;
}

bool reserved(std::string_view name) {
    if (morvek_assets::ascii::iequal(name, kAutoName)) return true;
    for (const std::string_view builtin : presets::builtin_names)
        if (morvek_assets::ascii::iequal(name, builtin)) return true;
    return false;
}

bool modern(uint16_t number) { return number >= 8 && number <= 12; }

// A Visual has no retro setting, so taking a look always turns retro off, and same_look cannot
// tell a retro difference.
void take(const Visual& look, Settings& settings) {
    settings.graphics = look.graphics;
    settings.sharp_text = look.sharp_text;
    settings.retro = false;
}

Visual look_of(const Settings& settings) { return Visual{settings.graphics, settings.sharp_text}; }

bool same_look(const Visual& look, const Settings& settings) {
    return look.sharp_text == settings.sharp_text && look.graphics == settings.graphics;
}

}  // namespace

// `own` is the index of the preset being checked or renamed, which may keep its name. When it is
// empty it differs from every index, so a new name is compared with the whole list. The result is
// the trimmed text.
Result<std::string> Library::name(std::string_view text, std::optional<size_t> own) const {
    const std::string_view trimmed = morvek_assets::utf8::trim(text);
    if (!visible(trimmed)) return Error{"Use a name of 1–64 visible characters"};
    if (reserved(trimmed)) return Error{"That name belongs to a built-in preset"};
    for (size_t i = 0; i < custom.size(); ++i)
        if (i != own && morvek_assets::ascii::iequal(trimmed, custom[i].name))
            return Error{"A user preset already has that name"};
    return std::string(trimmed);
}

Status Library::validate() {
    if (custom.size() > kMaxUserPresets) return too_many_presets();
    for (size_t i = 0; i < custom.size(); ++i) {
        // Each name is tested against all the others, so a file holding both "Dusk" and "dusk"
        // fails as a whole. Entries before the failing one may already be changed, which is why
        // this runs on a library not yet in use.
        custom[i].name = MORVEK_TRY(name(custom[i].name, i));
        custom[i].visual.graphics.validate();
    }
    if (automatic) automatic->visual.graphics.validate();
    return {};
}

// A User choice carries a position in `custom`, so it holds only until that list changes.
std::vector<std::pair<Choice, std::string>> Library::choices() const {
    std::vector<std::pair<Choice, std::string>> out;
    out.reserve(presets::kBuiltins + 1 + custom.size());
    for (uint16_t n = 0; n < presets::kBuiltins; ++n)
        out.emplace_back(Choice{Choice::BuiltIn{n}}, std::string(presets::builtin_names[n]));
    if (automatic) out.emplace_back(Choice{Choice::Auto{}}, std::string(kAutoName));
    for (size_t i = 0; i < custom.size(); ++i) out.emplace_back(Choice{Choice::User{i}}, custom[i].name);
    return out;
}

// The order decides ties: a user preset with the same look as a built-in one is reported as the
// user's, and the automatic one wins over both.
std::optional<Choice> Library::current(const Settings& settings) const {
    if (automatic && same_look(automatic->visual, settings)) return Choice{Choice::Auto{}};
    for (size_t i = 0; i < custom.size(); ++i)
        if (same_look(custom[i].visual, settings)) return Choice{Choice::User{i}};
    const uint16_t n = settings.graphics.preset();
    // Presets 8 to 12 match only with sharp text on, the others only with it off. The number for a
    // custom group fails the range test and yields no choice.
    if (n < presets::kBuiltins && settings.sharp_text == modern(n)) return Choice{Choice::BuiltIn{n}};
    return std::nullopt;
}

// Every error returns before `settings` is touched, so a refused choice changes nothing.
Status Library::apply(const Choice& choice, Settings& settings) const {
    if (const auto* builtin = std::get_if<Choice::BuiltIn>(&choice.kind)) {
        if (builtin->number >= presets::kBuiltins) return Error{"Unknown visual preset"};
        settings.set_visual_preset(builtin->number);
        return {};
    }
    if (std::holds_alternative<Choice::Auto>(choice.kind)) {
        if (!automatic) return Error{"Run automatic optimisation first"};
        take(automatic->visual, settings);
        return {};
    }
    const size_t index = std::get<Choice::User>(choice.kind).index;
    if (index >= custom.size()) return Error{"User preset no longer exists"};
    take(custom[index].visual, settings);
    return {};
}

std::string Library::text() const { return morvek_assets::codec::pretty(morvek_assets::codec::to_json(*this)); }

namespace {

// The presets of the document's user list (the "custom" member, or the
// second element of the array form) counted before any is read, so that a
// file of thousands is refused as the first one too many begins. Anything
// else this walk meets is left to the typed read and its messages.
bool too_many_in(std::span<const uint8_t> bytes) {
    morvek_assets::codec::JsonPull in(bytes);
    // Expects the reader to stand just before the list. Elements 0 to kMaxUserPresets - 1 are
    // skipped unread; if another begins after them, the answer is true.
    const auto count_list = [&]() {
        if (in.peek() != '[' || !in.enter().ok()) return false;
        in.bump();
        bool first = true;
        for (size_t n = 0;; ++n) {
            const auto more = in.next_element(first);
            if (!more.ok() || !*more) return false;
            if (n == kMaxUserPresets) return true;
            if (!in.skip().ok()) return false;
        }
    };
    const auto opening = in.peek();
    if (opening == '{') {
        if (!in.enter().ok()) return false;
        in.bump();
        bool first = true;
        for (;;) {
            const auto key = in.next_key(first);
            if (!key.ok() || !*key) return false;
            const bool custom = **key == "custom";
            if (!in.colon().ok()) return false;
            if (custom) return count_list();
            if (!in.skip().ok()) return false;
        }
    }
    if (opening == '[') {
        if (!in.enter().ok()) return false;
        in.bump();
        bool first = true;
        // In the array form the automatic preset comes first and is skipped, whatever it holds.
        const auto automatic = in.next_element(first);
        if (!automatic.ok() || !*automatic || !in.skip().ok()) return false;
        const auto custom = in.next_element(first);
        return custom.ok() && *custom && count_list();
    }
    return false;
}

}  // namespace

Result<Library> read(std::span<const uint8_t> bytes) {
    // Must precede the typed read, which would otherwise build every preset before validate could
    // count them.
    if (too_many_in(bytes)) return too_many_presets();
    Library library = MORVEK_TRY(morvek_assets::codec::read_json<Library>(bytes));
    MORVEK_TRY(library.validate());
    return library;
}

// ---------------------------------------------------------------------------
// Manager

Manager Manager::make(fs::path path, storage::detail::RenameOps ops) {
    Manager manager;
    manager.path = std::move(path);
    manager.ops_ = std::move(ops);
    auto loaded = [&]() -> Result<Library> {
        const auto bytes = MORVEK_TRY(storage::read_document(manager.path, kMaxFileMiB));
        // No document is not an error; the library just starts empty.
        if (!bytes) return Library{};
        return read(*bytes);
    }();
    if (loaded.ok()) {
        manager.library = std::move(loaded).value();
    } else {
        manager.status = format("Could not read {}: {}", manager.path.string(), loaded.error());
        // Only a file can hold presets worth keeping; a device or a pipe is
        // never moved.
        std::error_code ec;
        manager.unreadable_ = fs::is_regular_file(manager.path, ec);
    }
    return manager;
}

// The one way to the file for every edit. Validation comes first, so a rejected library neither
// moves the unreadable file nor writes anything.
Status Manager::replace(Library next) {
    MORVEK_TRY(next.validate());
    const std::string text = next.text();
    std::string kept;
    if (unreadable_) {
        const auto moved = MORVEK_TRY(storage::keep_unreadable(path, ops_));
        // Cleared as soon as the move is done, so that a retry after a failed write does not try
        // to move the file again.
        unreadable_ = false;
        if (moved) kept = format("; the unreadable file was kept as {}", moved->filename().string());
    }
    const Status written = storage::detail::atomic_write(
        path, morvek_assets::ByteSpan(reinterpret_cast<const uint8_t*>(text.data()), text.size()), ops_);
    // The file may have been moved although the write failed, so the error also says where it
    // went.
    if (!written.ok()) return Error{written.error() + kept};
    library = std::move(next);
    // Replaced on every successful save, empty when nothing was moved, so the note appears for one
    // save only.
    kept_ = std::move(kept);
    // The load message no longer holds, whoever saved.
    if (!kept_.empty()) status = "Saved" + kept_;
    return {};
}

// The automatic preset lives outside the user list, so the selection stays valid.
Status Manager::save_auto(Auto record) {
    Library next = library;
    next.automatic = std::move(record);
    return replace(std::move(next));
}

Status Manager::rename() {
    if (!selected) return Error{"Choose a user preset to rename"};
    Library next = library;
    if (*selected >= next.custom.size()) return Error{"User preset no longer exists"};
    // Passing the own index lets a preset change only the case of its name.
    next.custom[*selected].name = MORVEK_TRY(next.name(name_input, *selected));
    return replace(std::move(next));
}

Status Manager::remove() {
    if (!selected) return Error{"Choose a user preset to remove"};
    Library next = library;
    if (*selected >= next.custom.size()) return Error{"User preset no longer exists"};
    next.custom.erase(next.custom.begin() + std::ptrdiff_t(*selected));
    MORVEK_TRY(replace(std::move(next)));
    // Cleared only after the save succeeded. With index 1 of three removed, the old index 2 moves
    // to 1, and a kept selection would point at the wrong preset.
    selected.reset();
    name_input.clear();
    return {};
}

// Call after a successful replace, which sets kept_ for this save.
void Manager::succeeded(std::string_view what) { status = std::string(what) + kept_; }

void Manager::choose(std::optional<size_t> selection) {
    // Has to come before the comparison and the lookup below: an index past the end counts as no
    // selection.
    if (selection && *selection >= library.custom.size()) selection.reset();
    // Choosing the same preset again returns early, so a name being typed is not overwritten.
    if (selection == selected) return;
    selected = selection;
    if (selected)
        name_input = library.custom[*selected].name;
    else
        name_input.clear();
}

// With no selection this adds a preset under the typed name; with one it overwrites that preset's
// look. Failures end up in `status`, including a list already full, which replace refuses.
void Manager::save(const Settings& settings) {
    Library next = library;
    if (!selected) {
        auto name = next.name(name_input);
        if (!name.ok()) {
            status = name.error();
            return;
        }
        next.custom.push_back(Named{std::move(name).value(), look_of(settings)});
        if (Status s = replace(std::move(next)); !s.ok()) {
            status = s.error();
            return;
        }
        // Read after replace, when the new preset is the last entry of the adopted library.
        selected = library.custom.size() - 1;
        succeeded("Saved");
        return;
    }
    if (*selected >= next.custom.size()) {
        status = "User preset no longer exists";
        return;
    }
    // Only the look changes; the typed name is ignored here and takes effect through rename.
    next.custom[*selected].visual = look_of(settings);
    if (Status s = replace(std::move(next)); !s.ok()) {
        status = s.error();
        return;
    }
    succeeded("Saved");
}

std::optional<Choice> Manager::apply_selected() const {
    if (!selected) return std::nullopt;
    // The index is not checked here; Library::apply refuses one that is past the end.
    return Choice{Choice::User{*selected}};
}

void Manager::rename_selected() {
    if (Status s = rename(); !s.ok())
        status = s.error();
    else
        succeeded("Renamed");
}

void Manager::remove_selected() {
    if (Status s = remove(); !s.ok())
        status = s.error();
    else
        succeeded("Deleted");
}

}  // namespace morvek_pc::settings::library
