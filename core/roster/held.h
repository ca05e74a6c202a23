// What a roster slot holds: an actor kept on the heap, so that the slot's
// content moves as one pointer. Every update takes each live actor out of
// its slot and puts it back; an actor is a large record, and moving it
// twice per actor per update cost more than the rest of the bracket. The
// actor also keeps its address while the slot list grows, as it does when
// an update spawns.
//
// It behaves as std::optional<Actor> does: copies are deep, equality
// compares the actors, assigning an actor to a full slot assigns into it,
// and its stored form (binary and JSON) is that of an option.
//
// Every way to change the actor passes through the holder: its non-const
// accessors and assignments renew a change stamp, so that a rewind frame
// copies an actor nothing touched since the last frame without reading it.
// A move takes the stamp along with the actor.
#pragma once

#include <cstdlib>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "assets/change_stamp.h"
#include "core/actor/actor.h"

namespace morvek_core::roster {

class Held {
public:
    using value_type = actor::Actor;

    Held() = default;
    Held(std::nullopt_t) {}
    Held(actor::Actor&& actor) : actor_(std::make_unique<actor::Actor>(std::move(actor))) {}
    Held(const actor::Actor& actor) : actor_(std::make_unique<actor::Actor>(actor)) {}
    Held(const Held& other) : actor_(other ? std::make_unique<actor::Actor>(*other) : nullptr) {}
    Held(Held&& other) noexcept : actor_(std::move(other.actor_)), stamp_(other.stamp_) {}

    Held& operator=(const Held& other) {
        if (!other)
            reset();
        else if (this != &other)
            *this = *other;
        return *this;
    }
    Held& operator=(Held&& other) noexcept {
        actor_ = std::move(other.actor_);
        stamp_ = other.stamp_;
        return *this;
    }
    Held& operator=(std::nullopt_t) {
        reset();
        return *this;
    }
    Held& operator=(actor::Actor&& actor) {
        renew();
        if (actor_)
            *actor_ = std::move(actor);
        else
            actor_ = std::make_unique<actor::Actor>(std::move(actor));
        return *this;
    }
    Held& operator=(const actor::Actor& actor) {
        renew();
        if (actor_)
            *actor_ = actor;
        else
            actor_ = std::make_unique<actor::Actor>(actor);
        return *this;
    }

    bool has_value() const { return actor_ != nullptr; }
    explicit operator bool() const { return has_value(); }
    actor::Actor& operator*() {
        renew();
        return *actor_;
    }
    const actor::Actor& operator*() const { return *actor_; }
    actor::Actor* operator->() {
        renew();
        return actor_.get();
    }
    const actor::Actor* operator->() const { return actor_.get(); }
    actor::Actor& value() {
        renew();
        return checked();
    }
    const actor::Actor& value() const { return const_cast<Held*>(this)->checked(); }
    void reset() { actor_.reset(); }
    // The actor itself moved out, for a caller that keeps it by value.
    operator actor::Actor() && {
        renew();
        return std::move(checked());
    }

    // The actor's allocation and the stamp of the last access that could
    // change it.
    morvek_assets::checkpoint::memo::Stamp change_stamp() const { return {actor_.get(), stamp_}; }

    bool operator==(const Held& other) const {
        if (!actor_ || !other.actor_) return !actor_ && !other.actor_;
        return *actor_ == *other.actor_;
    }
    bool operator==(std::nullopt_t) const { return !actor_; }

private:
    actor::Actor& checked() {
        if (!actor_) std::abort();  // as std::optional::value on an empty option, minus the exception
        return *actor_;
    }

    void renew() { stamp_ = morvek_assets::checkpoint::memo::current_stamp(); }

    std::unique_ptr<actor::Actor> actor_;
    uint64_t stamp_ = morvek_assets::checkpoint::memo::current_stamp();
};

}  // namespace morvek_core::roster

// The shared codec reads and writes a slot as the option it stands for.
namespace morvek_assets::codec {
template <class T>
struct is_optional;
template <>
struct is_optional<morvek_core::roster::Held> : std::true_type {};
}  // namespace morvek_assets::codec
