/*
 * Holds a map's imported pictures, models and sounds, measures and decodes them on demand, and
 * builds an OBJ model into a visual pack. A Payload is a handle on Contents, which carry the
 * file's SHA-256 as their id and remember its measure, a later failure and a weak link to the
 * decoded form. Contents::decoded() reuses that form while it lives and otherwise decodes again
 * within a memory limit tracked by one process-wide Residency. The Residency lock may be taken
 * while a Contents lock is held, never the other way round.
 */
#include "pc/level_editor/custom.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <limits>
#include <list>
#include <set>
#include <unordered_map>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "assets/sha256.h"
#include "assets/utf8.h"
#include "pc/level_editor/custom/base64.h"
#include "pc/visuals/pack/pack.h"
#include "pc/visuals/pack/png.h"

namespace morvek_pc::level_editor::custom {

using morvek_assets::Bytes;
using morvek_assets::fail;
using morvek_assets::format;
using morvek_assets::Result;
using morvek_assets::Status;
using visuals::obj::Triangle;

namespace {

constexpr const char* kFileSize = "Custom assets must contain 1 byte to 32 MiB";
constexpr const char* kInUse =
    "Decoded custom assets would exceed 384 MiB in memory; save the project and open it again";

// Every decoded form alive, and the most recently used kept between uses.
class Residency {
public:
    std::atomic<uint64_t> live{0};  // bytes of every decoded form alive

    // `form` becomes the newest kept; the oldest go past one project's budget.
    void keep(const Contents* owner, std::shared_ptr<const void> form, uint64_t bytes) {
        const std::lock_guard lock(mutex_);
        if (const auto found = index_.find(owner); found != index_.end()) {
            // An owner already listed holds this same form, because Contents decodes afresh only
            // once its weak link has died. The splice just moves the entry to the newest end, so
            // the iterator in `index_` stays valid.
            entries_.splice(entries_.end(), entries_, found->second);
            return;
        }
        index_[owner] = entries_.insert(entries_.end(), Entry{owner, std::move(form), bytes});
        // The entry just added survives the loop below even when it alone is over the budget.
        kept_ += bytes;
        while (kept_ > kMaxDecoded && entries_.size() > 1) drop_oldest();
    }
    // Kept forms let go, oldest first, until `bytes` more fit in kMaxInUse.
    bool room(uint64_t bytes) {
        const std::lock_guard lock(mutex_);
        while (live.load() + bytes > kMaxInUse && !entries_.empty()) drop_oldest();
        // Dropping an entry lowers `live` only when nobody else holds the form, so the list can
        // run empty and still leave too little room.
        return live.load() + bytes <= kMaxInUse;
    }
    void forget(const Contents* owner) {
        const std::lock_guard lock(mutex_);
        if (const auto found = index_.find(owner); found != index_.end()) {
            kept_ -= found->second->bytes;
            entries_.erase(found->second);
            index_.erase(found);
        }
    }

private:
    struct Entry {
        const Contents* owner;
        std::shared_ptr<const void> form;
        uint64_t bytes;
    };
    // The caller holds `mutex_` and has checked that the list is not empty. The index entry goes
    // first because its key is read from the front entry.
    void drop_oldest() {
        kept_ -= entries_.front().bytes;
        index_.erase(entries_.front().owner);
        entries_.pop_front();
    }

    std::mutex mutex_;
    std::list<Entry> entries_;  // oldest first
    std::unordered_map<const Contents*, std::list<Entry>::iterator> index_;
    uint64_t kept_ = 0;
};

// Never destroyed: payloads held by static objects outlive every other static.
Residency& residency() {
    static Residency* const r = new Residency;
    return *r;
}

// A decoded form counted while any copy of it lives.
template <class T>
std::shared_ptr<const T> counted(T value, uint64_t bytes) {
    residency().live += bytes;
    return std::shared_ptr<const T>(new T(std::move(value)), [bytes](const T* p) {
        delete p;
        // This can run inside drop_oldest() with `mutex_` held, so the total is atomic and must
        // not take that lock.
        residency().live -= bytes;
    });
}

Result<Decoded> decode_model(const Bytes& bytes) {
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!morvek_assets::utf8::valid(text)) return fail("OBJ must be UTF-8 text");
    std::vector<Triangle> triangles = MORVEK_TRY(visuals::obj::decode(text));
    if (triangles.empty() || triangles.size() > kMaxTriangles) return fail("Models need 1–100,000 triangulated faces");
    // These are views of names inside `triangles`, so the count is taken before the vector is
    // moved away.
    std::set<std::string_view> materials;
    for (const Triangle& t : triangles) {
        if (t.material.size() > kMaxMaterialName) return fail("Model material name is too long");
        materials.insert(t.material);
    }
    if (materials.size() > kMaxMaterials) return fail("Models support up to 256 materials");
    // Worked out before the call, since the move in its argument list could empty the vector
    // first.
    const uint64_t bytes_of = triangles.size() * kTriangleBytes;
    return Decoded{counted(std::move(triangles), bytes_of)};
}

Result<Decoded> decode_as(Kind kind, const Contents& contents) {
    switch (kind) {
        case Kind::Texture: {
            visuals::pixels::Image image = MORVEK_TRY(visuals::pack::decode_png(*contents.bytes));
            const uint64_t bytes = uint64_t(image.width) * image.height * 4;
            return Decoded{counted(std::move(image), bytes)};
        }
        case Kind::Model: return decode_model(*contents.bytes);
        case Kind::Audio: {
            audio::Clip clip = MORVEK_TRY(audio::decode(contents.bytes, *contents.audio));
            const uint64_t bytes = clip.frames.size() * 4;
            return Decoded{counted(std::move(clip), bytes)};
        }
    }
    return fail("Asset type does not match its contents");
}

std::string describe(const Decoded& d) {
    struct Describe {
        std::string operator()(const visuals::pixels::SharedImage& image) const {
            return format("{} × {} pixels", image->width, image->height);
        }
        std::string operator()(const std::shared_ptr<const std::vector<Triangle>>& triangles) const {
            return format("{} triangles", triangles->size());
        }
        std::string operator()(const std::shared_ptr<const audio::Clip>& clip) const {
            // 66,150 frames at 44,100 Hz give 1.5 seconds; a rate of zero shows 0.0 rather than
            // dividing by it.
            const double seconds = clip->rate ? double(clip->frames.size()) / clip->rate : 0.0;
            return format("{:.1} seconds · {} Hz", seconds, clip->rate);
        }
    };
    return std::visit(Describe{}, d.form);
}

Result<Measure> measure(const Result<Decoded>& d) {
    if (!d.ok()) return fail(d.error());
    return Measure{d->kind(), d->size(), describe(*d)};
}

// A texture is measured from its header: a library of large pictures opens
// without one of them decoded. Its decode waits until something draws it.
Result<Measure> measure_texture(const Bytes& bytes) {
    const visuals::pack::Header header = MORVEK_TRY(visuals::pack::read_png_header(bytes));
    return Measure{Kind::Texture, uint64_t(header.width) * header.height * 4,
                   format("{} × {} pixels", header.width, header.height)};
}

std::shared_ptr<const void> form_of(const Decoded& d) {
    return std::visit([](const auto& form) { return std::shared_ptr<const void>(form); }, d.form);
}

// `kind` must be the one the form was decoded as, since the casts from the untyped pointer check
// nothing. Contents::decoded() therefore passes the measured kind, not its caller's.
Decoded decoded_from(Kind kind, const std::shared_ptr<const void>& form) {
    switch (kind) {
        case Kind::Texture: return Decoded{std::static_pointer_cast<const visuals::pixels::Image>(form)};
        case Kind::Model: return Decoded{std::static_pointer_cast<const std::vector<Triangle>>(form)};
        case Kind::Audio: break;
    }
    return Decoded{std::static_pointer_cast<const audio::Clip>(form)};
}

}  // namespace

std::string_view label(Kind kind) {
    switch (kind) {
        case Kind::Texture: return "PNG texture";
        case Kind::Model: return "OBJ model";
        case Kind::Audio: return "Audio";
    }
    return "Asset";
}

// Lower case and without the dot. The arrays are static, so the returned span stays valid.
std::span<const std::string_view> extensions(Kind kind) {
    static constexpr std::array<std::string_view, 1> kPng = {"png"};
    static constexpr std::array<std::string_view, 1> kObj = {"obj"};
    static constexpr std::array<std::string_view, 4> kSound = {"wav", "ogg", "mp3", "flac"};
    switch (kind) {
        case Kind::Texture: return kPng;
        case Kind::Model: return kObj;
        case Kind::Audio: return kSound;
    }
    return {};
}

uint64_t Decoded::size() const {
    struct Size {
        uint64_t operator()(const visuals::pixels::SharedImage& image) const {
            return image ? uint64_t(image->width) * image->height * 4 : 0;
        }
        uint64_t operator()(const std::shared_ptr<const std::vector<Triangle>>& triangles) const {
            return triangles ? triangles->size() * kTriangleBytes : 0;
        }
        uint64_t operator()(const std::shared_ptr<const audio::Clip>& clip) const {
            return clip ? clip->frames.size() * 4 : 0;
        }
    };
    return std::visit(Size{}, form);
}

// The residency is keyed by address: an entry left behind would be taken for that of a later
// Contents placed at the same address.
Contents::~Contents() { residency().forget(this); }

// The first measure stands for good, whatever kind later calls name; Asset::validate() compares
// kinds to catch a mismatch. The reference stays good while the Contents live, since neither
// stored result is replaced once set.
const Result<Measure>& Contents::measured(Kind kind) const {
    const std::lock_guard lock(mutex_);
    // The decoded form goes out of scope here: only the measure stays.
    if (!measured_)
        measured_.emplace(kind == Kind::Texture ? measure_texture(*bytes) : measure(decode_as(kind, *this)));
    return failed_ ? *failed_ : *measured_;
}

// Measuring a model or a sound already decodes all of it, so a good measure is enough. A texture
// has only had its header read and is decoded here in full.
Status Contents::check(Kind kind) const {
    if (const Result<Measure>& m = measured(kind); !m.ok() || kind != Kind::Texture) return m.ok() ? Status() : fail(m.error());
    const std::lock_guard lock(mutex_);
    // Another thread may have recorded a failure between measured() letting the lock go and this
    // one taking it.
    if (failed_) return fail(failed_->error());
    // Made and let go: the check keeps no decoded form.
    if (Result<Decoded> d = decode_as(kind, *this); !d.ok()) {
        failed_.emplace(fail(d.error()));
        return fail(d.error());
    }
    return {};
}

// The lock is held throughout, so a second thread wanting the same file waits and finds the first
// one's form. Once a measure exists, `kind` gives way to the measured one.
Result<Decoded> Contents::decoded(Kind kind) const {
    const std::lock_guard lock(mutex_);
    if (failed_) return fail(failed_->error());
    if (measured_ && !measured_->ok()) return fail(measured_->error());
    // The form may have left the residency and still be alive in a caller's hands; it is then
    // reused and kept again as the newest.
    if (std::shared_ptr<const void> held = form_.lock()) {
        residency().keep(this, held, (*measured_)->size);
        return decoded_from((*measured_)->kind, held);
    }
    // The size is known before decoding again; a first decode checks after.
    if (measured_ && !residency().room((*measured_)->size)) return fail(kInUse);
    Result<Decoded> d = decode_as(measured_ ? (*measured_)->kind : kind, *this);
    // A failed first decode is stored as the measure too, so the next call returns the error
    // without decoding again.
    if (!measured_) measured_.emplace(measure(d));
    if (!d.ok()) {
        // A header that read well over image data that does not: the file
        // fails from now on, as one that failed its first check.
        if (measured_->ok()) failed_.emplace(fail(d.error()));
        return d;
    }
    // The new form is already counted in `live`, so no further bytes are asked for. On failure `d`
    // is released with the return and its count goes with it.
    if (!residency().room(0)) return fail(kInUse);
    std::shared_ptr<const void> form = form_of(*d);
    // Only a weak link stays here, so the residency alone decides how long a form nobody uses is
    // kept.
    form_ = form;
    residency().keep(this, std::move(form), d->size());
    return d;
}

Result<Payload> Payload::create(Bytes bytes, const audio::Facility& audio) {
    if (bytes.empty() || bytes.size() > kMaxFile) return fail(kFileSize);
    std::string id = morvek_assets::sha256::hex_digest(bytes);
    Payload payload;
    payload.contents_ =
        std::make_shared<const Contents>(std::move(id), std::make_shared<const Bytes>(std::move(bytes)), audio);
    return payload;
}

const std::string& Payload::id() const {
    static const std::string kNone;
    return contents_ ? contents_->id : kNone;
}

// Never null: a payload without contents gives a shared empty buffer, so callers dereference the
// result unchecked.
const SharedBytes& Payload::bytes() const {
    static const SharedBytes kNone = std::make_shared<const Bytes>();
    return contents_ ? contents_->bytes : kNone;
}

const Result<Measure>& Payload::measured(Kind kind) const {
    static const Result<Measure> kEmpty = fail(kFileSize);
    return contents_ ? contents_->measured(kind) : kEmpty;
}

Status Payload::check(Kind kind) const {
    if (!contents_) return fail(kFileSize);
    return contents_->check(kind);
}

Result<Decoded> Payload::decoded(Kind kind) const {
    if (!contents_) return fail(kFileSize);
    return contents_->decoded(kind);
}

nlohmann::ordered_json Payload::json_write() const { return base64::encode(*bytes()); }

namespace {

// The texts read under a SharedReading, by hash, with the payload each gave.
struct Reading {
    int depth = 0;
    std::unordered_multimap<size_t, std::pair<std::string, Payload>> seen;
};
// One for each thread, so reading needs no lock, and a SharedReading must end on the thread that
// made it.
thread_local Reading reading;

}  // namespace

SharedReading::SharedReading() { ++reading.depth; }
SharedReading::~SharedReading() {
    // Readings may nest; the texts are kept until the outermost one ends.
    if (--reading.depth == 0) reading.seen.clear();
}

Status Payload::json_pull(morvek_assets::codec::JsonPull& in) {
    if (in.peek() != '"') return in.invalid_type("a base64 string");
    const std::string_view text = MORVEK_TRY(in.string());
    if (text.size() > kMaxData) return in.error("Custom asset exceeds 32 MiB");
    const size_t hash = reading.depth > 0 ? std::hash<std::string_view>{}(text) : 0;
    if (reading.depth > 0) {
        // Different texts can share a hash, so a candidate is compared in full. A match takes over
        // the earlier payload, and with it the measure and any decoded form.
        const auto [first, last] = reading.seen.equal_range(hash);
        for (auto it = first; it != last; ++it)
            if (it->second.first == text) {
                *this = it->second.second;
                return {};
            }
    }
    auto bytes = base64::decode(text);
    if (!bytes.ok()) return in.error(bytes.error());
    auto payload = create(std::move(bytes).value());
    if (!payload.ok()) return in.error(payload.error());
    *this = std::move(payload).value();
    // Reached only by text that decoded and passed create(), so a bad one is not remembered.
    if (reading.depth > 0) reading.seen.emplace(hash, std::pair{std::string(text), *this});
    return {};
}

Result<Asset> Asset::import(std::string name, Kind kind, Bytes bytes, const audio::Facility& audio) {
    Asset asset{std::move(name), kind, MORVEK_TRY(Payload::create(std::move(bytes), audio))};
    MORVEK_TRY(asset.validate());
    // validate() reads no more than a texture's header, so this step is what refuses a picture
    // with broken image data.
    MORVEK_TRY(asset.data.check(kind));
    return asset;
}

Result<uint64_t> Asset::validate() const {
    if (name.empty() || name.size() > kMaxName) return fail("Asset names need 1–512 bytes");
    const Result<Measure>& m = measured();
    if (!m.ok()) return fail(m.error());
    if (m->kind != kind) return fail("Asset type does not match its contents");
    return m->size;
}

std::string Asset::description() const {
    const Result<Measure>& m = measured();
    return m.ok() ? m->description : m.error();
}

Result<std::shared_ptr<const audio::Clip>> Asset::clip() const {
    const Decoded d = MORVEK_TRY(decoded());
    if (const auto* clip = std::get_if<std::shared_ptr<const audio::Clip>>(&d.form)) return *clip;
    return fail("Choose an audio asset");
}

Result<std::shared_ptr<const std::vector<Triangle>>> Asset::model() const {
    const Decoded d = MORVEK_TRY(decoded());
    if (const auto* triangles = std::get_if<std::shared_ptr<const std::vector<Triangle>>>(&d.form)) return *triangles;
    return fail("Choose an OBJ model");
}

// A model's size is its triangle count times kTriangleBytes, so the division is exact and a
// measured model need not be decoded again.
Result<uint64_t> Asset::triangles() const {
    const Result<Measure>& m = measured();
    if (!m.ok()) return fail(m.error());
    if (m->kind != Kind::Model) return fail("Choose an OBJ model");
    return m->size / kTriangleBytes;
}

// An asset of another kind is reported as missing too. The pointer leads into `assets` and must
// not be used after that entry is removed.
Result<const Asset*> get(const Assets& assets, const std::string& id, Kind kind) {
    const auto found = assets.find(id);
    if (found == assets.end() || found->second.kind != kind) return fail(format("Missing {} asset: {}", label(kind), id));
    return &found->second;
}

Status validate(const Assets& assets) {
    if (assets.size() > kMaxAssets) return fail("A map supports up to 128 custom assets");
    uint64_t files = 0, decoded = 0;
    for (const auto& [id, asset] : assets) {
        if (id != asset.data.id()) return fail("Custom asset content hash does not match its ID");
        decoded += MORVEK_TRY(asset.validate());
        files += asset.data.bytes()->size();
        if (files > kMaxFiles || decoded > kMaxDecoded)
            return fail("Map assets exceed 64 MiB of files or 192 MiB decoded; reduce textures, models or audio duration");
    }
    return {};
}

// Afterwards equal files in both maps share one Contents, and with it one measure and decoded
// form. An asset the pool lacks, or holds with another kind or content, is put into the pool,
// replacing what was there.
void share_payloads(Assets& project, Assets& pool) {
    for (auto& [id, asset] : project) {
        const auto held = pool.find(id);
        if (held != pool.end() && held->second.kind == asset.kind && held->second.data == asset.data)
            asset.data = held->second.data;
        else
            pool.insert_or_assign(id, asset);
    }
}

Status Model::validate(const Assets& assets) const {
    MORVEK_TRY(get(assets, asset, Kind::Model));
    if (scale < 1 || scale > kMaxScale || materials.size() > kMaxMaterials)
        return fail("Invalid model scale or material count");
    for (const auto& [name, texture] : materials) {
        if (name.size() > kMaxMaterialName) return fail("Material name is too long");
        // A material may name no texture; build() then gives it an entry without one.
        if (texture) MORVEK_TRY(get(assets, *texture, Kind::Texture));
    }
    return {};
}

namespace {

// Clamped before the cast, which is undefined for values out of range: 40000 becomes 32767.
int16_t saturated(double v) {
    return int16_t(std::clamp(v, double(std::numeric_limits<int16_t>::min()), double(std::numeric_limits<int16_t>::max())));
}

}  // namespace

Result<Model::Built> Model::build(const Assets& assets, const std::string& key) const {
    MORVEK_TRY(validate(assets));
    const Asset& source = *MORVEK_TRY(get(assets, asset, Kind::Model));
    const std::shared_ptr<const std::vector<Triangle>> decoded = MORVEK_TRY(source.model());
    const std::vector<Triangle>& triangles = *decoded;
    const float s = float(scale);
    const float inf = std::numeric_limits<float>::infinity();
    // decode_model() refuses a file without triangles, so these infinities are replaced by real
    // extents before the box is made.
    std::array<float, 3> low{inf, inf, inf}, high{-inf, -inf, -inf};
    auto pack = std::make_shared<visuals::pack::Pack>();
    std::vector<Triangle> out;
    out.reserve(triangles.size());
    for (const Triangle& triangle : triangles) {
        Triangle t = triangle;
        for (visuals::obj::Corner& c : t.corners) {
            c.position[0] *= s;
            // A Y-up file is mirrored into a Y that increases downward: at scale 1000 a height of
            // 1.5 becomes -1500.
            c.position[1] *= y_up ? -s : s;
            c.position[2] *= s;
            if (y_up) c.normal[1] = -c.normal[1];
            for (size_t axis = 0; axis < 3; ++axis) {
                const float v = c.position[axis];
                // A NaN from the file fails too.
                if (!(v >= -kModelReach && v <= kModelReach))
                    return fail("Model extends beyond 32 metres from its origin; reduce its scale or split the model");
                low[axis] = std::min(low[axis], v);
                high[axis] = std::max(high[axis], v);
            }
        }
        // Mirroring one axis reverses the winding; swapping two corners, each with its own normal,
        // restores it.
        if (y_up) std::swap(t.corners[1], t.corners[2]);
        visuals::pack::Material material;
        material.blend = 0;
        material.double_sided = true;
        if (const auto named = materials.find(t.material); named != materials.end() && named->second) {
            const Asset& texture = *MORVEK_TRY(get(assets, *named->second, Kind::Texture));
            const Decoded image = MORVEK_TRY(texture.decoded());
            const auto* shared = std::get_if<visuals::pixels::SharedImage>(&image.form);
            if (!shared) return fail("Choose a PNG texture");
            // The shared pointer keeps the image alive in the pack, so later triangles with this
            // texture find the decoded form instead of decoding again.
            pack->textures[*named->second] = *shared;
            material.texture = *named->second;
        }
        pack->materials[t.material] = material;
        out.push_back(std::move(t));
    }
    pack->models[key] = std::move(out);

    // The part gets eight bounding corners and no faces; the triangles themselves are in the pack
    // under `key`.
    morvek_assets::model::Geometry box;
    for (size_t i = 0; i < 8; ++i) {
        // Bit n of `i` picks the high side on axis n: 5 is binary 101, so high x, low y, high z.
        // Rounding goes outwards, -12.3 to -13 and 12.3 to 13, so that the box encloses the model.
        morvek_assets::model::Short3 v{};
        for (size_t axis = 0; axis < 3; ++axis)
            v[axis] = saturated((i >> axis) & 1 ? std::ceil(double(high[axis])) : std::floor(double(low[axis])));
        box.vertices.push_back(v);
    }
    Built built;
    built.part.parent = -1;
    built.part.number = -1;
    built.part.offset = {0, 0, 0};
    built.part.geometry.push_back(std::move(box));
    built.pack = std::move(pack);
    return built;
}

}  // namespace morvek_pc::level_editor::custom
