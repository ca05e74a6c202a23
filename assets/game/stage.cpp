/*
 * Decodes the stage table of the main executable into Stage values. read_stages turns each stored
 * address into a position in the executable's bytes, follows the title and folder addresses and
 * cleans their texts with the two helpers. The first failure ends the whole read, so a caller
 * never gets a partial list.
 */
#include "assets/game/stage.h"

#include "assets/executable.h"
#include "assets/format.h"
#include "assets/utf8.h"

namespace morvek_assets::game {

namespace {

// A top grade unlocks one slot of the player's item stock, which has this
// many (the campaign's progress holds them); a stage naming another could
// be won and then never be completed.
constexpr int32_t kRewardItemSlots = 20;

}  // namespace

std::string collapse_white_space(std::string_view text) {
    std::string out;
    bool gap = false;
    for (size_t at = 0; at < text.size();) {
        if (const size_t space = utf8::white_space_at(text, at)) {
            at += space;
            // The gap is only noted here and written once another character follows, so a trailing
            // run leaves nothing. While out is empty it is not noted, which drops a leading run.
            gap = !out.empty();
            continue;
        }
        if (gap) out.push_back(' ');
        gap = false;
        const size_t start = at;
        utf8::next_code_point(text, at);
        out.append(text.substr(start, at - start));
    }
    return out;
}

std::string folder_of(std::string_view path) {
    std::string p(path);
    for (char& c : p)
        if (c == '\\') c = '/';
    while (!p.empty() && p.back() == '/') p.pop_back();
    const size_t slash = p.rfind('/');
    return slash == std::string::npos ? p : p.substr(slash + 1);
}

Result<std::vector<Stage>> read_stages(const executable::Executable& exe) {
    const ByteSpan main = exe.contents();
    const uint64_t table = MORVEK_TRY(exe.offset(kStageTableAddress));
    auto text_at = [&](uint32_t address) -> Result<std::string> {
        const uint64_t at = MORVEK_TRY(exe.offset(address));
        return text(main.subspan(at));
    };

    std::vector<Stage> stages;
    stages.reserve(kStageCount);
    for (size_t i = 0; i < kStageCount; ++i) {
        // Offsets in a record: mission 0, title address 4, folder address 8, focus 12, 16 and 20,
        // param 24.
        const uint64_t record = table + kStageRecordSize * i;
        Stage stage;
        stage.index = i;
        stage.mission = static_cast<int32_t>(MORVEK_TRY(u32_le(main, record)));
        stage.title = collapse_white_space(MORVEK_TRY(text_at(MORVEK_TRY(u32_le(main, record + 4)))));
        stage.folder = folder_of(MORVEK_TRY(text_at(MORVEK_TRY(u32_le(main, record + 8)))));
        for (size_t k = 0; k < 3; ++k)
            stage.focus[k] = static_cast<int32_t>(MORVEK_TRY(u32_le(main, record + 12 + 4 * k)));
        stage.param = static_cast<int32_t>(MORVEK_TRY(u32_le(main, record + 24)));
        if (stage.param < 0 || stage.param >= kRewardItemSlots)
            return fail(format("Stage {} ({}, {}): reward item slot {} is outside 0 to {}", i, stage.folder,
                               stage.title, stage.param, kRewardItemSlots - 1));
        const uint64_t aux = MORVEK_TRY(exe.offset(kStageAuxAddress));
        // A stored -1024 becomes 0xFFFFFFFFFFFFFC00, and start_facing takes 0xFC00 from it.
        stage.aux = static_cast<uint64_t>(int64_t(MORVEK_TRY(i16_le(main, aux + 2 * i))));
        stages.push_back(std::move(stage));
    }
    return stages;
}

}  // namespace morvek_assets::game
