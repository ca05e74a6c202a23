// The only code that reads and writes settings.json: it finds the file once,
// turns a missing file into a new installation's settings, an unreadable or
// invalid one into one error text, validates what it reads and saves through
// the safe file write.
//
// A file that exists but could not be loaded is never overwritten: the next
// write first moves it aside (settings.json.bad, .bad-2, ...), so one typo in
// a hand-edited file does not cost the user every other setting.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "assets/result.h"
#include "pc/settings/settings.h"
#include "pc/storage/storage.h"

namespace morvek_pc::settings::store {

using morvek_assets::Result;

// A written file is about 12 KB; the cap keeps a device or a huge file from
// exhausting memory at start-up.
inline constexpr uint64_t kMaxFileBytes = uint64_t{4} << 20;

// Values put into the document for this run only (an environment variable,
// a fallback after a failed load), each with the user's own value, which is
// what gets written while the override is still in effect.
template <class T>
struct Override {
    T user;
    T in_effect;
    bool operator==(const Override&) const = default;
};

struct RunOverrides {
    std::optional<Override<std::string>> model_directory;
    std::optional<Override<morvek_core::game::sheathing::UnarmedStyle>> unarmed_style;
    bool operator==(const RunOverrides&) const = default;
};

class Store {
public:
    explicit Store(std::filesystem::path path) : path_(std::move(path)) {}

    // Through the per-user file table; touches no file.
    static Result<Store> make();

    const std::filesystem::path& path() const { return path_; }

    // The validated document; a missing file gives a new installation's
    // settings ("Modern Low", sharp text) without writing anything. Errors
    // are "{path}: {text}".
    Result<Settings> load();

    // Writes the pretty text. When the last load found the file unreadable,
    // that file is first moved to the first free name `settings.json.bad`,
    // `.bad-2`, ...; the name used is returned. Nothing is validated or
    // compared here.
    Result<std::optional<std::filesystem::path>> write(const Settings& document);
    Result<std::optional<std::filesystem::path>> write(const Settings& document,
                                                       const storage::detail::RenameOps& ops);

    // Puts a run-time value into the document in effect and remembers the
    // user's own. A write puts the user's value back while the key still
    // holds the override; a key the user has changed since is written as
    // changed and its override dropped.
    void override_model_directory(Settings& document, std::string directory);
    void override_unarmed_style(Settings& document, morvek_core::game::sheathing::UnarmedStyle style);
    const RunOverrides& overrides() const { return overrides_; }

    // Whether the last load found no file (a new installation), once: the
    // answer is false after the first call.
    bool take_first_run() { return std::exchange(first_run_, false); }

private:
    Result<Settings> read_document(bool& missing) const;

    std::filesystem::path path_;
    RunOverrides overrides_;
    bool unreadable_ = false;  // the last load found an existing file it could not use
    bool first_run_ = false;   // the last load found no file
};

// What a new installation starts with.
Settings first_run();

// A new installation's look for the renderer it finds: a software renderer
// (`software`, named `renderer`) draws the modern presets at a few frames a
// second, so the document gets "Original" and the notice saying why; a GPU
// keeps the first run's preset and gets no notice.
std::optional<std::string> choose_for_renderer(Settings& document, std::string_view renderer, bool software);

}  // namespace morvek_pc::settings::store
