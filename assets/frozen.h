// A large value that rarely changes after loading, held in one shared
// allocation: copies share it, a writer gets its own copy first, and two
// holders are equal at once when they share the allocation, by content
// otherwise. A rewind frame that keeps such a holder therefore neither copies
// nor compares the content of an unchanged value, whether it is captured as a
// shared part or as a value (frame_writer.h keeps the allocation it met). The
// binary form is the value's own.
#pragma once

#include <memory>
#include <utility>

#include "assets/codec.h"

namespace morvek_assets {

template <class T>
class Frozen {
public:
    Frozen() : value_(std::make_shared<T>()) {}
    // Implicit, so that a loaded value goes into a container of holders.
    Frozen(T value) : value_(std::make_shared<T>(std::move(value))) {}

    const T& operator*() const { return *value_; }
    const T* operator->() const { return value_.get(); }

    // The value to change, first copied when another holder shares it.
    T& edit() {
        if (value_.use_count() != 1) value_ = std::make_shared<T>(*value_);
        return *value_;
    }

    // A holder of one member that shares this holder's allocation, so that
    // it is equal at once to the same member taken again.
    template <class M>
    Frozen<M> member(M T::*field) const {
        return Frozen<M>(std::shared_ptr<M>(value_, &(value_.get()->*field)));
    }

    // The allocation itself: while a holder of it is kept, an edit() copies
    // first, so the same allocation means the same content.
    std::shared_ptr<const void> identity() const { return value_; }

    bool operator==(const Frozen& other) const { return value_ == other.value_ || *value_ == *other.value_; }
    bool operator==(const T& other) const { return *value_ == other; }

    void codec_write(codec::Writer& w) const { codec::write(w, *value_); }
    Status codec_read(codec::Reader& r) {
        // The value and its counts in one allocation.
        MORVEK_TRY(codec::claim_allocation(r, sizeof(T) + 2 * sizeof(void*)));
        auto fresh = std::make_shared<T>();
        MORVEK_TRY(codec::read(r, *fresh));
        value_ = std::move(fresh);
        return {};
    }

private:
    template <class>
    friend class Frozen;
    explicit Frozen(std::shared_ptr<T> value) : value_(std::move(value)) {}

    std::shared_ptr<T> value_;
};

}  // namespace morvek_assets
