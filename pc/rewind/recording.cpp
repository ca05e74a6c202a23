// Rewind recording files: a stretch of a history written with its deltas
// and resources as they are, and read back with every count, size, order
// and reference checked before any of it is used.
#include "pc/rewind/recording.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "assets/format.h"
#include "pc/rewind/history.h"
#include "pc/savestate/container.h"
#include "pc/startup/supported_build.h"

namespace morvek_pc::rewind {

using morvek_assets::Bytes;
using morvek_assets::fail;
using morvek_assets::Result;
using morvek_assets::Status;

namespace {

namespace rec = recording;

// A plain function with a single signature can be handed to std::all_of by name, which the
// overloaded std::isfinite cannot.
bool finite(float v) { return std::isfinite(v); }

// The main game's identity: its supported executable's digest.
Result<std::string> main_identity() {
    const morvek_assets::game::BuildProfile profile = MORVEK_TRY(startup::supported_build());
    // A profile can be in effect without a digest for its main executable. There is then no
    // identity to stamp or compare, and the caller gets the profile's own error.
    if (!profile.main_exe.sha256) return profile.not_configured();
    return *profile.main_exe.sha256;
}

// The game whose supported executable has the identity, as messages name
// it; none for an identity no profile in effect knows.
std::optional<std::string> maker_of(std::string_view identity) {
    // An unset digest compares unequal to the identity, so a build without one is passed over. A
    // profile that cannot be had is no error here either: the search goes on and may end with
    // none.
    if (const auto main = startup::supported_build(); main.ok() && main->main_exe.sha256 == identity)
        return std::string("Kelvash Dravel");
    if (const auto second = startup::morvek2_supported_build(); second.ok())
        for (const auto edition : {morvek_assets::morvek2::edition::Edition::Europe,
                                   morvek_assets::morvek2::edition::Edition::Japan})
            if (second->proof(edition).executable_digest == identity)
                return std::string(morvek_assets::morvek2::edition::label(edition));
    return std::nullopt;
}

// The input checks of a frame, in their order.
Status check_input(const rec::Input& input, const rec::Frame& frame) {
    if (input.native && input.native->navigation) {
        const navigation::NativeInput& nav = *input.native->navigation;
        const bool numbers = finite(nav.yaw) && std::all_of(nav.sticks.begin(), nav.sticks.end(), [](const auto& s) {
            return finite(s[0]) && finite(s[1]);
        });
        // Both ends of the deadzone range are accepted, so 5 and 40 pass while 4 and 41 do not.
        if (!numbers || nav.deadzone < 5 || nav.deadzone > 40) return fail("Invalid recording native navigation");
    }
    // import_for repeats these two limits for a frame without input, since this function runs just
    // for frames that have one.
    if (frame.len > rec::kMostContent || frame.parts.size() > rec::kMostParts)
        return fail("Recording frame exceeds the memory limit");
    if (input.camera) {
        const debug::camera::Camera& c = *input.camera;
        const bool numbers = finite(c.position[0]) && finite(c.position[1]) && finite(c.position[2]) &&
                             finite(c.yaw) && finite(c.pitch);
        // The fov has no finite test of its own. The negated range refuses NaN, for which both
        // comparisons are false, and infinity, which is not below 179; 1 passes and 179 does not.
        if (!numbers || !(c.fov >= 1.0f && c.fov < 179.0f)) return fail("Invalid recording camera");
    }
    if (input.light && !std::all_of(input.light->begin(), input.light->end(), finite))
        return fail("Invalid recording light");
    return {};
}

// A frame of a kUnpiecedVersion file: its delta without pieces.
struct UnpiecedDelta {
    std::vector<uint8_t> block;
    size_t len = 0;

    MORVEK_FIELDS(block, len)
};
// The same fields in the same order as rec::Frame, with only the delta's form differing. The order
// is that of the bytes in the file, so it has to stay as it is.
struct UnpiecedFrame {
    uint64_t tick = 0;
    std::optional<rec::Input> input;
    size_t len = 0;
    std::optional<UnpiecedDelta> delta;
    std::vector<rec::Part> parts;

    MORVEK_FIELDS(tick, input, len, delta, parts)
};

}  // namespace

Result<rec::Recording> rec::Recording::read(morvek_assets::codec::Reader& r) {
    namespace codec = morvek_assets::codec;
    Recording out;
    // The version comes first because it decides how the frames are laid out. An unknown version
    // is not refused here: its frames are tried in the current form, and import_for turns the
    // recording away by its number.
    MORVEK_TRY(codec::read(r, out.version));
    MORVEK_TRY(codec::read(r, out.game));
    MORVEK_TRY(codec::read(r, out.metadata));
    MORVEK_TRY(codec::read(r, out.resources));
    if (out.version == kUnpiecedVersion) {
        std::vector<UnpiecedFrame> frames;
        MORVEK_TRY(codec::read(r, frames));
        out.frames.reserve(frames.size());
        for (UnpiecedFrame& f : frames) {
            std::optional<Delta> delta;
            // The empty braces are the pieces. The recording keeps its old version number, but
            // from here on its frames have the same type as current ones, so the checks in
            // import_for serve both.
            if (f.delta) delta = Delta{std::move(f.delta->block), f.delta->len, {}};
            out.frames.push_back(Frame{f.tick, std::move(f.input), f.len, std::move(delta), std::move(f.parts)});
        }
    } else {
        MORVEK_TRY(codec::read(r, out.frames));
    }
    MORVEK_TRY(codec::read(r, out.base));
    return out;
}

Result<rec::Recording> History::gather(std::pair<uint64_t, uint64_t> interval, std::string metadata,
                                       std::string_view identity, const std::function<bool()>& stopped) {
    const std::optional<size_t> first = find(interval.first);
    const std::optional<size_t> last = find(interval.second);
    // One frame alone or a reversed interval is refused, in step with import_for, which accepts no
    // file of fewer than two frames.
    if (!first || !last || *last <= *first) return fail("Select at least two recorded frames to export");
    rec::Recording recording;
    std::unordered_map<const Resource*, size_t> index;
    recording.frames.reserve(*last - *first + 1);
    // With entries between keys in the interval each frame is rebuilt whole
    // and its delta packed again against the frame before, so that a file
    // holds whole frames only.
    bool between = false;
    for (size_t at = *first; at <= *last; ++at) between = between || !entries[at].key();
    std::vector<uint8_t> before;
    // The rebuilt frames' resources, held until the end: `index` knows a
    // resource by its address, which a freed one would pass on.
    std::vector<std::shared_ptr<const Resource>> held;
    // Rebuilt frames make their own resources of the parts a key holds
    // too; one of equal content goes into the file once. By the hash of
    // its stored bytes, then compared.
    std::unordered_multimap<size_t, size_t> by_content;
    // Gives a resource's index in the file, adding it on first use. The address answers repeats
    // cheaply; only an address not seen before costs a hash and a comparison of contents.
    const auto resource_index = [&](const std::shared_ptr<const Resource>& resource) -> size_t {
        const auto found = index.find(resource.get());
        if (found != index.end()) return found->second;
        const size_t hash = std::hash<std::string_view>{}(std::string_view(
            reinterpret_cast<const char*>(resource->stored.data()), resource->stored.size()));
        // One past the last index stands for "not found". With five resources stored, `at` starts
        // at 5; a match at 2 makes it 2, while no match leaves 5, which is the index the push
        // below gives the new resource.
        size_t at = recording.resources.size();
        const auto [lo, hi] = by_content.equal_range(hash);
        for (auto it = lo; it != hi; ++it)
            if (recording.resources[it->second] == *resource) at = it->second;
        if (at == recording.resources.size()) {
            recording.resources.push_back(*resource);
            by_content.emplace(hash, at);
        }
        // The address is noted even when the content was already there, so a second resource
        // object equal to number 2 also leads straight to 2 next time.
        index.emplace(resource.get(), at);
        // When no frame is rebuilt, the entries themselves hold the resources for as long as the
        // loop runs, so nothing more is needed.
        if (between) held.push_back(resource);
        return at;
    };
    // Appends one frame to the recording, from the entry as it stands or from a rebuilt whole
    // frame. Calls must come in rising position, because a rebuilt frame is packed against the one
    // left in `before` by the previous call.
    const auto add = [&](size_t at, const Snapshot* whole_frame, std::span<const Move> moves) -> Status {
        if (stopped && stopped()) return fail(kStopped);
        const Entry& entry = entries[at];
        // The first frame loses its delta: the frame it refers to is not in the file, and
        // import_for refuses a recording whose first frame has one.
        rec::Frame frame{entry.tick, entry.input, entry.len, at == *first ? std::nullopt : entry.delta, {}};
        if (whole_frame) {
            frame.len = whole_frame->data.size();
            // The length and delta copied from the entry are replaced together, so that both
            // describe the rebuilt data.
            frame.delta.reset();
            if (at != *first) frame.delta = MORVEK_TRY(pack_delta(before, whole_frame->data, moves, work));
            // Kept for the next frame's delta. After the last call it holds the newest frame's
            // data, which becomes the recording's base.
            before = whole_frame->data;
        }
        const std::vector<Segment>& segments = whole_frame ? whole_frame->segments : entry.segments;
        frame.parts.reserve(segments.size());
        for (const Segment& segment : segments) {
            if (const auto* words = std::get_if<Segment::Words>(&segment.part)) {
                frame.parts.push_back(rec::Part{*words});
                continue;
            }
            const auto& shared = std::get<Segment::Shared>(segment.part);
            frame.parts.push_back(rec::Part{rec::Part::Shared{shared.at, resource_index(shared.resource)}});
        }
        recording.frames.push_back(std::move(frame));
        return {};
    };
    if (!between) {
        for (size_t at = *first; at <= *last; ++at) MORVEK_TRY(add(at, nullptr, {}));
    } else {
        // One run replayed from the key before the first position, so that
        // each frame's delta knows, from the replay's recorder, what moved.
        const std::optional<size_t> start = key_at_or_before(*first);
        if (!start) return fail("Incomplete rewind frame");
        MORVEK_TRY(replay_run(*start, *last, [&](Replayed replayed) -> Status {
            // The replay has to begin at a key, so it may pass through positions outside the
            // interval. With the key at 4 and the first position at 7, whatever it hands over
            // below 7 is dropped and the first frame written is 7.
            if (replayed.position < *first) return {};
            return add(replayed.position, &replayed.frame, replayed.moves);
        }));
    }
    if (between) {
        recording.base = std::move(before);
    } else {
        // With keys alone nothing was rebuilt and `before` is still empty, so the newest frame's
        // data is asked for here.
        const Snapshot* newest_frame = MORVEK_TRY(snapshot(*last));
        recording.base = newest_frame->data;
    }
    recording.version = rec::kVersion;
    recording.game = std::string(identity);
    recording.metadata = std::move(metadata);
    return recording;
}

// Gives a history of its own, with its own replayer, from which the interval can be gathered apart
// from this one. There is none when the interval is invalid, when no replayer can be detached, or
// when all its frames are keys and gathering needs no replay.
std::optional<History> History::detached_for(std::pair<uint64_t, uint64_t> interval) const {
    const std::optional<size_t> first = find(interval.first);
    const std::optional<size_t> last = find(interval.second);
    if (!replayer || !first || !last || *last <= *first) return std::nullopt;
    bool between = false;
    for (size_t at = *first; at <= *last; ++at) between = between || !entries[at].key();
    const std::optional<size_t> from = key_at_or_before(*first);
    if (!between || !from) return std::nullopt;
    std::shared_ptr<Replayer> own = replayer->detached();
    if (!own) return std::nullopt;
    // From the key the first position replays from to the newest, whose
    // data the walk back starts from.
    History out;
    // Positions shift with the cut: if the key is at 4, position 7 here is position 3 there. The
    // interval's two values are looked up again by find, so callers pass them on unchanged.
    out.entries.assign(entries.begin() + ptrdiff_t(*from), entries.end());
    out.newest.data = newest.data;
    out.owned = std::move(own);
    // The plain pointer goes to the object that `owned` keeps alive. Moving the history moves the
    // ownership and not the object, so the pointer stays valid.
    out.replayer = out.owned.get();
    return out;
}

Result<Bytes> History::encode(const rec::Recording& recording) {
    const std::vector<uint8_t> container = MORVEK_TRY(savestate::encode(recording));
    // The container has its own limit of 128 MiB, but the magic in front adds eight bytes. A
    // container of exactly 128 MiB passes there and is refused here.
    if (rec::kMagic.size() + container.size() > rec::kFileLimit)
        return fail(morvek_assets::format("Recording exceeds the {} MiB file limit; select a shorter interval",
                                          rec::kFileLimit >> 20));
    Bytes out(rec::kMagic.begin(), rec::kMagic.end());
    out.insert(out.end(), container.begin(), container.end());
    return out;
}

Result<Bytes> History::export_for(std::pair<uint64_t, uint64_t> interval, std::string metadata,
                                  std::string_view identity) {
    return encode(MORVEK_TRY(gather(interval, std::move(metadata), identity)));
}

Result<std::pair<History, std::string>> History::import_for(morvek_assets::ByteSpan file, std::string_view identity) {
    const auto begins = [&](std::string_view magic) {
        // The size is compared first, so memcmp does not read past the end of a short file.
        return file.size() >= magic.size() && std::memcmp(file.data(), magic.data(), magic.size()) == 0;
    };
    if (begins(rec::kPreviousMagic))
        return fail("This recording uses the previous format; open it with the game version that exported it");
    if (file.size() < rec::kMagic.size() || file.size() > rec::kFileLimit || !begins(rec::kMagic))
        return fail("Not a Morvek rewind recording");
    // The container is a save state's; a failure in it is the recording's.
    rec::Recording recording = MORVEK_TRY_CONTEXT(
        "Cannot read this rewind recording: ", savestate::decode<rec::Recording>(file.subspan(rec::kMagic.size())));
    const bool known = recording.version == rec::kVersion || recording.version == rec::kUnpiecedVersion;
    // A recording of another known game gets a message that names the game. It is given only for a
    // version that can be read; the other mismatches fall to the general refusal below.
    if (known && recording.game != identity)
        if (const std::optional<std::string> maker = maker_of(recording.game))
            return fail(morvek_assets::format("This rewind recording was made by {}; import it while playing {}",
                                              *maker, *maker));
    if (!known || recording.game != identity)
        return fail("Recording requires a different format or game disc");
    auto& frames = recording.frames;
    // Ticks 100 to 1000 span exactly 900 and pass. A last tick at or below the first is let
    // through here, because the unsigned subtraction would wrap; the check of each frame's order
    // in the loop then refuses it.
    const bool bounded = frames.size() >= 2 && frames.size() <= rec::kMostFrames && !frames.front().delta &&
                         (frames.back().tick <= frames.front().tick ||
                          frames.back().tick - frames.front().tick <= rec::kMostSpan) &&
                         recording.base.size() == frames.back().len &&
                         recording.metadata.size() <= rec::kMostMetadata &&
                         recording.resources.size() <= rec::kMostResources;
    if (!bounded) return fail("Invalid recording interval or metadata");
    std::vector<uint8_t> scratch;
    size_t content = 0;
    size_t memory = recording.base.size();
    for (const Resource& resource : recording.resources) {
        content += resource.len;
        // Memory counts the stored bytes plus a flat charge, so that a great many tiny resources
        // still add up, while `content` counts the unpacked lengths.
        memory += resource.stored.size() + kResourceCharge;
        if (content > rec::kMostContent || memory > rec::kMostMemory)
            return fail("Recording resources exceed the memory limit");
        scratch.clear();
        // A trial unpacking whose output is thrown away: a damaged resource fails the import now
        // and not later when a frame needs it.
        MORVEK_TRY(resource.append(scratch));
    }
    std::vector<std::shared_ptr<const Resource>> resources;
    resources.reserve(recording.resources.size());
    // The resources move into shared ownership, since several frames can refer to one. The
    // recording's own list is spent after this, and indexes are resolved through `resources`.
    for (Resource& resource : recording.resources)
        resources.push_back(std::make_shared<const Resource>(std::move(resource)));
    History out;
    for (size_t i = 0; i < frames.size(); ++i) {
        rec::Frame& frame = frames[i];
        if (frame.input)
            MORVEK_TRY(check_input(*frame.input, frame));
        else if (frame.len > rec::kMostContent || frame.parts.size() > rec::kMostParts)
            return fail("Recording frame exceeds the memory limit");
        memory += rec::kPartCharge * frame.parts.size();
        if (i > 0) {
            if (!frame.delta) return fail("Missing recording frame delta");
            // The frame before has already given up its input and delta to its entry, but its tick
            // and len are still there to compare with.
            const rec::Frame& before = frames[i - 1];
            // The size limits stand before residual_length, so it is called only with a bounded
            // number of pieces. Equal ticks are refused as well as falling ones.
            if (before.tick >= frame.tick || frame.delta->len > rec::kMostContent ||
                frame.delta->pieces.size() > rec::kMostParts ||
                residual_length(frame.delta->pieces, before.len, frame.len) != frame.delta->len)
                return fail("Invalid recording frame order or delta length");
            memory += frame.delta->block.size() + rec::kPartCharge * frame.delta->pieces.size();
            if (memory > rec::kMostMemory) return fail("Recording exceeds the memory limit");
            scratch.resize(frame.delta->len);
            // Unpacked only to prove that the block yields its stated length; the entry keeps the
            // packed form.
            MORVEK_TRY(unpack(frame.delta->block, scratch, "Incomplete recording frame"));
        }
        Entry entry;
        entry.segments.reserve(frame.parts.size());
        // `end` is where the previous part stopped, and parts may not reach back before it. After
        // words from 0 to 16, a resource at 16 is accepted and one at 15 is refused.
        size_t end = 0;
        size_t expanded = frame.len;
        for (const rec::Part& part : frame.parts) {
            if (const auto* words = std::get_if<rec::Part::Words>(&part.part)) {
                const auto [from, to] = words->range;
                if (from < end || to < from || to > frame.len || (to - from) % 2 != 0)
                    return fail("Invalid recording texture range");
                entry.segments.push_back(Segment{*words});
                // Words add half their range to the expanded size: a range from 100 to 108 adds 4.
                // An odd range was refused above, so the halving is exact.
                expanded += (to - from) / 2;
                end = to;
                continue;
            }
            const auto& shared = std::get<rec::Part::Shared>(part.part);
            if (shared.at < end || shared.at > frame.len) return fail("Invalid recording resource position");
            if (shared.resource >= resources.size()) return fail("Missing recording resource");
            const std::shared_ptr<const Resource>& resource = resources[shared.resource];
            entry.segments.push_back(Segment{Segment::Shared{shared.at, resource}});
            // Each resource in use has a count of its references and a cost. The cost enters
            // `used` on the first reference only: one that thirty frames refer to is paid for once
            // and counted thirty times. A resource without references gets no entry and is freed
            // on return.
            auto [counted, first_use] =
                out.shared.try_emplace(resource.get(), 0, resource->stored.size() + kResourceCharge);
            if (first_use) out.used += counted->second.second;
            ++counted->second.first;
            expanded += resource->len;
            end = shared.at;
        }
        // The first frame skips the memory check in the delta branch, so its parts are held to the
        // limit here.
        if (expanded > rec::kMostContent || memory > rec::kMostMemory)
            return fail("Recording frame exceeds the memory limit");
        entry.tick = frame.tick;
        entry.input = std::move(frame.input);
        entry.len = frame.len;
        entry.delta = std::move(frame.delta);
        // The charge is taken from the finished entry, so it comes after all the fields are filled
        // and before the entry is moved away.
        out.used += charge(entry);
        out.count_length(entry.len);
        out.entries.push_back(std::move(entry));
    }
    // Its size was matched against the last frame's len at the start.
    out.newest.data = std::move(recording.base);
    return std::pair<History, std::string>{std::move(out), std::move(recording.metadata)};
}

Result<Bytes> History::export_recording(std::pair<uint64_t, uint64_t> interval, std::string metadata) {
    const std::string identity = MORVEK_TRY(main_identity());
    return export_for(interval, std::move(metadata), identity);
}

Result<std::pair<History, std::string>> History::import_recording(morvek_assets::ByteSpan file) {
    const std::string identity = MORVEK_TRY(main_identity());
    return import_for(file, identity);
}

}  // namespace morvek_pc::rewind
