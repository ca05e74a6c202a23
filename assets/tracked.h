// A field that keeps its own change stamp, so that a rewind frame copies its
// form from the previous frame without reading it while nothing wrote it,
// even when other fields of its record changed (frame_writer.h). Reading goes
// through `*`, `->` and get(); the only ways to change the value are edit()
// and assignment, which renew the stamp, so the compiler rejects a write that
// skips the holder. A reference edit() gave must not be kept past the next
// frame's start.
//
// A list's elements read through the holder as through the list.
//
// Copies are deep and take fresh stamps, as does a holder made anew (another
// holder in the same place therefore never shows an older stamp). Equality
// compares the values, and the stored form (binary and JSON) is the value's
// own.
#pragma once

#include <cstdint>
#include <utility>

#include <nlohmann/json_fwd.hpp>

#include "assets/change_stamp.h"
#include "assets/codec.h"

namespace morvek_assets {

namespace codec {
using Json = nlohmann::ordered_json;
template <class T>
Json to_json(const T& value);
class JsonPull;
template <class T>
Status read_json(JsonPull& in, T& value);
}  // namespace codec

template <class T>
class Tracked {
public:
    using value_type = T;

    Tracked() = default;
    // Implicit, so that a field is set from a value as before.
    Tracked(T value) : value_(std::move(value)) {}
    Tracked(const Tracked& other) : value_(other.value_) {}
    // The holder moved from holds what the move left, so it is renewed too.
    Tracked(Tracked&& other) noexcept : value_(std::move(other.value_)) { other.renew(); }

    Tracked& operator=(const Tracked& other) {
        renew();
        if (this != &other) value_ = other.value_;
        return *this;
    }
    Tracked& operator=(Tracked&& other) noexcept {
        renew();
        value_ = std::move(other.value_);
        other.renew();
        return *this;
    }
    Tracked& operator=(T value) {
        renew();
        value_ = std::move(value);
        return *this;
    }

    const T& get() const { return value_; }
    const T& operator*() const { return value_; }
    const T* operator->() const { return &value_; }

    // A list's reading, as the list itself gives it.
    template <class I>
    decltype(auto) operator[](I i) const
        requires requires(const T& t) { t[i]; }
    {
        return value_[i];
    }
    auto size() const
        requires requires(const T& t) { t.size(); }
    {
        return value_.size();
    }
    bool empty() const
        requires requires(const T& t) { t.empty(); }
    {
        return value_.empty();
    }
    auto begin() const
        requires requires(const T& t) { t.begin(); }
    {
        return value_.begin();
    }
    auto end() const
        requires requires(const T& t) { t.end(); }
    {
        return value_.end();
    }

    // The value to change.
    T& edit() {
        renew();
        return value_;
    }

    // The holder's place and the stamp of its last write.
    checkpoint::memo::Stamp change_stamp() const { return {this, stamp_}; }

    bool operator==(const Tracked& other) const { return value_ == other.value_; }
    bool operator==(const T& other) const { return value_ == other; }

    void codec_write(codec::Writer& w) const { codec::write(w, value_); }
    Status codec_read(codec::Reader& r) { return codec::read(r, edit()); }
    // Templates, so that only the files that write or read JSON need its
    // library whole.
    template <class Self = Tracked, class Json = codec::Json>
    Json json_write() const {
        return codec::to_json(static_cast<const Self&>(*this).value_);
    }
    template <class Pull>
        requires std::same_as<Pull, codec::JsonPull>
    Status json_pull(Pull& in) {
        return codec::read_json(in, edit());
    }

private:
    void renew() { stamp_ = checkpoint::memo::current_stamp(); }

    T value_{};
    uint64_t stamp_ = checkpoint::memo::current_stamp();
};

template <class T>
struct is_tracked : std::false_type {};
template <class T>
struct is_tracked<Tracked<T>> : std::true_type {};

}  // namespace morvek_assets
