// The user's own looks, presets.json beside settings.json: up to 128 named
// presets and the one the automatic tuner stored last. Together with the
// thirteen built-in presets they are the list every menu offers; applying
// any of them replaces the graphics group and the sharp text flag of the
// settings, and nothing else.
//
// The Manager owns the library for the life of the program and is the only
// code that reads or writes the file; it also holds the state of the
// "Visual presets" window, whose drawing takes the GUI context and whose
// buttons are the operations below, so they work without a window too.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "assets/fields.h"
#include "assets/result.h"
#include "pc/settings/graphics.h"
#include "pc/storage/storage.h"

struct ImGuiContext;

namespace morvek_pc::settings {
struct Settings;
}

namespace morvek_pc::settings::library {

using morvek_assets::Result;
using morvek_assets::Status;

inline constexpr size_t kMaxUserPresets = 128;
// Unicode scalar values in a name.
inline constexpr size_t kMaxNameLength = 64;
// A full library is about 1 MB; the cap keeps a device or a huge file from
// exhausting memory at start-up.
inline constexpr uint64_t kMaxFileMiB = 32;
inline constexpr std::string_view kAutoName = "Auto-optimised";

// One look: the whole graphics group and the document's sharp text flag.
struct Visual {
    static constexpr size_t json_required = 2;
    static constexpr std::string_view json_name = "Visual";

    Graphics graphics;
    bool sharp_text = false;

    MORVEK_FIELDS(graphics, sharp_text)
    bool operator==(const Visual&) const = default;
};

struct Named {
    static constexpr size_t json_required = 2;
    static constexpr std::string_view json_name = "Named";

    std::string name;  // trimmed, accepted by Library::name
    Visual visual;

    MORVEK_FIELDS(name, visual)
    bool operator==(const Named&) const = default;
};

// What the tuner stored after a measurement run; shown, never interpreted.
struct Auto {
    static constexpr size_t json_required = 7;
    static constexpr std::string_view json_name = "Auto";

    Visual visual;
    std::string quality;  // label of the measured configuration
    std::string adapter;
    std::array<uint32_t, 2> size{};  // output width and height, pixels
    uint16_t target_fps = 0;
    bool met_target = false;
    std::string note;

    MORVEK_FIELDS(visual, quality, adapter, size, target_fps, met_target, note)
    bool operator==(const Auto&) const = default;
};

// The kinds of a choice. They sit outside `Choice` because a variant of
// classes nested in a class still being declared cannot be
// default-constructed; `Choice` names them as its own.
namespace choice {

struct BuiltIn {
    static constexpr std::string_view variant_name = "BuiltIn";
    uint16_t number = 0;  // 0-12
    MORVEK_FIELDS(number)
    bool operator==(const BuiltIn&) const = default;
};
struct Auto {
    static constexpr std::string_view variant_name = "Auto";
    MORVEK_NO_FIELDS()
    bool operator==(const Auto&) const = default;
};
struct User {
    static constexpr std::string_view variant_name = "User";
    size_t index = 0;  // into Library::custom
    MORVEK_FIELDS(index)
    bool operator==(const User&) const = default;
};

}  // namespace choice

// One selectable visual preset.
struct Choice {
    using BuiltIn = choice::BuiltIn;
    using Auto = choice::Auto;
    using User = choice::User;

    std::variant<BuiltIn, Auto, User> kind;

    MORVEK_FIELDS(kind)
    bool operator==(const Choice&) const = default;
};

// The whole of presets.json.
struct Library {
    static constexpr bool json_defaults = true;
    static constexpr std::string_view json_name = "Library";

    std::optional<Auto> automatic;  // written under "auto"
    std::vector<Named> custom;      // in the order the user made them

    template <class Self, class V>
    static void fields(Self& s, V&& v) {
        v("auto", s.automatic);
        v("custom", s.custom);
    }
    bool operator==(const Library&) const = default;

    // The trimmed name, if it may name a user preset: 1-64 characters
    // without control characters, no built-in name nor "Auto-optimised",
    // and no other user preset's (ASCII letter case ignored); `own` is the
    // index of the preset being renamed or checked again.
    Result<std::string> name(std::string_view text, std::optional<size_t> own = std::nullopt) const;

    // At most 128 user presets, their names checked and stored trimmed,
    // every graphics group brought into range.
    Status validate();

    // The built-in presets 0-12, then "Auto-optimised" when one is stored,
    // then the user presets, each with its label.
    std::vector<std::pair<Choice, std::string>> choices() const;

    // The preset the settings' look equals: the automatic one, then the
    // first user preset, then a built-in one whose sharp text also matches;
    // none for a look of the user's own ("Custom").
    std::optional<Choice> current(const Settings& settings) const;

    // Replaces the settings' look with the chosen one and turns `retro`
    // off; the settings stay as they were on failure.
    Status apply(const Choice& choice, Settings& settings) const;

    // The file's text: pretty, `auto` before `custom`, no final newline.
    std::string text() const;
};

// presets.json read through the one JSON reader and validated.
Result<Library> read(std::span<const uint8_t> bytes);

class Manager {
public:
    std::optional<size_t> selected;  // the user preset chosen in the window
    Library library;                 // always validated, always what the file holds
    std::filesystem::path path;
    std::string name_input;  // the window's name field
    std::string status;      // the last message, empty when there is none
    bool open = false;       // whether the window is shown

    // Never fails: a missing file is an empty library, any other problem an
    // empty library and the message in `status`. Every save renames through
    // `ops`.
    static Manager make(std::filesystem::path path,
                        storage::detail::RenameOps ops = storage::detail::system_rename());

    // Validates, writes, then adopts the library; nothing changes on
    // failure. The first save after a failed load first moves the unreadable
    // file aside (presets.json.bad, .bad-2, ...).
    Status replace(Library next);
    // Stores the tuner's result in place of any earlier one.
    Status save_auto(Auto record);
    // The selected user preset renamed to `name_input`.
    Status rename();
    // The selected user preset deleted; clears the selection and the field.
    Status remove();

    // The window, drawn when `open`: the preset the user asked to apply, at
    // most one per frame. The settings are only read.
    std::optional<Choice> show(ImGuiContext& context, const Settings& settings);

    // The window's actions, each setting `status` as the window shows it.
    // A new selection (none: "New preset…") fills or empties the name field.
    void choose(std::optional<size_t> selection);
    // "Save new preset" with nothing selected, else "Overwrite graphics".
    void save(const Settings& settings);
    // "Apply": the selected user preset; nothing is written.
    std::optional<Choice> apply_selected() const;
    void rename_selected();
    void remove_selected();

private:
    void succeeded(std::string_view what);

    storage::detail::RenameOps ops_;
    bool unreadable_ = false;  // an existing file failed to load and has not been moved yet
    std::string kept_;         // the note of the last replace that moved it
};

}  // namespace morvek_pc::settings::library
