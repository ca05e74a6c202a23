// The recipe document's JSON form: read strictly through the pull reader,
// written in the order a pack author reads it.
#include <array>
#include <set>
#include <string>
#include <string_view>
#include <utility>

#include "assets/codec_json.h"
#include "assets/format.h"
#include "assets/json_read.h"
#include "pc/visuals/texture_recipe.h"

namespace morvek_pc::visuals::texture_recipe {
namespace {

using morvek_assets::format;
using morvek_assets::Status;
using morvek_assets::codec::expected_one_of;
using morvek_assets::codec::Json;
using morvek_assets::codec::JsonPull;
namespace codec = morvek_assets::codec;

// The position of a name is the index of its alternative in Step::Op. Reading and writing both
// rely on this, so the two lists must change together and in the same order.
constexpr std::array<std::string_view, 9> kStepNames = {"opaque", "clear_alpha", "resize",     "grain", "overlay",
                                                         "blend",  "mask_blend",  "alpha", "matte"};
constexpr std::array<std::string_view, 3> kSourceNames = {"original", "current", "file"};

// An object of V's fields: unknown and repeated keys refused, the fields in
// `required` (a bit per field) must be given. With `op`, that key is the
// step's own and is passed over here.
template <class V>
Status read_object(JsonPull& in, V& value, std::string_view record, uint64_t required, bool op) {
    if (in.peek() != '{') return in.invalid_type(format("struct {}", record));
    const auto& names = codec::detail::field_names<V>();
    MORVEK_TRY(in.enter());
    in.bump();
    // Bit i stands for field i, which limits a record to 64 fields.
    uint64_t seen = 0;
    bool op_seen = false;
    // Index after the field matched last, given to find_field as the place to expect the next key
    // when keys come in declared order.
    size_t hint = 0;
    bool first = true;
    while (true) {
        const auto key = MORVEK_TRY(in.next_key(first));
        if (!key) break;
        // The value was already read by find_op on a copy of the reader, so it is skipped here; a
        // second `op` is still refused.
        if (op && *key == "op") {
            if (op_seen) return in.container_error('}', "duplicate field `op`");
            op_seen = true;
            MORVEK_TRY(in.colon());
            MORVEK_TRY(in.skip());
            continue;
        }
        const size_t index = codec::detail::find_field(names, *key, hint);
        if (index == names.size()) {
            std::vector<std::string_view> accepted;
            if (op) accepted.push_back("op");
            accepted.insert(accepted.end(), names.begin(), names.end());
            return in.container_error('}', format("unknown field `{}`, {}", *key, expected_one_of(accepted)));
        }
        // Checked before the value is read, so a repeated key cannot overwrite the first value.
        if ((seen >> index) & 1) return in.container_error('}', format("duplicate field `{}`", names[index]));
        seen |= uint64_t{1} << index;
        hint = index + 1;
        MORVEK_TRY(in.colon());
        MORVEK_TRY(codec::detail::read_field(in, value, index));
    }
    // Runs over the declared fields, so bits of `required` past the last field have no effect and
    // a mask of all ones means that every field is needed. The first missing field in declared
    // order is the one reported.
    for (size_t i = 0; i < names.size(); ++i)
        if (((required >> i) & 1) && !((seen >> i) & 1))
            return in.container_error('}', format("missing field `{}`", names[i]));
    in.leave();
    return in.end_object();
}

// Takes no fields: further keys are passed over, but none twice.
Status read_opaque(JsonPull& in) {
    MORVEK_TRY(in.enter());
    in.bump();
    // The keys are copied because they are compared with later ones. `op` is recorded like any
    // other key, so giving it twice is an error here too.
    std::set<std::string, std::less<>> seen;
    bool first = true;
    while (true) {
        const auto key = MORVEK_TRY(in.next_key(first));
        if (!key) break;
        if (!seen.emplace(*key).second) return in.container_error('}', format("duplicate field `{}`", *key));
        MORVEK_TRY(in.colon());
        MORVEK_TRY(in.skip());
    }
    in.leave();
    return in.end_object();
}

// Reads the positional form of a step, one element per field in the order V::fields visits them.
// The visit cannot be broken off, so after a failure the remaining calls return at once and the
// first error is kept.
template <class V>
Status read_fields_array(JsonPull& in, V& value, bool& first, size_t count) {
    size_t i = 1;  // the name came first
    Status status;
    V::fields(value, [&](const char*, auto& field) {
        if (!status.ok()) return;
        auto more = in.next_element(first);
        if (!more.ok()) {
            status = std::move(more).take_error();
        } else if (!*more) {
            // Here i is the number of elements found, the name included. For a step of three
            // fields, an array that ends after the second reports length 3 against an expected 4.
            status = in.container_error(']', format("invalid length {}, expected a step with {} elements", i, count));
        } else {
            status = codec::read_json(in, field);
            ++i;
        }
    });
    return status;
}

// Opaque is answered without touching field_names, so it needs no field list.
template <class V>
size_t field_count() {
    if constexpr (std::is_same_v<V, Step::Opaque>)
        return 0;
    else
        return codec::detail::field_names<V>().size();
}

// Fills a fresh value and moves it into `op` after the whole object was accepted; on an error `op`
// keeps what it held.
template <size_t I>
Status read_step_alternative(JsonPull& in, Step::Op& op) {
    using A = std::variant_alternative_t<I, Step::Op>;
    A alt{};
    if constexpr (std::is_same_v<A, Step::Opaque>) {
        MORVEK_TRY(read_opaque(in));
    } else {
        // All bits set: a step given as an object must name each of its fields.
        MORVEK_TRY(read_object(in, alt, kStepNames[I], ~uint64_t{0}, true));
    }
    op.template emplace<I>(std::move(alt));
    return {};
}

// A named function per alternative, not a lambda in the fold: clang 14
// cannot expand a pack inside a lambda there.
template <size_t... I>
Status read_step_object(JsonPull& in, Step::Op& op, size_t which, std::index_sequence<I...>) {
    // The fold runs through the indices and stops at the one equal to `which`. If none matched,
    // the status would stay ok and `op` unchanged, so `which` must be a valid alternative;
    // step_index returns positions in kStepNames.
    Status status;
    (void)((which == I ? (status = read_step_alternative<I>(in, op), true) : false) || ...);
    return status;
}

template <size_t... I>
Status read_step_array(JsonPull& in, Step::Op& op, size_t which, bool& first, std::index_sequence<I...>) {
    // Same selection as for objects, but the lambda gives MORVEK_TRY a function of its own to
    // return from, so an error lands in `status`. Opaque reads no further elements.
    Status status;
    (void)((which == I ? (status = [&]() -> Status {
                              using A = std::variant_alternative_t<I, Step::Op>;
                              A alt{};
                              if constexpr (!std::is_same_v<A, Step::Opaque>)
                                  MORVEK_TRY(read_fields_array(in, alt, first, field_count<A>() + 1));
                              op.template emplace<I>(std::move(alt));
                              return {};
                          }(),
                          true)
                       : false) ||
           ...);
    return status;
}

// Turns the name into the number used both for kStepNames and for the variant alternative.
morvek_assets::Result<size_t> step_index(JsonPull& in) {
    if (in.peek() != '"') return in.invalid_type("an operation name");
    const std::string_view name = MORVEK_TRY(in.string());
    for (size_t i = 0; i < kStepNames.size(); ++i)
        if (kStepNames[i] == name) return i;
    return in.error(format("unknown variant `{}`, {}", name, expected_one_of(kStepNames)));
}

// Finds the value of `op` wherever it stands among the object's keys,
// reading a copy of the reader.
morvek_assets::Result<size_t> find_op(JsonPull scan) {
    // The reader is taken by value, so the caller still stands at the opening brace afterwards.
    // Values ahead of `op` are therefore passed over here and read again for real later.
    MORVEK_TRY(scan.enter());
    scan.bump();
    bool first = true;
    while (true) {
        const auto key = MORVEK_TRY(scan.next_key(first));
        if (!key) break;
        const bool is_op = *key == "op";
        MORVEK_TRY(scan.colon());
        // Stops at the first `op`; duplicates and errors further on are left to the second
        // reading.
        if (is_op) return step_index(scan);
        MORVEK_TRY(scan.skip());
    }
    return scan.container_error('}', "missing field `op`");
}

}  // namespace

// The two fixed sources are plain strings and a file is an object with the one key `file`, the
// same shapes json_pull accepts.
Json Source::json_write() const {
    switch (kind) {
        case Kind::original: return Json("original");
        case Kind::current: return Json("current");
        case Kind::file: break;
    }
    Json out = Json::object();
    out["file"] = file;
    return out;
}

Status Source::json_pull(JsonPull& in) {
    const auto p = in.peek();
    if (p == '"') {
        const std::string_view name = MORVEK_TRY(in.string());
        if (name == "original") {
            *this = original();
        } else if (name == "current") {
            *this = current();
        } else if (name == "file") {
            // The name is known but has no path with it, so it gets its own message instead of
            // being called unknown.
            return in.error("invalid type: unit variant, expected newtype variant");
        } else {
            return in.error(format("unknown variant `{}`, {}", name, expected_one_of(kSourceNames)));
        }
        return {};
    }
    if (p != '{') return in.invalid_type("a source");
    MORVEK_TRY(in.enter());
    in.bump();
    bool first = true;
    const auto key = MORVEK_TRY(in.next_key(first));
    if (!key) return in.container_error('}', "invalid length 0, expected an object with the key `file`");
    // As an object key, `file` is the one accepted name; `original` and `current` are valid as
    // strings and refused here.
    if (*key != "file") return in.error(format("unknown variant `{}`, expected `file`", *key));
    MORVEK_TRY(in.colon());
    // The type is tested first, so a number or object in place of the path is reported as a wrong
    // type.
    if (in.peek() != '"') return in.invalid_type("a string");
    *this = from_file(std::string(MORVEK_TRY(in.string())));
    in.leave();
    return in.end_variant();
}

// An unset intermediate size and empty lists are left out. Reading starts from a default Mask, so
// absent keys come back as the same values.
Json Mask::json_write() const {
    Json out = Json::object();
    out["source"] = source.json_write();
    out["channel"] = codec::to_json(channel);
    out["filter"] = codec::to_json(filter);
    if (intermediate_size) out["intermediate_size"] = codec::to_json(*intermediate_size);
    if (!before.empty()) out["before"] = codec::to_json(before);
    if (!after.empty()) out["after"] = codec::to_json(after);
    return out;
}

Status Mask::json_pull(JsonPull& in) {
    *this = {};
    // No bit is required: `{}` is a valid mask made of defaults. Fields are written straight into
    // this object, so after an error it may be partly filled.
    return read_object(in, *this, "Mask", 0, false);
}

Json Step::json_write() const {
    Json out = Json::object();
    // The active alternative picks the name, which is what step_index maps back on reading.
    out["op"] = std::string(kStepNames[op.index()]);
    std::visit(
        [&](const auto& v) {
            using A = std::remove_cvref_t<decltype(v)>;
            // Opaque has no fields to visit, so its object holds `op` alone.
            if constexpr (!std::is_same_v<A, Opaque>)
                A::fields(v, [&](const char* key, const auto& field) { out[key] = codec::to_json(field); });
        },
        op);
    return out;
}

// Accepts an object with `op` at any position, or an array that begins with the name. The opaque
// step can thus be given as {"op": "opaque"} or as ["opaque"].
Status Step::json_pull(JsonPull& in) {
    const auto p = in.peek();
    constexpr auto kAll = std::make_index_sequence<std::variant_size_v<Op>>{};
    if (p == '{') {
        // Two readings are needed because the fields cannot be interpreted until the operation is
        // known, and `op` may come after them.
        const size_t which = MORVEK_TRY(find_op(in));
        return read_step_object(in, op, which, kAll);
    }
    if (p != '[') return in.invalid_type("a step");
    MORVEK_TRY(in.enter());
    in.bump();
    bool first = true;
    // The `first` flag goes on to read_step_array, which continues the same array after the name.
    if (!MORVEK_TRY(in.next_element(first))) return in.container_error(']', "invalid length 0, expected a step");
    const size_t which = MORVEK_TRY(step_index(in));
    MORVEK_TRY(read_step_array(in, op, which, first, kAll));
    in.leave();
    return in.end_array();
}

Json Recipe::json_write() const {
    Json out = Json::object();
    out["base"] = base.json_write();
    Json list = Json::array();
    for (const Step& step : steps) list.push_back(step.json_write());
    out["steps"] = std::move(list);
    return out;
}

Status Recipe::json_pull(JsonPull& in) {
    *this = {};
    // Bit 1 requires the second field in Recipe's list; a field not marked may be missing and
    // keeps its default.
    return read_object(in, *this, "Recipe", uint64_t{1} << 1, false);
}

}  // namespace morvek_pc::visuals::texture_recipe
