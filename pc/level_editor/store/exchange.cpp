// The open project leaving as a file and a file's bytes becoming the open
// project, the current work kept in the library first.
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "assets/game/game_assets.h"
#include "assets/json_pull.h"
#include "pc/level_editor/editor.h"
#include "pc/level_editor/store.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"

namespace morvek_pc::level_editor {

using morvek_assets::fail;
using morvek_assets::Status;
namespace mission = morvek_assets::trial::mission;

namespace {

// A project file is JSON: "{" after optional white space, with or without a
// byte-order mark before it.
bool is_project(morvek_assets::ByteSpan bytes) {
    // The first byte that is not white space decides. Empty or blank input is no project and goes
    // to the mission decoder.
    for (const uint8_t byte : morvek_assets::codec::without_byte_order_mark(bytes)) {
        if (byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r' || byte == ' ') continue;
        return byte == '{';
    }
    return false;
}

// Longest name the suggestion takes from the project's title.
constexpr size_t kMaxSuggestedStem = 48;

}  // namespace

// Makes a lower-case file name from ASCII letters and digits, with each run of other characters
// between them becoming one hyphen: "  Night Raid #2!" gives "night-raid-2". The bytes of an
// accented letter count as other characters. A title with nothing usable gives "mission".
std::string suggested_stem(std::string_view title) {
    std::string stem;
    bool gap = false;
    for (const char c : title) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter) {
            // A gap is remembered only once the stem has text, so the name cannot start with a
            // hyphen.
            gap = !stem.empty();
            continue;
        }
        // A waiting hyphen is counted together with its letter. At 47 characters a plain letter
        // still fits, but a hyphen and letter would make 49, so the loop ends without leaving a
        // hyphen at the end.
        if (stem.size() + (gap ? 2 : 1) > kMaxSuggestedStem) break;
        if (gap) stem += '-';
        gap = false;
        stem += char(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    }
    return stem.empty() ? std::string("mission") : stem;
}

namespace {

using morvek_assets::Bytes;
using morvek_assets::Result;

// A file's project, or the retail mission a project is made around.
using Decoded = std::variant<project::Project, mission::Mission>;

// Whatever does not look like a project is tried as a retail mission, so the error for an unknown
// kind of file is the mission decoder's.
Result<Decoded> decode_file(morvek_assets::ByteSpan bytes) {
    if (is_project(bytes)) return Decoded(MORVEK_TRY(project::Project::decode(bytes)));
    return Decoded(MORVEK_TRY(mission::Mission::decode(bytes)));
}

// Refused before any encoding: a campaign map has no retail form.
Status exportable(const project::Project& project, bool retail_only) {
    if (retail_only && project.campaign)
        return fail("Campaign maps need a Studio project; retail .msn only supports tile challenges");
    return {};
}

Result<Bytes> encode_file(const project::Project& project, bool retail_only) {
    // Checked here for export_file; start_export makes the same check earlier as well, so its
    // refusal comes before a job is started.
    MORVEK_TRY(exportable(project, retail_only));
    return retail_only ? project.mission.encode() : project.encode();
}

// The save dialog and the write; a cancel writes nothing.
Status write_file(const project::Project& project, bool retail_only, const Bytes& bytes) {
    const std::string extension = retail_only ? "msn" : "morvek";
    const std::string suggested = suggested_stem(project.mission.title) + "." + extension;
    const char* title = retail_only ? kExportRetailTitle : kExportProjectTitle;
    const auto chosen =
        MORVEK_TRY(startup::native_dialogs().save_file(title, {"Morvek mission", {extension}}, suggested));
    // Closing the dialog counts as success, so callers cannot tell it from a finished write.
    if (!chosen) return {};
    return storage::atomic_write(*chosen, bytes);
}

}  // namespace

Status Editor::export_file(bool retail_only) {
    // An encoding failure returns before any dialog.
    const Bytes bytes = MORVEK_TRY(encode_file(project, retail_only));
    return write_file(project, retail_only, bytes);
}

// Decoding comes first, so a bad file changes nothing. The open project is then saved as a copy,
// and only after that is it replaced.
Status Editor::import(morvek_assets::ByteSpan bytes, const morvek_assets::game::GameAssets& disc) {
    Decoded decoded = MORVEK_TRY(decode_file(bytes));
    project::Project imported = std::holds_alternative<project::Project>(decoded)
                                    ? std::move(std::get<project::Project>(decoded))
                                    : new_project(std::move(std::get<mission::Mission>(decoded)));
    // If this save fails the import is dropped and the open project stays, since selecting the new
    // one first would lose unsaved work.
    MORVEK_TRY(save(true));
    MORVEK_TRY(select(std::move(imported), disc));
    status = "Imported project; previous work is saved in the library";
    return {};
}

// Exports in two stages: the job encodes a copy of the project, and poll_files later runs the
// stored answer, which opens the save dialog and writes the file.
Status Editor::start_export(bool retail_only) {
    if (file_jobs->busy()) return fail(jobs::kBusy);
    MORVEK_TRY(exportable(project, retail_only));
    // The project as it is now; editing goes on while it is encoded.
    auto copy = std::make_shared<const project::Project>(project);
    // The callbacks hold this shared slot and not the editor; poll_files passes the editor in when
    // the answer runs.
    const std::shared_ptr<std::optional<FileResult>> result = file_result;
    // The optional keeps three outcomes apart: an error, no value for a cancelled job, and the
    // encoded bytes.
    return file_jobs->start<std::optional<Bytes>>(
        retail_only ? "Exporting retail map" : "Exporting project",
        [copy, retail_only](jobs::Progress& progress) -> Result<std::optional<Bytes>> {
            progress.report(0.0, "encoding");
            if (progress.cancelled()) return std::optional<Bytes>();
            Bytes bytes = MORVEK_TRY(encode_file(*copy, retail_only));
            // A cancel made while encoding is noticed here, and the finished bytes are dropped
            // before any dialog opens.
            if (progress.cancelled()) return std::optional<Bytes>();
            return std::optional<Bytes>(std::move(bytes));
        },
        [result, copy, retail_only](Result<std::optional<Bytes>> encoded) {
            *result = [copy, retail_only, encoded = std::move(encoded)](Editor& e, const auto&) {
                // The error is tested before the optional inside is looked at. A written file and
                // a dismissed dialog both leave the status line as it was.
                if (!encoded.ok()) {
                    e.status = encoded.error();
                } else if (!*encoded) {
                    e.status = jobs::kExportCancelled;
                } else if (const Status written = write_file(*copy, retail_only, **encoded); !written.ok()) {
                    e.status = written.error();
                }
            };
        });
}

// Reads and decodes in the job, then leaves an answer that saves the current work and opens the
// result. Until that answer runs, the open project can still be edited, and the save takes it as
// it is by then.
Status Editor::start_import(const std::filesystem::path& path, uint64_t limit, std::string_view too_large) {
    if (file_jobs->busy()) return fail(jobs::kBusy);
    const std::shared_ptr<std::optional<FileResult>> result = file_result;
    // The job can outlive this call, so it keeps its own path and copies `too_large`, which is a
    // view, into a string.
    return file_jobs->start<std::optional<Decoded>>(
        "Importing project",
        [path, limit, too_large = std::string(too_large)](jobs::Progress& progress) -> Result<std::optional<Decoded>> {
            progress.report(0.0, "reading the file");
            // The read stops past the limit, however the file grew meanwhile.
            MORVEK_TRY(store::check_size(path, limit, too_large));
            const Bytes bytes = MORVEK_TRY(store::read_within(path, limit, too_large));
            // Cancelling is looked for between the steps, so a read or decode under way finishes
            // first and its result is thrown away.
            if (progress.cancelled()) return std::optional<Decoded>();
            progress.report(0.2, "checking the project");
            Decoded decoded = MORVEK_TRY(decode_file(bytes));
            if (progress.cancelled()) return std::optional<Decoded>();
            return std::optional<Decoded>(std::move(decoded));
        },
        [result, path](Result<std::optional<Decoded>> read) {
            // std::function needs a copyable callable: the result is shared.
            auto held = std::make_shared<Result<std::optional<Decoded>>>(std::move(read));
            *result = [held, path](Editor& e, const morvek_assets::game::GameAssets& disc) {
                // A reference to the shared result, whose project is moved out below; the answer
                // is therefore good for one run, which is what poll_files gives it.
                Result<std::optional<Decoded>>& r = *held;
                if (!r.ok()) {
                    // The file's failure names the file.
                    e.status = morvek_assets::format("{}: {}", path.string(), r.error());
                    return;
                }
                if (!*r) {
                    e.status = jobs::kImportCancelled;
                    return;
                }
                Decoded& decoded = **r;
                // new_project belongs to the editor, so a retail mission is wrapped here and not
                // in the job.
                project::Project imported = std::holds_alternative<project::Project>(decoded)
                                                ? std::move(std::get<project::Project>(decoded))
                                                : e.new_project(std::move(std::get<mission::Mission>(decoded)));
                // The same order as in import: a failed save leaves the current project open and
                // drops the imported one.
                if (const Status saved = e.save(true); !saved.ok()) {
                    e.status = saved.error();
                    return;
                }
                if (const Status opened = e.select(std::move(imported), disc); !opened.ok()) {
                    e.status = opened.error();
                    return;
                }
                e.status = "Imported project; previous work is saved in the library";
            };
        });
}

// Called on every frame by show. Polling comes first so that an answer it puts in the slot is run
// in the same call.
void Editor::poll_files(const morvek_assets::game::GameAssets& disc) {
    file_jobs->poll();
    if (!*file_result) return;
    // The answer is moved out and the slot emptied before it runs. It thus runs once, and anything
    // put in the slot meanwhile is not wiped afterwards.
    const FileResult next = std::move(**file_result);
    file_result->reset();
    next(*this, disc);
}

}  // namespace morvek_pc::level_editor
