/*
 * Scripts::load reads the files of one stage and builds everything else from them.
 * Cutscenes::parse cuts a script into 12-byte records, has command::decode type each one, and
 * checks the text offsets against the stored file. Subtitles::from_script then replays the Wait
 * commands of each sequence to give its captions a time, which Subtitles::text searches by frame.
 * A failure at any step ends the whole load.
 */
#include "assets/script/scripts.h"

#include <algorithm>
#include <cstring>

#include "assets/format.h"

namespace morvek_assets::script {

Result<Cutscenes> Cutscenes::parse(Bytes bytes) {
    Cutscenes out;
    // Moved in before the span is taken, so that `data` views the stored bytes and not the
    // moved-from parameter.
    out.bytes = std::move(bytes);
    const ByteSpan data(out.bytes);
    uint64_t offset = 0;
    while (true) {
        // The end mark is two bytes long, so it is tested before a full 12-byte record is asked
        // for. Opcode -1 therefore never reaches decode.
        if (MORVEK_TRY(u16_le(data, offset)) == 0xFFFF) break;
        const ByteSpan record = MORVEK_TRY(slice(data, offset, 12));
        const int16_t opcode = load_i16_le(record.data());
        const int16_t first = load_i16_le(record.data() + 2);
        const std::array<int16_t, 3> triple = {load_i16_le(record.data() + 4), load_i16_le(record.data() + 6),
                                               load_i16_le(record.data() + 8)};
        const int16_t last = load_i16_le(record.data() + 10);
        out.commands.push_back(MORVEK_TRY(command::decode(opcode, first, triple, last)));
        offset += 12;
    }
    // Text offsets count from the start of the file, not from the end of the commands, so they are
    // checked against the whole of `bytes`. Later calls to text() with these offsets then succeed
    // as long as `bytes` stays unchanged.
    MORVEK_TRY(out.validate());
    return out;
}

Status Cutscenes::validate() const {
    for (const Command& c : commands) {
        if (const auto* t = std::get_if<command::Text>(&c); t && t->offset) MORVEK_TRY(text(*t->offset));
    }
    return {};
}

Result<ByteSpan> Cutscenes::text(size_t offset) const {
    // Keeps `begin` within the vector. An offset equal to the size passes here, finds no zero and
    // fails below as unterminated.
    if (offset > bytes.size()) return fail("CVA text offset outside asset");
    const auto begin = bytes.begin() + static_cast<std::ptrdiff_t>(offset);
    const auto end = std::find(begin, bytes.end(), uint8_t{0});
    if (end == bytes.end()) return fail("Unterminated CVA text");
    return ByteSpan(bytes).subspan(offset, static_cast<size_t>(end - begin));
}

std::optional<Cutscenes::Found> Cutscenes::sequence(int16_t id) const {
    for (size_t i = 0; i < commands.size(); ++i) {
        if (const auto* s = std::get_if<command::Sequence>(&commands[i]); s && s->id == id) return Found{i, s->value};
    }
    return std::nullopt;
}

Result<Subtitles> Subtitles::from_script(const Cutscenes& script, Language language, bool control_texts) {
    Subtitles out;
    const auto& commands = script.commands;
    for (size_t i = 0; i < commands.size(); ++i) {
        const auto* sequence = std::get_if<command::Sequence>(&commands[i]);
        // The first Sequence with an id wins, as in Cutscenes::sequence; later duplicates are
        // skipped.
        if (!sequence || out.sequences.contains(sequence->id)) continue;
        std::vector<Subtitle> list;
        int16_t time = 0;
        // A sequence ends at a Wait for frame 0 or at the end of the script, not at the next
        // Sequence command. That one is passed over here and gets its own list when the outer loop
        // reaches it.
        for (size_t j = i + 1; j < commands.size(); ++j) {
            if (const auto* wait = std::get_if<command::Wait>(&commands[j])) {
                if (wait->frame == 0) break;
                // Each Wait moves time on by at least one frame, up to the ceiling of 32767, even
                // if its own frame is earlier. Waits for 10, 5 and 30 give times 10, 11 and 30.
                const int16_t next = time == 32767 ? time : int16_t(time + 1);
                time = std::max(next, wait->frame);
            } else if (const auto* caption = std::get_if<command::Text>(&commands[j])) {
                ByteSpan bytes;
                if (caption->offset) bytes = MORVEK_TRY(script.text(*caption->offset));
                // The limit counts raw bytes before decoding: 32 bytes hold 16 double-byte
                // characters.
                if (language == Language::Japanese && bytes.size() > 32) bytes = bytes.first(32);
                std::string text;
                const bool control = control_texts && !bytes.empty() && bytes[0] >= '0' && bytes[0] <= '9';
                if (!control) text = decode(language, bytes);
                // Blank captions and control texts are stored too, with empty text, so that they
                // end the caption before them.
                list.push_back(Subtitle{time, std::move(text)});
            }
        }
        out.sequences.emplace(sequence->id, std::move(list));
    }
    return out;
}

std::string_view Subtitles::text(int16_t sequence, int16_t frame) const {
    const auto it = sequences.find(sequence);
    if (it == sequences.end()) return {};
    // Times never fall within a list built by from_script, so the first match from the back is the
    // latest caption. With times 10, 11 and 30, frame 29 finds the one at 11; of two with equal
    // times, the later wins.
    for (auto s = it->second.rbegin(); s != it->second.rend(); ++s) {
        if (s->time <= frame) return s->text;
    }
    return {};
}

Result<std::vector<Event>> events(ByteSpan bytes) {
    std::vector<Event> out;
    for (uint64_t offset = 0;; offset += 20) {
        // The mark covers the first four bytes of a record, so a record whose id, param and both
        // next fields are 255 ends the list.
        if (MORVEK_TRY(u32_le(bytes, offset)) == 0xFFFFFFFF) break;
        const ByteSpan r = MORVEK_TRY(slice(bytes, offset, 20));
        if (r[5] > 8) return fail(format("Unknown stage event mode {}", r[5]));
        Event e;
        e.id = r[0];
        e.param = r[1];
        e.next_first = r[2];
        e.next_second = r[3];
        e.actor = r[4];
        e.mode = r[5];
        e.value = load_i16_le(r.data() + 6);
        e.x = {load_i16_le(r.data() + 8), load_i16_le(r.data() + 10)};
        e.y = {load_i16_le(r.data() + 12), load_i16_le(r.data() + 14)};
        e.z = {load_i16_le(r.data() + 16), load_i16_le(r.data() + 18)};
        out.push_back(e);
    }
    return out;
}

std::string cutscene_script_name(Language language, size_t stage, uint16_t hero) {
    // Stage 0 of hero 0 in English gives ANIM/ENGLISH/STAGE1V.CAD; any hero other than 0 gives Q.
    return format("{}/STAGE{}{}.CAD", cutscene_folder(language), stage + 1, hero == 0 ? 'V' : 'Q');
}

std::string stage_events_name(size_t stage) { return format("ANIM/STAGE{}.ESD", stage + 1); }

Result<Scripts> Scripts::load(const AssetReader& assets, size_t stage, uint16_t hero, Language language) {
    Scripts out;
    out.language = language;
    Bytes script = MORVEK_TRY(assets.asset(cutscene_script_name(language, stage, hero)));
    out.cutscenes = MORVEK_TRY(Cutscenes::parse(std::move(script)));
    // Stage 11 of the first hero carries control texts among its captions.
    const bool control_texts = stage == 10 && hero == 0;
    for (const Language each : kLanguages) {
        Subtitles& table = out.subtitles[language_index(each)];
        if (each == language) {
            table = MORVEK_TRY(Subtitles::from_script(out.cutscenes, each, control_texts));
        } else {
            // Another language's script serves for its captions alone and is dropped after this
            // turn of the loop; Subtitles holds its own strings, so nothing points back into it.
            Bytes other_script = MORVEK_TRY(assets.asset(cutscene_script_name(each, stage, hero)));
            const Cutscenes other = MORVEK_TRY(Cutscenes::parse(std::move(other_script)));
            table = MORVEK_TRY(Subtitles::from_script(other, each, control_texts));
        }
    }
    const Bytes event_bytes = MORVEK_TRY(assets.asset(stage_events_name(stage)));
    // Qualified because plain `events` would name the member here.
    out.events = MORVEK_TRY(script::events(event_bytes));
    return out;
}

}  // namespace morvek_assets::script
