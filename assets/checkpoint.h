// The interface through which running state writes itself into a rewind
// frame or a save state. Whatever a capture method issues must come out, once
// the frame is rebuilt, as exactly the value's compact binary form (codec.h):
// its fields in declaration order, nothing added, nothing left out.
//
// The recorder keeps large parts that rarely change between frames: `shared`
// reuses the previous frame's part when the content is equal, `shared_arc`
// when the very same allocation comes back. Pixels of the video memory go
// through `stamped_words`, so that an unchanged image gives identical bytes
// and a recorder can tell the unchanged bands without reading them. A shared
// part held in a Tracked holder is taken unread while its stamp holds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <type_traits>
#include <typeindex>
#include <typeinfo>

#include "assets/bytes.h"
#include "assets/codec.h"
#include "assets/frame_writer.h"
#include "assets/tracked.h"
#include "assets/result.h"

namespace morvek_assets::checkpoint {

// A value offered to a shared capture, or the copy a recorder keeps of it.
class Held {
public:
    virtual ~Held() = default;
    // The kept type; a shared pointer and a plain value of one type differ.
    virtual std::type_index type() const = 0;
    // The value, or for a shared pointer its allocation.
    virtual const void* address() const = 0;
    // Same type and equal content (values) or the same allocation (pointers).
    virtual bool matches(const Held& other) const = 0;
    // An owning copy: a value is copied, a pointer shares its allocation.
    virtual std::unique_ptr<Held> keep() const = 0;
    virtual Bytes encode() const = 0;
    // Size of the kept record itself, for memory estimates.
    virtual size_t record_size() const = 0;
    // A value with a change stamp of its own (tracked.h) reports it, so a
    // recorder that met it since its last write takes it unread.
    virtual memo::Stamp stamp() const { return {}; }
};

namespace detail {

template <class T>
class HeldValue final : public Held {
public:
    // Refers to `value`, which must outlive this object.
    explicit HeldValue(const T& value) : value_(&value) {}
    // Owns a copy.
    explicit HeldValue(std::unique_ptr<T> owned) : owned_(std::move(owned)), value_(owned_.get()) {}

    std::type_index type() const override { return typeid(T); }
    const void* address() const override { return value_; }
    bool matches(const Held& other) const override {
        return other.type() == type() && *static_cast<const T*>(other.address()) == *value_;
    }
    std::unique_ptr<Held> keep() const override {
        return std::make_unique<HeldValue>(std::make_unique<T>(*value_));
    }
    Bytes encode() const override { return codec::encode(*value_); }
    size_t record_size() const override { return sizeof(T); }
    memo::Stamp stamp() const override {
        if constexpr (is_tracked<T>::value)
            return value_->change_stamp();
        else
            return {};
    }

private:
    std::unique_ptr<T> owned_;
    const T* value_;
};

template <class T>
class HeldPointer final : public Held {
public:
    explicit HeldPointer(std::shared_ptr<const T> pointer) : pointer_(std::move(pointer)) {}

    std::type_index type() const override { return typeid(std::shared_ptr<const T>); }
    const void* address() const override { return pointer_.get(); }
    bool matches(const Held& other) const override {
        return other.type() == type() && other.address() == address();
    }
    std::unique_ptr<Held> keep() const override { return std::make_unique<HeldPointer>(pointer_); }
    Bytes encode() const override { return codec::encode(*pointer_); }
    size_t record_size() const override { return sizeof(pointer_); }

private:
    std::shared_ptr<const T> pointer_;
};

}  // namespace detail

class Capture {
public:
    virtual ~Capture() = default;

    // Appends the value's binary form to the frame.
    template <class T>
    Status value(const T& v) {
        if (memo_ != nullptr) {
            memo_->value(v);
            return {};
        }
        return append_value([&](codec::Writer& frame) { codec::write(frame, v); });
    }
    // A part kept between frames and compared by content.
    template <class T>
    Status shared(const T& v) {
        return append_shared(detail::HeldValue<T>(v));
    }
    // A part held through a shared pointer and compared by identity; the
    // pointer must be set.
    template <class T>
    Status shared_arc(const std::shared_ptr<T>& pointer, bool share = true) {
        using E = std::remove_const_t<T>;
        return append_shared_arc(detail::HeldPointer<E>(std::shared_ptr<const E>(pointer)), share);
    }
    // The word count as a value, then the raw words.
    virtual Status words(std::span<const uint16_t> words) = 0;
    // The same words in bands (the last may be shorter) and in rows that
    // divide a band, each with the stamp its writers renew when they change
    // it: a recorder may take a band or row whose stamp it met before for
    // the words it held then.
    struct Stamps {
        size_t band = 0;  // words a band
        std::span<const uint64_t> bands;
        size_t row = 0;   // words a row
        std::span<const uint64_t> rows;
    };
    virtual Status stamped_words(std::span<const uint16_t> words, const Stamps& stamps) {
        (void)stamps;
        return this->words(words);
    }

protected:
    // A recorder that writes values straight into its frame sets this; its
    // values then take no call through the interface. Recorders that watch
    // or refuse each operation leave it unset.
    FrameWriter* memo_ = nullptr;

    // Runs `write` on the frame under construction; a recorder may refuse the
    // result (a full frame) with a message.
    virtual Status append_value(const std::function<void(codec::Writer&)>& write) = 0;
    virtual Status append_shared(const Held& value) = 0;
    virtual Status append_shared_arc(const Held& pointer, bool share) = 0;
};

}  // namespace morvek_assets::checkpoint
