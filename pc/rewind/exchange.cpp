#include "pc/rewind/exchange.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "assets/format.h"
#include "pc/program/version.h"
#include "pc/diagnostics/encode.h"
#include "pc/savestate/container.h"
#include "pc/startup/dialogs.h"
#include "pc/storage/storage.h"

namespace morvek_pc::rewind::exchange {

using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;

std::optional<Interval> interval(const History& history, const std::optional<Interval>& marked) {
    if (history.entries.empty()) return std::nullopt;
    const uint64_t oldest = history.entries.front().tick;
    const uint64_t newest = history.entries.back().tick;
    if (!marked) return Interval{oldest, newest};
    return Interval{std::clamp(marked->first, oldest, newest), std::clamp(marked->second, oldest, newest)};
}

std::string file_name(std::string_view stem, std::optional<uint64_t> mission, Interval ticks) {
    const std::string place = mission ? format("-m{}", *mission) : std::string();
    return format("{}-{}{}-{}-{}.{}", stem, program_version(), place, ticks.first, ticks.second, kExtension);
}

Result<std::string> export_recording(History& history, Interval ticks, const Export& request,
                                     startup::Dialogs& dialogs) {
    const startup::FileFilter filter{kFilterName, {kExtension}};
    const std::optional<std::filesystem::path> chosen =
        MORVEK_TRY(dialogs.save_file(kExportTitle, filter, file_name(request.stem, request.mission, ticks)));
    if (!chosen) return std::string(kCancelled);
    std::string report = MORVEK_TRY(request.report());
    const morvek_assets::Bytes bytes = MORVEK_TRY(history.export_for(ticks, std::move(report), request.identity));
    MORVEK_TRY(storage::atomic_write(*chosen, bytes));
    return format("Exported ticks {}\u2013{} \u00b7 {:.1} MiB \u00b7 contains game data; share privately", ticks.first,
                  ticks.second, double(bytes.size()) / double(1 << 20));
}

Result<std::optional<Imported>> import_recording(std::string_view title, std::string_view identity,
                                                 startup::Dialogs& dialogs) {
    const startup::FileFilter filter{kFilterName, {kExtension}};
    const std::optional<std::filesystem::path> chosen = MORVEK_TRY(dialogs.open_file(title, filter));
    if (!chosen) return std::optional<Imported>();
    const std::vector<uint8_t> file = MORVEK_TRY(savestate::read(*chosen));
    auto [history, report] = MORVEK_TRY(History::import_for(file, identity));
    if (history.entries.empty()) return fail(format("{}: the recording holds no frames", chosen->string()));
    std::string build = MORVEK_TRY(build_label(report));
    return std::optional<Imported>(Imported{std::move(history), std::move(report), std::move(build)});
}

std::string loaded_notice(const Imported& imported) {
    return format("Loaded {} recorded frames \u00b7 build {} \u00b7 inspect timeline or F3 to resume",
                  imported.history.entries.size(), imported.build);
}

Result<std::string> build_label(std::string_view report) {
    auto parsed = diagnostics::parse_value(report);
    if (!parsed.ok()) return fail(format("Invalid recording report: {}", parsed.error()));
    const nlohmann::json& tree = parsed.value();
    const auto found = tree.is_object() ? tree.find("format") : tree.end();
    if (found == tree.end() || !found->is_string() || found->get<std::string>() != diagnostics::kReportFormat)
        return fail(kNoReport);
    const auto build = tree.find("build");
    if (build != tree.end() && build->is_object())
        if (const auto revision = build->find("revision"); revision != build->end() && revision->is_string())
            return revision->get<std::string>();
    return std::string("unknown");
}

}  // namespace morvek_pc::rewind::exchange
